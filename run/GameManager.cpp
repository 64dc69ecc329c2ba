/*
 * Drives a level from setup to win or loss. StartLevel clears the previous run, sets up the other
 * managers in order and starts the Operation loop, which tries every 0.1 s to board the head of
 * the queue through Board. Changes of phase go through `phase_` and then PhaseMoved, which passes
 * them on to game time, the slot icons and listeners. The supply side fills the queue and its
 * counters through the LevelRun methods, and an empty queue after a boarding is the win.
 */
#include "run/GameManager.h"

#include <algorithm>
#include <utility>

#include "core/PlayerProfile.h"
#include "core/PointManager.h"
#include "core/SceneLoader.h"
#include "core/Prompts.h"
#include "run/BusStopStotManager.h"
#include "run/VisitorController.h"
#include "level/LevelDataManager.h"
#include "level/VehicleGroupManager.h"
#include "level/VisitorSpawnManager.h"
#include "platform/log/Log.h"
#include "platform/navigation/NavAgent.h"
#include "platform/scene/World.h"
#include "presentation/AudioManager.h"
#include "presentation/Feedback.h"
#include "presentation/LevelCaption.h"
#include "vehicles/CarController.h"
#include "vehicles/HelicopterManager.h"
#include "vehicles/UndergroundParkingManager.h"

