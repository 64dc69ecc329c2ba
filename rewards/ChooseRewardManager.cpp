/*
 * Offers reward cards on the win panel, draws them by tier, and carries out the chosen ones. A
 * draw fills the panels; confirming, or watching a video to take all, copies their cards, runs the
 * fleet cards at once, closes the win and queues the rest. After a real-time delay one routine
 * works through the queue, a card at a time, and waits for `currentRewardExecuted` before it goes
 * on. Each queued effect must therefore set that flag on every way out, failures included. Effects
 * that need a parked vehicle learn of it through a signal connected in Awake.
 */
#include "rewards/ChooseRewardManager.h"

#include "core/LevelEnd.h"
#include "core/Prompts.h"

#include <algorithm>
#include <array>
#include <functional>
#include <set>

#include "run/BusStopStotManager.h"
#include "run/GameManager.h"
#include "run/SpotParking.h"
#include "economy/Constant.h"
#include "economy/PlayerPrefsManager.h"
#include "economy/PropManager.h"
#include "level/VehicleGroupManager.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/routines/RoutineScheduler.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/ui/Widgets.h"
#include "presentation/LocalizationManager.h"
#include "presentation/Feedback.h"
#include "rewards/RewardPanel.h"
#include "vehicles/CarController.h"

namespace curb {


namespace {

// The type each group of three positions is meant to carry (position 24 alone).
constexpr std::array<RewardType, 9> kExpectedTypes = {
    RewardType::VisitorRefresh,     RewardType::VehicleRefresh,   RewardType::VIP,
    RewardType::SuperReinforcement, RewardType::QueueCuttingMoment, RewardType::EfficiencyIsKing,
    RewardType::KingOfLuck,         RewardType::Manipulator,      RewardType::TopCourtesy};

// Type name and tier name run together, for the log.
std::string CardName(const RewardInfo& card) {
  return std::string(RewardTypeName(card.rewardType)) + RewardLevelName(card.rewardLevel);
}

}  // namespace

// Does the same release as OnDestroy, so the slot and the hooks are given up on either path. The
// context is looked up again and tested, as it may already be gone at this point.
ChooseRewardManager::~ChooseRewardManager() {
  LeaveSlot(&PlayContext::chooseRewardManager, *this);
  if (PlayContext* context = PlayContext::Find(world())) context->rewardHooks.Release(this);
}

void ChooseRewardManager::Awake() {
  // A copy that does not get the slot stops here: it connects to no signal and does not claim the
  // reward hooks.
  if (!TakeSlot(&PlayContext::chooseRewardManager, *this)) return;
  play_ = &PlayContext::Of(world());
  // A queue or passenger refresh effect waits for the next vehicle to park.
  vehicleParked_ = play_->vehicleParked.Connect([this](CarController* car) {
    // Arrivals count only while a waiting effect has raised this flag. What is kept is one flag
    // and one car, not a list, so the waiting routine sees the latest arrival.
    if (!isExecuteVisitorRefreshRewarding) return;
    isNewCarArrive = true;
    currentArriveCar = car;
  });
  play_->rewardHooks.Claim(this);
  // The working chances start from the constants, and luck cards raise them later for as long as
  // this manager lives.
  baseProbability = constBaseProbability;
  higherProbability = constHigherProbability;
  topLevelProbability = constTopLevelProbability;
  zeroConsumption = constZeroConsumption;

  World& scene = world();
  // Each of these may come back null. The code that uses them tests first and, where a queued
  // effect depends on one, still reports the effect as done.
  tipsManager = scene.FindObjectOfType<Prompts>();
  busStopStotManager = scene.FindObjectOfType<BusStopStotManager>();
  propManager = scene.FindObjectOfType<PropManager>();
  gameOverManager = scene.FindObjectOfType<LevelEnd>();
  // A pending "efficiency is king" cut lands on a new level and is dropped by a restart.
  fleetCut_ = play_->rewardCutDue.Connect([this](VehicleGroupManager& fleet, bool newLevel) {
    if (!newLevel) {
      reduceNumberOfVehicles = 0;
      return;
    }
    if (reduceNumberOfVehicles <= 0) return;
    Log::Info("效率为王奖励效果");
    // The count is passed on and then cleared, so the cut falls on one level only. Cards add up
    // before that: one of 3 and one of 4 take 7 vehicles off together.
    fleet.RandomDestroyCar(reduceNumberOfVehicles, true);
    reduceNumberOfVehicles = 0;
  });
}

// The card list is complete once the scene has been read.
void ChooseRewardManager::Start() { AttachEffects(); }

void ChooseRewardManager::OnDestroy() {
  LeaveSlot(&PlayContext::chooseRewardManager, *this);
  if (PlayContext* context = PlayContext::Find(world())) context->rewardHooks.Release(this);
}

// A card's effect follows from its position in `allRewards`, not from its own type; a type that
// differs only gives a warning. Position 7, for example, is group 7 / 3 = 2, the VIP group, with
// step 7 % 3 = 1, so it grants 2. Reordering the list in the scene changes what the cards do.
void ChooseRewardManager::AttachEffects() {
  if (allRewards.size() < static_cast<size_t>(kEffectCards))
    Log::Warning("奖励卡牌不足" + std::to_string(kEffectCards) + "张: " + std::to_string(allRewards.size()));
  for (size_t i = 0; i < allRewards.size(); ++i) {
    RewardInfo& card = allRewards[i];
    // Cleared first, so a card past the last effect position or with an invalid type ends up with
    // no effect. Such cards are passed over when a selection is gathered.
    card.effect = nullptr;
    const int position = static_cast<int>(i);
    if (position >= kEffectCards) continue;
    if (!IsValidRewardType(static_cast<int>(card.rewardType))) {
      Log::Error("奖励卡牌类型无效, 不附加效果: 第" + std::to_string(position) + "张");
      continue;
    }
    // Position 24 gives 24 / 3 = 8, the last entry of the table.
    const RewardType expected = kExpectedTypes[static_cast<size_t>(position / 3)];
    if (card.rewardType != expected)
      Log::Warning("奖励卡牌类型与效果不符: 第" + std::to_string(position) + "张是" + RewardTypeName(card.rewardType) +
                   ", 效果属于" + RewardTypeName(expected));
    const int step = position % 3;  // rising strength within a type
    switch (expected) {
      case RewardType::VisitorRefresh: card.effect = [this, n = step + 1] { VisitorRefreshAdd(n); }; break;
      case RewardType::VehicleRefresh: card.effect = [this, n = step + 1] { VehicleRefreshAdd(n); }; break;
      case RewardType::VIP: card.effect = [this, n = step + 1] { VipParckingAdd(n); }; break;
      case RewardType::SuperReinforcement:
        // Strength runs 2, 3, 4 here. The effect is a routine because it waits on the player, so
        // the call returns long before the reward is finished.
        card.effect = [this, n = step + 2] { StartCoroutine(SuperReinforcement(n)); };
        break;
      case RewardType::QueueCuttingMoment:
        card.effect = [this, n = step + 2] { StartCoroutine(QueueCuttingMoment(n)); };
        break;
      // Strength runs 3, 4, 5 vehicles.
      case RewardType::EfficiencyIsKing: card.effect = [this, n = step + 3] { EfficiencyIsKing(n); }; break;
      case RewardType::KingOfLuck: {
        // The first number of a pair raises the limit for Higher or better, the second the limit
        // for TopLevel.
        static constexpr std::array<std::pair<float, float>, 3> kLuck = {{{8, 3}, {14, 5}, {19, 7}}};
        card.effect = [this, luck = kLuck[static_cast<size_t>(step)]] { KingOfLuck(luck.first, luck.second); };
        break;
      }
      case RewardType::Manipulator: {
        static constexpr std::array<float, 3> kFreeUse = {3, 5, 7};
        card.effect = [this, n = kFreeUse[static_cast<size_t>(step)]] { Manipulator(n); };
        break;
      }
      case RewardType::TopCourtesy: card.effect = [this] { TopCourtesy(1); }; break;
      default: break;
    }
  }
}

// ---------------------------------------------------------------- the draw

RewardLevel ChooseRewardManager::DrawTier(float r, float higher, float top) {
  // The limits are cumulative, so the order of the tests matters. With top 10 and higher 30, a
  // roll of 5 is TopLevel, 20 is Higher and 30 is Base; Higher then has a share of 20, not 30.
  if (r < top) return RewardLevel::TopLevel;
  if (r < higher) return RewardLevel::Higher;
  return RewardLevel::Base;
}

// Draws without putting back and takes at most one card of a type, so the result can be shorter
// than `count`. The chosen cards are copied out, effects included.
std::vector<RewardInfo> ChooseRewardManager::GetRandomRewards(int count) {
  std::vector<RewardInfo> result;
  // Points into `allRewards`, which must not change during the draw.
  std::vector<const RewardInfo*> working;
  for (const RewardInfo& card : allRewards) working.push_back(&card);
  std::set<RewardType> chosenTypes;
  Random& random = world().random();

  // A tier the draw can give, with a card of a type not chosen yet.
  auto tierLeft = [&](RewardLevel tier) {
    return std::any_of(working.begin(), working.end(), [&](const RewardInfo* card) {
      return card->rewardLevel == tier && !chosenTypes.count(card->rewardType);
    });
  };
  auto anyCandidate = [&] {
    // A tier helps only if a roll can land on it. Higher's range is the gap between the two
    // limits, so with both at the same value its cards cannot be reached.
    return (topLevelProbability > 0 && tierLeft(RewardLevel::TopLevel)) ||
           (higherProbability > topLevelProbability && tierLeft(RewardLevel::Higher)) ||
           (higherProbability < constMaxHigherProbability && tierLeft(RewardLevel::Base));
  };

  while (static_cast<int>(result.size()) < count && !working.empty()) {
    // Redrawing a tier with nothing left would never end.
    if (!anyCandidate()) {
      Log::Warning("奖励卡牌不足, 只抽到" + std::to_string(result.size()) + "张");
      break;
    }
    const RewardLevel tier = DrawTier(random.Range(0.0f, 100.0f), higherProbability, topLevelProbability);
    std::vector<size_t> candidates;
    for (size_t i = 0; i < working.size(); ++i)
      if (working[i]->rewardLevel == tier && !chosenTypes.count(working[i]->rewardType)) candidates.push_back(i);
    // The roll hit a tier with nothing left to offer. Rolling again shares that tier's chance
    // among the others in proportion; the check above guarantees that some tier can still be hit.
    if (candidates.empty()) continue;
    // The result is used as an index, so the integer Range must leave out its upper end.
    const size_t pick = candidates[static_cast<size_t>(random.Range(0, static_cast<int>(candidates.size())))];
    result.push_back(*working[pick]);
    chosenTypes.insert(working[pick]->rewardType);
    // Comes last, because erasing shifts the later entries and `pick` would then point at another
    // card.
    working.erase(working.begin() + static_cast<std::ptrdiff_t>(pick));
  }
  return result;
}

void ChooseRewardManager::RefreshReward() {
  const std::vector<RewardInfo> cards = GetRandomRewards(kShownRewards);
  // Panel i gets card i. An empty panel entry still uses up its index, so the card for that place
  // is not shown.
  for (size_t i = 0; i < rewardPanels.size(); ++i) {
    RewardPanel* panel = rewardPanels[i];
    if (!panel) continue;
    // A widget without a card stays out of sight rather than offer an old one.
    panel->gameObject().SetActive(i < cards.size());
    if (i < cards.size()) panel->Init(cards[i]);
  }
}

void ChooseRewardManager::SetNextLevelButtonInteractable(bool interactable) {
  if (nextLevelButton) nextLevelButton->interactable = interactable;
}

// A true result also means `gameOverManager` is set, which ApplyAndMoveOn relies on when it calls
// Win.
bool ChooseRewardManager::WinPanelOpen() const {
  if (!gameOverManager) {
    Log::Error("没有结算管理器, 奖励选择无法继续");
    return false;
  }
  return gameOverManager->WinPanelOpened();
}

void ChooseRewardManager::RefreshRewardByVideo() {
  if (!WinPanelOpen()) return;
  Constant* channel = play_ ? play_->constant.get() : nullptr;
  if (!channel) {
    Log::Error("没有渠道服务, 无法播放激励视频");
    return;
  }
  // The video may end after this object is gone. The weak handle is tested first, so `this` is not
  // touched unless the object still lives; then the panel must still be open for new cards to make
  // sense.
  channel->openVideo([alive = gameObject().weak(), this] {
    if (World::Alive(alive) && WinPanelOpen()) RefreshReward();
  });
}

// ---------------------------------------------------------------- applying

void ChooseRewardManager::OnConfirmSelection() {
  // A second press while the panel closes must not apply the cards twice.
  if (!WinPanelOpen()) {
    Log::Warning("胜利面板未打开, 奖励不生效");
    return;
  }
  std::vector<RewardPanel*> selected;
  // The test for an effect matters beyond the selection: ApplyAndMoveOn calls effects directly,
  // and calling an empty function object throws.
  for (RewardPanel* panel : rewardPanels)
    if (panel && panel->toggle && panel->toggle->isOn() && panel->GetRewardInfo().effect) selected.push_back(panel);
  if (selected.empty()) {
    Feedback(world()).PopupKey("Popup/PickAtLeastOneReward");
    return;
  }
  ApplyAndMoveOn(selected, true, kConfirmDelay);
}

void ChooseRewardManager::OnSelectAll() {
  if (!WinPanelOpen()) return;
  Constant* channel = play_ ? play_->constant.get() : nullptr;
  if (!channel) {
    Log::Error("没有渠道服务, 无法播放激励视频");
    return;
  }
  channel->openVideo([alive = gameObject().weak(), this] {
    // Checked again: the panel may have moved on while the video ran.
    if (!World::Alive(alive) || !WinPanelOpen()) return;
    std::vector<RewardPanel*> shown;
    // Takes every panel on show whatever its toggle says. Panels hidden by RefreshReward may still
    // hold an old card, so they are left out.
    for (RewardPanel* panel : rewardPanels)
      if (panel && panel->gameObject().activeSelf() && panel->GetRewardInfo().effect) shown.push_back(panel);
    ApplyAndMoveOn(shown, false, kSelectAllDelay);
  });
}

void ChooseRewardManager::ApplyAndMoveOn(const std::vector<RewardPanel*>& panels, bool logSteps, float delay) {
  std::vector<RewardInfo> chosen;
  // Copies the cards before anything acts, so later changes to the panels cannot alter what was
  // chosen.
  for (RewardPanel* panel : panels) chosen.push_back(panel->GetRewardInfo());
  // The order follows the numeric order of RewardType, so the enum's order decides which reward
  // runs first. Cards of equal type keep their panel order.
  std::stable_sort(chosen.begin(), chosen.end(), [](const RewardInfo& a, const RewardInfo& b) {
    return static_cast<int>(a.rewardType) < static_cast<int>(b.rewardType);
  });
  for (const RewardInfo& card : chosen) Log::Info(CardName(card));

  // The fleet cards change how the next level is built, so they act before it.
  // Cards still waiting from an earlier win keep their place ahead of these.
  std::vector<RewardInfo> immediate;
  for (RewardInfo& card : chosen) {
    if (card.rewardType == RewardType::EfficiencyIsKing) {
      if (logSteps) Log::Info("入队" + CardName(card));
      immediate.push_back(std::move(card));
    } else {
      rewardQueue.push_back(std::move(card));
    }
  }
  for (const RewardInfo& card : immediate) {
    if (logSteps) Log::Info("执行" + CardName(card));
    card.effect();
  }

  // Win follows the immediate effects, so the number of vehicles to cut is already set when the
  // level moves on. The queued cards start only after the delay.
  gameOverManager->Win(false);
  StartCoroutine(ExecuteRewardsAfter(delay));
}

Routine ChooseRewardManager::ExecuteRewardsAfter(float seconds) {
  // Real time, so a paused level does not hold the queue back.
  co_await WaitForSecondsRealtime(seconds);
  ExecuteRewards();
}

bool ChooseRewardManager::rewardQueueRunning() const { return world().routines().IsRunning(queueRoutine_); }

void ChooseRewardManager::ExecuteRewards() {
  // One routine at a time, since all effects share a single finished flag. Nothing is lost by
  // returning: the running routine looks at `rewardQueue` again after each card and reaches the
  // new ones too.
  if (rewardQueueRunning()) {
    Log::Info("奖励正在执行, 新奖励排队等候");
    return;
  }
  queueRoutine_ = StartCoroutine(ExecuteRewardQueue());
}

Routine ChooseRewardManager::ExecuteRewardQueue() {
  while (true) {
    while (!rewardQueue.empty() && !rewardQueue.front().effect) rewardQueue.pop_front();
    if (rewardQueue.empty()) break;
    // Taken off the queue before its effect runs, so cards added in the meantime simply join the
    // end. The local copy keeps the card alive across the wait below.
    const RewardInfo card = std::move(rewardQueue.front());
    rewardQueue.pop_front();

    Log::Info(std::string("执行") + RewardTypeName(card.rewardType) + "奖励");
    // A report left over from elsewhere must not end this effect early.
    currentRewardExecuted = false;
    // Many effects finish inside this call and set the flag at once. Clearing the flag after the
    // call instead would wipe that report and leave the wait below without an end.
    card.effect();
    if (tipsManager) tipsManager->ShowCurrentReward(Localize(RewardTypeKey(card.rewardType)), true);
    auto executed = [this] { return currentRewardExecuted; };
    co_await WaitUntil(executed);
    currentRewardExecuted = false;
  }
  // Cleared once the queue is empty, so between two cards the notice goes straight from one name
  // to the next.
  if (tipsManager) tipsManager->ShowCurrentReward("", false);
  Log::Info("所有奖励执行/下发完毕");
}

// ---------------------------------------------------------------- immediate effects

void ChooseRewardManager::PropAdd(PropKind kind, int num) {
  if (PlayerPrefsManager* profile = play_ ? play_->playerPrefsManager.get() : nullptr)
    profile->GainProps(kind, num);
  else
    Log::Error("没有玩家存档, 道具奖励未发放: " + std::string(PropOf(kind).storeKey));
  // Reported even when there was no profile to credit; otherwise the queue would stop at this
  // card.
  currentRewardExecuted = true;
}

// Read by the next level's setup; it reports nothing, it never waits in the queue.
void ChooseRewardManager::EfficiencyIsKing(int num) { reduceNumberOfVehicles += num; }

void ChooseRewardManager::KingOfLuck(float num1, float num2) {
  // Works on the limits, not the shares. A card of 14 and 5 raises Higher or better by 14 and
  // TopLevel by 5, so below the caps Higher itself gains 9 and Base loses 14. It counts from the
  // next draw.
  higherProbability = std::min(higherProbability + num1, constMaxHigherProbability);
  topLevelProbability = std::min(topLevelProbability + num2, constMaxTopLevelProbability);
  currentRewardExecuted = true;
}

void ChooseRewardManager::Manipulator(float num) {
  // Adds up over several cards until the cap is reached: 3 and then 5 give 8 above the starting
  // value.
  zeroConsumption = std::min(zeroConsumption + num, constMaxZeroConsumption);
  currentRewardExecuted = true;
}

void ChooseRewardManager::TopCourtesy(int num) {
  if (!busStopStotManager) {
    Log::Error("没有车位管理器, 无法解锁车位");
  } else {
    for (int i = 0; i < num; ++i) {
      // Asked again each round because unlocking a slot changes the answer. With no slot left the
      // loop ends early and the reward still counts as done.
      SpotParking* slot = busStopStotManager->FindCanUnlockParking();
      if (!slot) break;
      slot->UnLockSpotParking();
    }
  }
  currentRewardExecuted = true;
}

// ---------------------------------------------------------------- routines

bool ChooseRewardManager::CanStartVipLift() const {
  const GameManager* game = play_ ? play_->gameManager.get() : nullptr;
  // No lift starts while the level is paused or over. Without a game manager this test is passed
  // over.
  if (game && (game->isPause() || game->gameOver())) return false;
  // Uses `propManager` untested; SuperReinforcement has already left if it is null.
  return !propManager->VipParckingBusy();
}

bool ChooseRewardManager::VipChoiceOver() const {
  // A manager that is not there counts as having no choice open, so the wait cannot hang on it.
  if (busStopStotManager && busStopStotManager->isChoosingCar) return false;
  return !(tipsManager && tipsManager->VipChoiceShowing());
}

Routine ChooseRewardManager::SuperReinforcement(int num) {
  if (!propManager) {
    Log::Error("没有道具管理器, 超级增援无法执行");
    currentRewardExecuted = true;
    co_return;
  }
  for (int lift = 0; lift < num; ++lift) {
    // The prop refuses a lift while the VIP slot is taken; this one waits for it instead.
    auto canStart = [this] { return CanStartVipLift(); };
    // Tested again for every lift, as the slot may still be taken by the one before.
    co_await WaitUntil(canStart);
    propManager->VipParckingByReward();
    auto choiceOver = [this] { return VipChoiceOver(); };
    // Each choice must end before the next lift begins. With num 2 the order is wait, lift,
    // choice, wait, lift, choice, and only then the report.
    co_await WaitUntil(choiceOver);
  }
  currentRewardExecuted = true;
}

Routine ChooseRewardManager::QueueCuttingMoment(int num) {
  if (!propManager) {
    Log::Error("没有道具管理器, 插队时刻无法执行");
    currentRewardExecuted = true;
    co_return;
  }
  // Forgets any earlier arrival, so the effect counts vehicles that park from now on.
  isNewCarArrive = false;
  currentArriveCar = nullptr;
  isExecuteVisitorRefreshRewarding = true;
  // The count goes up at the end of the body only, so an arrival that is passed over does not use
  // up one of the `num` turns.
  for (int filled = 0; filled < num;) {
    auto arrived = [this] { return isNewCarArrive; };
    co_await WaitUntil(arrived);
    CarController* car = currentArriveCar;
    // Cleared before the car is used, so the next wait needs a new arrival.
    isNewCarArrive = false;
    currentArriveCar = nullptr;
    // Gone back to the pool before this frame's turn: wait for the next one.
    if (!car || !car->gameObject().activeInHierarchy()) continue;
    propManager->QueueCuttingMoment(car);
    ++filled;
  }
  currentRewardExecuted = true;
  // Stops the signal handler from recording arrivals. There is no wait between these two lines, so
  // the queue routine cannot go on before both are set.
  isExecuteVisitorRefreshRewarding = false;
}

Routine ChooseRewardManager::GatherAClique(int num) {
  if (!propManager) {
    Log::Error("没有道具管理器, 呼朋唤友无法执行");
    currentRewardExecuted = true;
    co_return;
  }
  isNewCarArrive = false;
  isExecuteVisitorRefreshRewarding = true;
  // Each arrival is a cue for one spawn, and which car came does not matter. With num 3, three
  // arrivals bring three calls before the reward is reported.
  for (int arrival = 0; arrival < num; ++arrival) {
    auto arrived = [this] { return isNewCarArrive; };
    co_await WaitUntil(arrived);
    propManager->VisitorSpawnByReward();
    isNewCarArrive = false;
  }
  // Reported after the last spawn, so the next card's effect does not start while this one still
  // listens for cars.
  currentRewardExecuted = true;
  isExecuteVisitorRefreshRewarding = false;
}

}  // namespace curb
