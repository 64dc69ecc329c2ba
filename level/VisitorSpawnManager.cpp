/*
 * Budgets, spawns and re-colours the passengers that wait for the lot's vehicles. A level passes
 * through Init, ComputeSeatBudget and Initialize in that order: old state goes, seats become
 * per-colour records, and the spawning routine starts on them. Those records are shared state:
 * both the routine and the queue refresh draw on canSpawnCount, while the LevelRun holds the queue
 * and the running count that selects a spawn range. The routine sleeps between passengers and a
 * refresh can alter budgets meanwhile, so it looks up the run and the record again instead of
 * keeping them across a wait.
 */
#include "level/VisitorSpawnManager.h"

#include <algorithm>
#include <map>

#include "core/ChannelService.h"
#include "core/LevelRun.h"
#include "core/PlayContext.h"
#include "core/PlayerProfile.h"
#include "core/PointManager.h"
#include "core/PoolMgr.h"
#include "core/ParkingSlots.h"
#include "level/LevelDataManager.h"
#include "level/LevelManager.h"
#include "level/VehicleGroup.h"
#include "level/VehicleGroupManager.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "vehicles/CarController.h"

namespace curb {

namespace {

// Wide enough for any lot: a count outside every range would end generation.
constexpr int kDefaultRangeEnd = 1000000;

std::string RangeText(const VisitorSpawnRange& range, const char* between) {
  return std::to_string(range.minVisitorCount) + between + std::to_string(range.maxVisitorCount);
}

}  // namespace

// The scene lookups happen once and may find nothing, so the methods that use these pointers test
// them first. The run is not kept here: Queue() reads it from play_ on every call, so a replaced
// or ended run is noticed.
void VisitorSpawnManager::Awake() {
  World& scene = world();
  play_ = &PlayContext::Of(scene);
  pointManager = scene.FindObjectOfType<PointManager>();
  vehicleGroupManager = scene.FindObjectOfType<VehicleGroupManager>();
  busStopStotManager = scene.FindObjectOfType<ParkingSlots>();
  levelManager = scene.FindObjectOfType<LevelManager>();
}

// The routine is stopped before the records go, so it cannot go on against an emptied budget. A
// stopped routine does not reach EndGeneration, which is why the handle and the flag are reset by
// hand here.
void VisitorSpawnManager::Init() {
  StopAllCoroutines();
  generateVisitorsCoroutine = {};
  _isGenerating = false;
  levelVisitorConfig = nullptr;
  visitorStatisticsManagers.clear();
}

// ---------------------------------------------------------------- budget

VisitorStatisticsManager* VisitorSpawnManager::GetVisitorStatisticsManagerByType(VisitorType type) {
  for (VisitorStatisticsManager& record : visitorStatisticsManagers)
    if (record.visitorType == type) return &record;
  return nullptr;
}

// A spawn passes -1 and turns 5 owed, 0 generated into 4 and 1. A refund of +1 raises only
// canSpawnCount and leaves generatedCount alone. For an unknown colour the count becomes the new
// record's canSpawnCount, and adding that record may move the others in memory, so pointers to
// records must be fetched again afterwards.
void VisitorSpawnManager::UpdateVisitorStatisticsManagerDate(VisitorType type, int count) {
  VisitorStatisticsManager* record = GetVisitorStatisticsManagerByType(type);
  if (!record) {
    visitorStatisticsManagers.emplace_back(type, count);
    return;
  }
  record->canSpawnCount += count;
  if (count < 0) record->generatedCount -= count;
}

// Adds to whatever records exist, so it relies on Init having emptied them; a second call without
// Init would count the seats twice. Seats go to the vehicle's own colour, not its group's: a red
// group with a 4-seat red and a 6-seat blue vehicle yields red 4 and blue 6, total 10.
void VisitorSpawnManager::ComputeSeatBudget(const std::vector<VehicleGroup*>& groups) {
  for (VehicleGroup* group : groups) {
    if (!group) continue;
    // A group without seats still gets its record, so its colour is known.
    UpdateVisitorStatisticsManagerDate(group->visitorType, 0);
    for (const std::vector<CarController*>* list : {&group->Buss, &group->Vans, &group->Cars})
      for (CarController* car : *list)
        if (car) UpdateVisitorStatisticsManagerDate(car->visitorType, static_cast<int>(car->seats.size()));
    // Garage vehicles are not in the three lists above but need passengers too, so their seats are
    // added separately.
    for (CarController* car : group->WaitingInGarages())
      UpdateVisitorStatisticsManagerDate(car->visitorType, static_cast<int>(car->seats.size()));
  }
  int total = 0;
  for (const VisitorStatisticsManager& record : visitorStatisticsManagers) total += record.canSpawnCount;
  LevelRun* game = Queue();
  if (!game) {
    Log::Error("没有游戏控制器, 乘客总数未设置");
    return;
  }
  game->SetSeatBudget(total);
}

// ---------------------------------------------------------------- generation

LevelRun* VisitorSpawnManager::Queue() const { return play_ ? play_->levelRun.get() : nullptr; }

LevelDataManager* VisitorSpawnManager::LevelData() const {
  const LevelRun* game = Queue();
  return game ? game->LevelData() : nullptr;
}

// Three groups give the range 0 to 1000000 with indices 0, 1 and 2. Being the only range it is
// also the final one, so the cap of 16 passengers per colour does not apply.
std::shared_ptr<LevelVisitorConfig> VisitorSpawnManager::DefaultConfig(const std::string& levelName) const {
  auto config = std::make_shared<LevelVisitorConfig>();
  config->levelName = levelName;
  VisitorSpawnRange range;
  range.maxVisitorCount = kDefaultRangeEnd;
  const int groups = vehicleGroupManager ? static_cast<int>(vehicleGroupManager->vehicleGroups.size()) : 0;
  for (int i = 0; i < groups; ++i) range.allowedVisitorIndices.push_back(i);
  config->spawnRanges.push_back(std::move(range));
  return config;
}

// Needs the colour records in place: the routine starts inside this call, and a colour without a
// record counts as spent, so its ranges would be skipped at once.
void VisitorSpawnManager::Initialize(int level, const std::string& levelName) {
  (void)level;
  LevelDataManager* levelData = LevelData();
  levelVisitorConfig = levelData ? levelData->LoadLevelConfigByName(levelName) : nullptr;
  if (!levelVisitorConfig) {
    // Every seat still gets its passenger, so the level stays winnable.
    Log::Error("未找到对应关卡数据");
    Log::Warning("关卡 " + levelName + " 使用默认生成区间: 所有车辆组, 不限颜色");
    levelVisitorConfig = DefaultConfig(levelName);
  }
  const RoutineHandle handle = StartCoroutine(GenerateVisitors());
  // The routine runs at once up to its first wait and may already be over.
  generateVisitorsCoroutine = _isGenerating ? handle : RoutineHandle{};
}

// Repeats matter because callers draw uniformly from the result: indices 0, 0, 2 with a red group
// 0 and a blue group 2 give red, red, blue, so red is drawn two times in three.
std::vector<VisitorType> VisitorSpawnManager::GroupColours(const std::vector<int32_t>& indices) const {
  std::vector<VisitorType> colours;
  if (!vehicleGroupManager) return colours;
  const std::vector<VehicleGroup*>& groups = vehicleGroupManager->vehicleGroups;
  for (int32_t index : indices)
    if (index >= 0 && index < static_cast<int32_t>(groups.size()) && groups[index])
      colours.push_back(groups[index]->visitorType);
  return colours;
}

void VisitorSpawnManager::CheckGroupPositions(const VisitorSpawnRange& range) const {
  const int groups = vehicleGroupManager ? static_cast<int>(vehicleGroupManager->vehicleGroups.size()) : 0;
  for (int32_t index : range.allowedVisitorIndices)
    if (index < 0 || index >= groups || !vehicleGroupManager->vehicleGroups[index])
      Log::Error("生成区间 " + RangeText(range, "-") + " 的车辆组序号 " + std::to_string(index) + " 不存在, 已跳过");
}

void VisitorSpawnManager::EndGeneration() {
  Log::Info("所有游客生成完成");
  generateVisitorsCoroutine = {};
  _isGenerating = false;
}

// Each pass finds the range for the running count, picks a colour and a run length, and spawns
// that run one passenger at a time. It ends when the run's maximum is reached, when no range or
// candidate fits, or when the run or a passenger cannot be had.
Routine VisitorSpawnManager::GenerateVisitors() {
  _isGenerating = true;
  // Held here so a configuration swapped mid-level cannot pull the ranges away.
  const std::shared_ptr<const LevelVisitorConfig> config = levelVisitorConfig;
  std::map<VisitorType, int> typeSpawnCount;
  int currentRange = -1;
  while (true) {
    LevelRun* game = Queue();
    if (!game) {
      Log::Error("没有游戏控制器, 停止生成游客");
      EndGeneration();
      co_return;
    }
    const int spawned = game->totalSpawnVisitor();
    if (spawned >= game->MaxVisitors()) {
      EndGeneration();
      co_return;
    }

    const std::vector<VisitorSpawnRange>& ranges = config->spawnRanges;
    // The first range holding the count wins if ranges overlap. A count that falls in a gap
    // between ranges ends generation, so the ranges have to join up: 0 to 20 must be followed by
    // one starting at 20 or lower.
    const auto found = std::find_if(ranges.begin(), ranges.end(),
                                    [spawned](const VisitorSpawnRange& range) { return range.Holds(spawned); });
    if (found == ranges.end()) {
      Log::Error("未找到对应的生成区间");
      EndGeneration();
      co_return;
    }
    const VisitorSpawnRange& range = *found;
    const int rangeIndex = static_cast<int>(found - ranges.begin());
    // typeSpawnCount counts per range, so entering a new range clears it and every colour gets its
    // full allowance again. The position check sits here to log a bad index once per entry instead
    // of on every pass.
    if (rangeIndex != currentRange) {
      currentRange = rangeIndex;
      typeSpawnCount.clear();
      Log::Info("进入新的区间：" + RangeText(range, " - "));
      CheckGroupPositions(range);
    }

    // Built anew on each pass, so the draw follows the groups' present colours. try_emplace leaves
    // counts already made in this range untouched.
    const std::vector<VisitorType> allowed = GroupColours(range.allowedVisitorIndices);
    for (VisitorType colour : allowed) typeSpawnCount.try_emplace(colour, 0);
    const bool isFinal = rangeIndex + 1 == static_cast<int>(ranges.size());

    // Outside the final range a colour is spent once its budget is gone or it has given 16 here.
    // In the final range the count is held against owed plus generated: with 4 owed, 10 generated
    // and 6 given here, 6 < 14 keeps the colour open.
    const bool anyLeft = std::any_of(allowed.begin(), allowed.end(), [&](VisitorType colour) {
      const VisitorStatisticsManager* record = GetVisitorStatisticsManagerByType(colour);
      if (!record || record->canSpawnCount <= 0) return false;
      const int count = typeSpawnCount[colour];
      return isFinal ? count < record->canSpawnCount + record->generatedCount : count <= kRangeCap;
    });
    if (!anyLeft) {
      Log::Info("当前区间 " + RangeText(range, "-") + " 已无任何可生成的游客类型，跳转至下一区间");
      // There is no wait before the continue, so the loop depends on this call moving the running
      // count to the end of the range; otherwise the same range would be found again without the
      // routine ever yielding.
      game->SkipSpawnRange(range.maxVisitorCount);
      continue;
    }

    // Only the per-range cap is tested here, not the budget, so a colour with nothing owed can
    // still be drawn. Its run length then comes out as 0 and the pass is repeated a frame later.
    std::vector<VisitorType> candidates;
    for (VisitorType colour : allowed)
      if (typeSpawnCount[colour] <= (isFinal ? kFinalRangeCap : kRangeCap)) candidates.push_back(colour);
    if (candidates.empty()) {
      Log::Error("当前区间内没有可用的游客类型，停止生成");
      EndGeneration();
      co_return;
    }

    Random& random = world().random();
    const VisitorType colour = candidates[random.Range(0, static_cast<int>(candidates.size()))];
    const VisitorStatisticsManager* record = GetVisitorStatisticsManagerByType(colour);
    if (!record) {
      Log::Warning("未找到相应的 VisitorStatisticsManager");
      co_await WaitForFrame();
      continue;
    }
    // The draw gives 1 to 9, then each limit trims it. With 8 drawn, 5 owed, 17 spawned in a range
    // ending at 20 and 14 of this colour given here, the run shrinks to 5, then 3, then 2 (15 + 1
    // - 14).
    int runLength = random.Range(kShortestRun, kLongestRunExclusive);
    runLength = std::min(runLength, record->canSpawnCount);
    runLength = std::min(runLength, range.maxVisitorCount - spawned);
    if (!isFinal) runLength = std::min(runLength, kRangeCap + 1 - typeSpawnCount[colour]);
    if (runLength < 1) {
      co_await WaitForFrame();
      continue;
    }

    for (int i = 0; i < runLength; ++i) {
      // Re-read each time: the refresh may add records while the run waits.
      game = Queue();
      record = GetVisitorStatisticsManagerByType(colour);
      const bool room = game && game->totalSpawnVisitor() < game->MaxVisitors() &&
                        game->QueuedCount() < game->CurrentMaxVisitors();
      // A full queue or an empty budget ends the run early. The remainder is not resumed: the next
      // pass draws a colour and a length afresh.
      if (!room || !record || record->canSpawnCount < 1) break;
      co_await WaitForSecondsRealtime(kSpawnInterval);
      // The run may have ended during the wait, so the pointer from before it cannot be reused.
      game = Queue();
      if (!game || !SpawnVisitor(colour)) {
        Log::Error("无法生成游客, 停止生成");
        EndGeneration();
        co_return;
      }
      // Both counts move only after a successful spawn; SpawnVisitor has already taken the
      // passenger from the colour's budget.
      ++typeSpawnCount[colour];
      game->CountSpawnedVisitor();
    }
    // Yields even when the run broke off at once. Without this, a full queue would keep the loop
    // turning within a single frame.
    co_await WaitForFrame();
  }
}

// The passenger gets its colour before it is admitted, so it does not enter the queue with a
// colour left from earlier use. An object without a Passenger goes back to the pool instead of
// being left in the scene.
Passenger* VisitorSpawnManager::SpawnVisitor(VisitorType type) {
  if (!visitorPrefab) {
    Log::Error("没有乘客模板, 无法生成乘客");
    return nullptr;
  }
  if (!pointManager || !pointManager->visitorSpawnPoint) {
    Log::Error("没有乘客生成点, 无法生成乘客");
    return nullptr;
  }
  GameObject* object = PoolMgr::Of(world()).Get(*visitorPrefab, pointManager->visitorSpawnPoint->position(), Identity());
  Passenger* visitor = object ? object->GetComponent<Passenger>() : nullptr;
  if (!visitor) {
    Log::Error("乘客模板没有 VisitorController: " + visitorPrefab->name);
    if (object) PoolMgr::Of(world()).Push(object);
    return nullptr;
  }
  visitor->Initialize(type);
  if (LevelRun* game = Queue()) game->AdmitVisitor(*visitor);
  UpdateVisitorStatisticsManagerDate(type, -1);
  return visitor;
}

// ---------------------------------------------------------------- colours now

std::vector<VisitorType> VisitorSpawnManager::GetAvailableVisitorTypes() {
  std::vector<VisitorType> result;
  if (!levelVisitorConfig) return result;
  const LevelRun* game = Queue();
  const int spawned = game ? game->totalSpawnVisitor() : 0;
  auto appendBudgeted = [this, &result](const std::vector<VisitorType>& candidates) {
    for (VisitorType colour : candidates) {
      const VisitorStatisticsManager* record = GetVisitorStatisticsManagerByType(colour);
      if (record && record->canSpawnCount >= 1) result.push_back(colour);
    }
  };
  const std::vector<VisitorSpawnRange>& ranges = levelVisitorConfig->spawnRanges;
  std::vector<VisitorType> candidates;
  for (const VisitorSpawnRange& range : ranges) {
    if (!range.Holds(spawned)) continue;
    const std::vector<VisitorType> colours = GroupColours(range.allowedVisitorIndices);
    candidates.insert(candidates.end(), colours.begin(), colours.end());
    appendBudgeted(candidates);
    if (!result.empty()) return result;
    // The current range is spent: the earliest range with budget stands in.
    candidates.clear();
    for (const VisitorSpawnRange& fallback : ranges) {
      const std::vector<VisitorType> more = GroupColours(fallback.allowedVisitorIndices);
      // Colours of earlier fallback ranges stay in the list, but they had no budget when tested,
      // so testing them again adds nothing.
      candidates.insert(candidates.end(), more.begin(), more.end());
      appendBudgeted(candidates);
      if (!result.empty()) break;
    }
  }
  return result;
}

// ---------------------------------------------------------------- queue refresh

void VisitorSpawnManager::VisitorRefresh() {
  Log::Info("刷新游客");
  const std::vector<CarController*> cars = GetAvailableCars();
  const std::vector<VisitorType> wanted = GetVisitorsForAvailableCars(cars);
  if (cars.empty())
    ShuffleQueueVisitors();
  else
    ApplyVisitorColorChanges(wanted);
}

void VisitorSpawnManager::VisitorRefreshButtonClick() {
  if (PlayerProfile* profile = play_ ? play_->profile.get() : nullptr; profile && profile->visitorRefreshNum() > 0) {
    profile->SetVisitorRefreshNum(profile->visitorRefreshNum() - 1);
    VisitorRefresh();
    return;
  }
  ChannelService* channel = play_ ? play_->channel.get() : nullptr;
  if (!channel) {
    Log::Warning("没有广告服务, 游客刷新未使用");
    return;
  }
  // The video may finish after this object is gone, so the callback tests the weak handle before
  // it touches `this`.
  channel->openVideo([alive = gameObject().weak(), this] {
    if (World::Alive(alive)) VisitorRefresh();
  });
}

std::vector<CarController*> VisitorSpawnManager::GetAvailableCars() const {
  std::vector<CarController*> cars;
  if (!busStopStotManager) return cars;
  for (CarController* car : busStopStotManager->CarsAtRegularSlots())
    if (car->IsNotFull()) cars.push_back(car);
  return cars;
}

// The early skip also keeps the unsigned subtraction from wrapping. A red vehicle with 3 free
// seats and a blue one with 2, against a queue of 4, give red, red, red, blue.
std::vector<VisitorType> VisitorSpawnManager::GetVisitorsForAvailableCars(const std::vector<CarController*>& cars) const {
  std::vector<VisitorType> wanted;
  const LevelRun* game = Queue();
  const size_t queued = game ? static_cast<size_t>(game->QueuedCount()) : 0;
  for (const CarController* car : cars) {
    if (!car || car->visitors.size() >= car->seats.size()) continue;
    const size_t freeSeats = car->seats.size() - car->visitors.size();
    for (size_t seat = 0; seat < freeSeats && wanted.size() < queued; ++seat) wanted.push_back(car->visitorType);
  }
  return wanted;
}

// The old colour has to be read and refunded before Initialize overwrites it. The new colour's
// budget is not checked and may dip below zero for a moment: with no blue owed and two blue
// passengers further back, re-colouring two at the head gives -2, and the refunds for the rest
// bring it to 0.
void VisitorSpawnManager::ApplyVisitorColorChanges(const std::vector<VisitorType>& wanted) {
  const LevelRun* game = Queue();
  if (!game) return;
  int position = 0;
  for (VisitorType colour : wanted) {
    Passenger* visitor = game->QueuedAt(position);
    if (!visitor) break;
    UpdateVisitorStatisticsManagerDate(visitor->PassengerColour(), 1);
    visitor->Initialize(colour);
    UpdateVisitorStatisticsManagerDate(colour, -1);
    ++position;
  }
  AssignRandomColorsToRemainingVisitors(position);
}

// Works in two steps: all passengers from `position` on hand back their colours first, so that the
// draws that follow can choose from the whole pool, including colours held only by the queue.
void VisitorSpawnManager::AssignRandomColorsToRemainingVisitors(int& position) {
  const LevelRun* game = Queue();
  if (!game) return;
  const int count = game->QueuedCount();
  for (int i = position; i < count; ++i) {
    const VisitorType colour = game->QueuedAt(i)->PassengerColour();
    Log::Info("回收" + std::string(ToString(colour)));
    // Raises canSpawnCount only. The closing loop lowers that field directly for the same reason:
    // a call with -1 would also count a passenger who kept its colour as newly generated.
    UpdateVisitorStatisticsManagerDate(colour, 1);
  }
  Random& random = world().random();
  while (position < count) {
    const VisitorType colour = GetRandomAvailableVisitorType();
    // Happens when no range holds the running count or no listed colour has budget; the passengers
    // from here on keep their present colours.
    if (colour == VisitorType::None) break;
    // With 7 drawn, 3 still owed and 5 passengers left, the run is 3. Taking the budget into the
    // minimum keeps the debits below from pushing it under zero.
    const int run = std::min({random.Range(kShortestRun, kLongestRunExclusive), GetMaxGroupSize(colour),
                              count - position});
    if (run < 1) break;
    for (int i = 0; i < run; ++i, ++position) {
      game->QueuedAt(position)->Initialize(colour);
      UpdateVisitorStatisticsManagerDate(colour, -1);
    }
  }
  // The passengers left as they were take their colours back from the
  // budget, so the level still owes exactly one passenger per seat.
  for (int i = position; i < count; ++i)
    if (VisitorStatisticsManager* record = GetVisitorStatisticsManagerByType(game->QueuedAt(i)->PassengerColour()))
      --record->canSpawnCount;
}

VisitorType VisitorSpawnManager::GetRandomAvailableVisitorType() {
  const std::vector<VisitorType> colours = GetAvailableVisitorTypes();
  if (colours.empty()) {
    Log::Error("区间未找到可替换颜色!");
    return VisitorType::None;
  }
  return colours[world().random().Range(0, static_cast<int>(colours.size()))];
}

// Red, blue, red, green forms the position groups {0, 2}, {1}, {3}. Shuffled, these might become
// {3}, {2, 0}, {1}, so the order handed over is 3, 2, 0, 1: old positions, each exactly once.
void VisitorSpawnManager::ShuffleQueueVisitors() {
  LevelRun* game = Queue();
  if (!game) return;
  // Queue positions grouped by colour in order of first appearance, queue order inside.
  std::vector<VisitorType> colours;
  std::vector<std::vector<int>> groups;
  for (int i = 0; i < game->QueuedCount(); ++i) {
    const VisitorType colour = game->QueuedAt(i)->PassengerColour();
    const auto found = std::find(colours.begin(), colours.end(), colour);
    if (found == colours.end()) {
      colours.push_back(colour);
      groups.push_back({i});
    } else {
      groups[found - colours.begin()].push_back(i);
    }
  }
  Random& random = world().random();
  // Fisher-Yates from the back: slot k - 1 swaps with one of the slots 0 to k - 1, itself
  // included. Lists of fewer than two entries are left as they are.
  auto shuffle = [&random](auto& list) {
    for (int k = static_cast<int>(list.size()); k >= 2; --k) std::swap(list[k - 1], list[random.Range(0, k)]);
  };
  for (auto& group : groups) shuffle(group);
  shuffle(groups);

  std::vector<int> order;
  for (const auto& group : groups) order.insert(order.end(), group.begin(), group.end());
  game->ReorderQueue(order);
}

int VisitorSpawnManager::GetMaxGroupSize(VisitorType type) {
  const VisitorStatisticsManager* record = GetVisitorStatisticsManagerByType(type);
  return record ? record->canSpawnCount : 0;
}

}  // namespace curb