namespace curb {

namespace {
// A missing manager is logged and left null rather than stopping the scene, so code using these
// pointers has to test them.
template <class T>
T* FindOne(World& world, const char* what) {
  T* found = world.FindObjectOfType<T>();
  if (!found) Log::Warning(std::string("GameManager: 场景中没有 ") + what);
  return found;
}
}  // namespace

GameManager::~GameManager() { Leave(); }

// Reached from both OnDestroy and the destructor, so it can run twice for one object. It looks the
// context up anew each time and tests it, as `play_` is null in a copy that did not get the slot.
void GameManager::Leave() {
  if (PlayContext* context = PlayContext::Find(world())) ++context->queueChanges;
  LeaveSlot(&PlayContext::gameManager, *this);
  if (PlayContext* context = PlayContext::Find(world())) context->levelRun.Release(this);
}

void GameManager::Awake() {
  // A copy that fails here keeps `play_` and all the manager pointers null, which is one reason
  // the methods below test them.
  if (!TakeSlot(&PlayContext::gameManager, *this)) return;
  play_ = &PlayContext::Of(world());
  ++play_->queueChanges;
  play_->levelRun.Claim(this);
  World& scene = world();
  pointManager = FindOne<PointManager>(scene, "PointManager");
  busStopStotManager = FindOne<BusStopStotManager>(scene, "BusStopStotManager");
  vehicleGroupManager = FindOne<VehicleGroupManager>(scene, "VehicleGroupManager");
  visitorSpawnManager = FindOne<VisitorSpawnManager>(scene, "VisitorSpawnManager");
  tipsManager = FindOne<Prompts>(scene, "TipsManager");
  undergroundParkingManager = FindOne<UndergroundParkingManager>(scene, "UndergroundParkingManager");
  helicopterManager = FindOne<HelicopterManager>(scene, "HelicopterManager");
  levelDataManager = FindOne<LevelDataManager>(scene, "LevelDataManager");
}

void GameManager::OnDestroy() { Leave(); }

void GameManager::Start() {
  // Level 1 is set before the profile loads; Init then starts whichever number stands by that
  // time.
  SetCurrentLevel(1);
  if (PlayerProfile* profile = play_ ? play_->profile.get() : nullptr)
    profile->Init();
  else
    Log::Warning("GameManager: 没有玩家存档管理器, 存档未加载");
  Init();
}

// ---------------------------------------------------------------- properties

void GameManager::SetPickedUpVisitors(int value) {
  _pickedUpVisitors = value;
  // Listeners get the passengers left, not the count: 3 picked up of 40 raises 37.
  if (play_) play_->runChanged.Raise(RunValue::PassengersLeft, _totalCanSpawnVisitors - value);
}

void GameManager::Hold(RunHold kind, const void* holder) {
  if (phase_.Hold(kind, holder)) PhaseMoved();
}

void GameManager::Release(RunHold kind, const void* holder) {
  if (phase_.Release(kind, holder)) PhaseMoved();
}

// Only panel holds are dropped, so holds of another kind stay in force.
void GameManager::Unpause() {
  if (phase_.ReleaseAll(RunHold::Panel)) PhaseMoved();
}

void GameManager::PhaseMoved() {
  // Worked out from the whole phase instead of being toggled, so releasing one hold does not
  // restart time while the phase still counts as paused. A scale of 0 also halts the boarding
  // loop, which waits in game time.
  world().time().timeScale = phase_.Paused() ? 0.0f : 1.0f;
  if (busStopStotManager) busStopStotManager->GroyOutParkingSprite(phase_.SlotsGreyed());
  if (play_) play_->runPhaseChanged.Raise(phase_);
}

// The `curb::` prefix picks the free function; without it the method would call itself.
std::string GameManager::LevelCaption(int level) { return curb::LevelCaption(level); }

GameObject* GameManager::QueueMember(int index) const {
  if (index < 0 || index >= QueuedCount() || !queue_[index]) return nullptr;
  return &queue_[index]->gameObject();
}

// Raises the signal even for an unchanged number, which StartLevel uses to refresh the display.
void GameManager::SetCurrentLevel(int value) {
  _currentLevel = value;
  if (play_) play_->runChanged.Raise(RunValue::Level, value);
}

void GameManager::SetIsWaittingUsePropRevive(bool value) {
  if (value) {
    // An ended level, or a change that `phase_` turns down, stops here, so no countdown starts for
    // it.
    if (phase_.ended() || !phase_.Set(RunState::LastChance)) return;
    if (busStopStotManager) {
      // The monitors swap roles: the one looking for a stuck level stops and the one looking for a
      // way out takes over.
      busStopStotManager->StopMonitoring();
      busStopStotManager->StartReviveMonitoring();
    }
    PhaseMoved();
    if (tipsManager)
      tipsManager->StartLastChanceCountdown([this] { LastChanceExpired(); });
    return;
  }
  // A late revive cannot bring an ended level back to play.
  if (phase_.ended()) return;
  phase_.Set(RunState::Playing);
  // Stops the countdown, so it cannot expire into a revive offer after play has resumed.
  ReviveInit();
  PhaseMoved();
  if (!busStopStotManager) return;
  busStopStotManager->StopReviveMonitoring();
  busStopStotManager->StopMonitoring();
  busStopStotManager->StartMonitoring();
}

// The countdown ran out while the level was still stuck: offer a revive and
// leave the recovery monitor running, so a successful revive returns to play.
void GameManager::LastChanceExpired() {
  if (tipsManager) {
    // While a slot can still be unlocked the offer is that slot; otherwise it is the passenger
    // revive. A panel already open is not opened again.
    if (busStopStotManager && busStopStotManager->FindCanUnlockParking()) {
      if (!tipsManager->SpotParkingReviveOpened()) tipsManager->OpenOrCloseSpotParkingRevive(true);
    } else if (!tipsManager->VisitorReviveOpened()) {
      tipsManager->OpenOrCloseVisitorRevive(true);
    }
  }
  CloseLastChancePanels();
  // The state is tested again so that only a level still in its last chance moves on to the offer.
  if (phase_.state() == RunState::LastChance && phase_.Set(RunState::ReviveOffered)) PhaseMoved();
}

void GameManager::CloseLastChancePanels() {
  if (tipsManager) tipsManager->CloseLastChancePanels();
}

// ---------------------------------------------------------------- level start

void GameManager::Init() { StartLevel(false, false); }

void GameManager::StartAtLevel(int level) {
  if (PlayerProfile* profile = play_ ? play_->profile.get() : nullptr) {
    // Starting at level 3 marks tutorials 1 and 2; starting at level 9 marks 1 to 4 and stops
    // there. Flags already set are not written again.
    for (int tutorial = 1; tutorial <= kTutorialLevels && tutorial < level; ++tutorial)
      if (!profile->guideLevel(tutorial)) profile->SetGuideLevel(tutorial, true);
  }
  SetCurrentLevel(level);
  Init();
}

void GameManager::RestartInit() { StartLevel(true, false); }

void GameManager::NextLevel() {
  if (PlayerProfile* profile = play_ ? play_->profile.get() : nullptr) {
    // Level 1 stores its own flag when its guide finishes.
    if (currentLevel() >= 2 && currentLevel() <= kTutorialLevels) profile->SetGuideLevel(currentLevel(), true);
  }
  // Raised only after the flag above is stored, since that flag belongs to the level just won:
  // winning level 2 marks 2, then starts 3.
  SetCurrentLevel(currentLevel() + 1);
  StartLevel(false, true);
  Feedback(world()).ReportState(HostState::LevelStart);
}

void GameManager::StartLevel(bool restart, bool banner) {
  // Ends the previous boarding loop and any win announcement still waiting. Otherwise a restart
  // would leave two loops boarding at once, and an old win could be announced over the new level.
  StopAllCoroutines();

  // Comes before the managers are set up, so the new level's passengers join an empty queue.
  RecycleVisitors();

  _maxVisitors = 0;
  _totalCanSpawnVisitors = 0;
  SetPickedUpVisitors(0);
  _totalSpawnVisitor = 0;

  // Whatever held the last level lets go: its panels, choice, refresh and banner.
  phase_.Reset();
  // Called without a condition, so game time and the icons match the fresh phase whatever was held
  // before.
  PhaseMoved();

  _canRiding = false;
  boardingTimer = 0;

  ReviveInit();
  SetCurrentLevel(currentLevel());

  if (visitorSpawnManager) visitorSpawnManager->Init();
  if (busStopStotManager) busStopStotManager->Init();
  if (helicopterManager) helicopterManager->Init();

  // A fresh start stores the name of the layout it was given; a restart hands that name back to
  // get the same one.
  if (vehicleGroupManager) {
    if (restart)
      vehicleGroupManager->RestartInit(currentLevel(), currentLevelName);
    else
      currentLevelName = vehicleGroupManager->Init(currentLevel());
  }
  // Has to follow the vehicle setup, which settles `currentLevelName`.
  if (visitorSpawnManager) visitorSpawnManager->Initialize(currentLevel(), currentLevelName);

  // Now that setup knows the level's total, the display shows it.
  SetPickedUpVisitors(0);
  // Counted once the lot is set up, as the camera frames what it finds there when this number
  // changes.
  ++levelStarts;
  // The emoji rhythm restarts and the banner shows.
  if (play_) play_->levelStarted.Raise(banner);
  StartCoroutine(Operation());
}

void GameManager::ReviveInit() {
  if (tipsManager) tipsManager->StopPromptRoutines();
  CloseLastChancePanels();
}

// ---------------------------------------------------------------- boarding

Routine GameManager::Operation() {
  Log::Info("开始检测");
  while (true) {
    // Waiting comes first, so nobody boards in the same instant the level starts.
    co_await WaitForSeconds(kBoardingInterval);
    VisitorRiding();
  }
}

void GameManager::VisitorRiding() {
  if (!phase_.Boards() || queue_.empty()) return;
  VisitorController* head = queue_.front();
  CarController* car = busStopStotManager ? busStopStotManager->FindAvailableCar(*head) : nullptr;
  // This search also accepts a vehicle that holds a slot but is not ready for boarding, so one
  // still driving in keeps `_canRiding` on. Both searches use the head of the queue and therefore
  // come before Board changes it.
  if (busStopStotManager && busStopStotManager->FindAvailableCarBefore(*head)) {
    _canRiding = true;
    boardingTimer = 0;
  }
  if (car) Board(*head, *car);
  if (_canRiding) {
    // The step that resets the timer already adds 0.1, so after the last match 19 more steps
    // without one reach 2.0 and clear the flag.
    boardingTimer += kBoardingInterval;
    // 20 steps of 0.1 make 2.0 give or take rounding.
    if (boardingTimer + 1e-4f >= boardingDuration) _canRiding = false;
  }
}

bool GameManager::Board(VisitorController& visitor, CarController& car) {
  if (!phase_.Boards()) return false;
  // Nothing in this method takes the visitor out of `queue_`; closing the gaps and the win test
  // below count on Riding having done so.
  visitor.Riding(&car);
  // The walk runs on the visitor, so StopAllCoroutines on this object does not cut it short.
  visitor.StartCoroutine(visitor.GoToTheCar(car.GetLastSeatPoint()));
  UpdateQueuePositions();
  SetPickedUpVisitors(pickedUpVisitors() + 1);
  // Tested last, so the display already counts this passenger when the win is declared.
  if (queue_.empty()) GameOver(true);
  return true;
}

// ---------------------------------------------------------------- queue

int GameManager::QueuePositionCount() const {
  // Gives 0 without a PointManager, which keeps AddVisitor and UpdateQueuePositions from reaching
  // through a null pointer.
  return pointManager ? static_cast<int>(pointManager->lineUpPositions.size()) : 0;
}

void GameManager::AddVisitor(VisitorController* visitorController) {
  // A second entry for the same passenger would keep the queue from emptying properly and give one
  // passenger two places.
  if (!visitorController || IsCurrentVisitor(visitorController)) return;
  queue_.push_back(visitorController);
  if (play_) ++play_->queueChanges;
  const int index = static_cast<int>(queue_.size()) - 1;
  // The passenger stays in the queue even without a place. With 25 positions the 26th has index
  // 25, gets the warning, and is given a place by UpdateQueuePositions once the line has moved up.
  if (index >= QueuePositionCount() || !pointManager->lineUpPositions[index]) {
    Log::Warning("排队点位不足，新增的游客无法排队！");
    return;
  }
  if (NavAgent* agent = visitorController->agent; agent && agent->isOnNavMesh()) agent->SetStopped(true);
  visitorController->SetQueuePlace(index);
}

// Leaves the others where they stand; closing the gap is up to the caller, as Board does with
// UpdateQueuePositions.
void GameManager::RemoveVisitor(VisitorController* visitorController) {
  auto found = std::find(queue_.begin(), queue_.end(), visitorController);
  if (found == queue_.end()) {
    Log::Warning("尝试移除不存在的客户");
    return;
  }
  queue_.erase(found);
  if (play_) ++play_->queueChanges;
}

void GameManager::RecycleVisitors() {
  // Taken out of line before they go back to the pool, as before a level starts.
  const std::vector<VisitorController*> recycled = std::exchange(queue_, {});
  if (play_) ++play_->queueChanges;
  // Walks the local list, so nothing Init does to `queue_` can upset the loop.
  for (VisitorController* visitor : recycled)
    if (visitor) visitor->Init();
}

bool GameManager::IsCurrentVisitor(const VisitorController* visitorController) const {
  return std::find(queue_.begin(), queue_.end(), visitorController) != queue_.end();
}

bool GameManager::IsFirst(const VisitorController* visitorController) const {
  return !queue_.empty() && queue_.front() == visitorController;
}

Passenger* GameManager::QueuedAt(int index) const {
  if (index < 0 || index >= QueuedCount()) return nullptr;
  return queue_[index];
}

void GameManager::AdmitVisitor(Passenger& visitor) {
  // The queue stores VisitorController pointers, so another kind of Passenger is logged and left
  // out.
  auto* controller = dynamic_cast<VisitorController*>(&visitor);
  if (!controller) {
    Log::Error("新乘客不是 VisitorController, 未加入队列");
    return;
  }
  AddVisitor(controller);
}

// Both start equal; later SkipSpawnRange raises only the first, so the passengers-left display is
// not affected.
void GameManager::SetSeatBudget(int seats) {
  _maxVisitors = seats;
  _totalCanSpawnVisitors = seats;
}

void GameManager::SkipSpawnRange(int rangeEnd) {
  // The range must end beyond what has been spawned, or the counter would stand still or run
  // backwards.
  if (rangeEnd <= _totalSpawnVisitor) {
    Log::Error("跳过的生成区间已结束于 " + std::to_string(rangeEnd) + ", 计数不变");
    return;
  }
  // Both move together: the passengers still to come stay the same.
  _maxVisitors += rangeEnd - _totalSpawnVisitor;
  // Must come after the line above, which needs the old count. With 40 in all, 10 spawned and a
  // range ending at 15, the values become 45 and 15, and 30 are still to come.
  _totalSpawnVisitor = rangeEnd;
}

void GameManager::ReorderQueue(const std::vector<int>& order) {
  const int count = QueuedCount();
  std::vector<bool> taken(count, false);
  // `order` must name each old index exactly once. For three passengers 2, 0, 1 passes, while 0,
  // 0, 1 is refused because it would double one passenger and lose another.
  bool valid = static_cast<int>(order.size()) == count;
  for (size_t i = 0; valid && i < order.size(); ++i) {
    valid = order[i] >= 0 && order[i] < count && !taken[order[i]];
    if (valid) taken[order[i]] = true;
  }
  if (!valid) {
    Log::Error("队列重排顺序无效, 队列保持不变");
    return;
  }
  std::vector<VisitorController*> reordered;
  reordered.reserve(order.size());
  // `order[i]` is the old index of whoever moves to place i, so 2, 0, 1 turns A, B, C into C, A,
  // B.
  for (int from : order) reordered.push_back(queue_[from]);
  queue_ = std::move(reordered);
  UpdateQueuePositions();
}

void GameManager::UpdateQueuePositions() {
  const int positions = QueuePositionCount();
  // Passengers beyond the last position are not touched and wait for a later call.
  for (int i = 0; i < static_cast<int>(queue_.size()) && i < positions; ++i) {
    VisitorController* visitor = queue_[i];
    Transform* point = pointManager->lineUpPositions[i];
    if (!visitor || !point) continue;
    visitor->StopTo();
    visitor->SetQueuePlace(i);
  }
}

// ---------------------------------------------------------------- level end

void GameManager::GameOver(bool isWin) {
  // A level ends once; a late second end (a declined revive after the win) changes nothing.
  if (phase_.ended()) {
    Log::Warning("关卡已结束, 忽略再次结束");
    return;
  }
  // Set before anything is announced, so listeners already find the level ended and a second call
  // is turned away above.
  phase_.Set(isWin ? RunState::Won : RunState::Lost);
  PhaseMoved();
  if (isWin) {
    Log::Info("游戏胜利！");
    // Goes up at once, while the announcement waits for the delay, so views can celebrate in
    // between. A loss has no such gap and is announced straight away.
    ++levelsWon;
    StartCoroutine(ShowWinAfterDelay());
    return;
  }
  Log::Info("游戏失败！");
  Feedback(world()).ReportState(HostState::LevelEnd);
  if (play_) play_->levelEnded.Raise(false);
  Feedback(world()).Sound(&AudioManager::loseGameClip);
}

// Real time: the win panel follows even if a pausing panel opened meanwhile.
Routine GameManager::ShowWinAfterDelay() {
  // Starting a level during this wait cancels the routine, and the win is then not announced.
  co_await WaitForSecondsRealtime(kWinDelay);
  Feedback(world()).ReportState(HostState::LevelEnd);
  if (play_) play_->levelEnded.Raise(true);
  Feedback(world()).Sound(&AudioManager::winGameClip);
}

void GameManager::RestartCurrentGame() {
  Feedback(world()).ReportState(HostState::LevelStart);
  StartLevel(true, true);
  if (tipsManager) tipsManager->OpenOrCloseRestart(false);
}

void GameManager::TestLoadTargetLevel(const std::string& levelName) {
  // The restart path loads the layout by this name, so setting it is enough to switch; the level
  // number stays the same.
  currentLevelName = levelName;
  RestartCurrentGame();
}

void GameManager::RestartGame() {
  // Done before loading, so panel holds do not leave game time stopped as the scene changes.
  Unpause();
  if (world().scenes())
    SceneLoader::LoadScene(world(), "Game");  // through the loading screen when there is one
  else
    Log::Error("没有场景管理器, 无法重新载入关卡场景");
  Feedback(world()).ReportState(HostState::LevelStart);
}

}  // namespace curb
