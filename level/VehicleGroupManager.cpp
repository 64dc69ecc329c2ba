/*
 * Builds a level's fleet and keeps its books while vehicles leave or swap colours. Init picks a
 * level by tutorial progress and step, loads it, thins and disguises the fleet, and ends in
 * FinishSetup; RestartInit rebuilds a named level in a similar way. FinishSetup colours the
 * groups, lets them register their vehicles, then derives the seat budget. Kind pools, group lists
 * and the counts per kind and colour must agree: LeaveVehicleGroup updates all three together, and
 * a refresh deals no colours when pool and counts differ. A refresh is a coroutine that holds
 * taps; ClearFleetBooks ends both.
 */
#include "level/VehicleGroupManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <utility>

#include "core/ChannelService.h"
#include "core/LevelName.h"
#include "core/LevelRun.h"
#include "core/PlayContext.h"
#include "core/PlayerProfile.h"
#include "core/GuideState.h"
#include "level/LevelDataManager.h"
#include "level/LevelManager.h"
#include "level/LevelPool.h"
#include "level/VehicleGroup.h"
#include "level/VisitorSpawnManager.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneReferences.h"
#include "vehicles/CarController.h"

namespace curb {

namespace {

LevelRun* RunOf(const PlayContext* play) { return play ? play->levelRun.get() : nullptr; }

// A hold is tied to its holder, so the release must pass the same pointer as the hold did. Without
// a level run there is nothing to hold and the call does nothing.
void HoldTaps(const PlayContext* play, const void* holder, bool hold) {
  LevelRun* run = RunOf(play);
  if (!run) return;
  if (hold)
    run->Hold(RunHold::VehicleRefresh, holder);
  else
    run->Release(RunHold::VehicleRefresh, holder);
}

void SetLevelHasUnknowCar(const PlayContext* play, bool value) {
  if (LevelRun* run = RunOf(play)) run->SetLevelHasUnknowCar(value);
}

bool LevelHasUnknowCar(const PlayContext* play) {
  const LevelRun* run = RunOf(play);
  return run && run->LevelHasUnknowCar();
}

PlayerProfile* ProfileOf(const PlayContext* play) { return play ? play->profile.get() : nullptr; }

// The same tier's other kind, the category a failed draw tries first; empty for none.
std::string_view SiblingCategory(std::string_view category) {
  // The first level's category has no sibling, so LoadLevel goes straight on to kSimpleCommon for
  // it.
  if (category == LevelName::kSimpleCommon) return LevelName::kSimpleSpecial;
  if (category == LevelName::kSimpleSpecial) return LevelName::kSimpleCommon;
  if (category == LevelName::kHardCommon) return LevelName::kHardSpecial;
  if (category == LevelName::kHardSpecial) return LevelName::kHardCommon;
  return {};
}

}  // namespace

// ---------------------------------------------------------------- rules

int VehicleGroupManager::CutCount(int level, int totalCarNum) {
  // With a limit of 30, a fleet of 34 loses 4 vehicles, while one of 20 gives -10, raised to 0,
  // and stays whole.
  return std::max(totalCarNum - VehicleLimit(level), 0);
}

// Integer division: levels 1 to 3 give 0 + 1 = 1 disguised vehicle, level 4 gives 1 + 1 = 2, and
// the cap keeps it at 2 from there on.
int VehicleGroupManager::DisguiseCount(int level) { return std::min(level / 4 + 1, 2); }

void VehicleGroupManager::Awake() {
  World& scene = world();
  play_ = &PlayContext::Of(scene);
  visitorSpawnManager = scene.FindObjectOfType<VisitorSpawnManager>();
  levelManager = scene.FindObjectOfType<LevelManager>();
  // InitializeVehicleGroups checks that this object is active in the scene before it takes colours
  // from it.
  levelDataManager = scene.FindObjectOfType<LevelDataManager>(true);
  // A scene that lists no groups uses its groups in scene order.
  if (vehicleGroups.empty()) vehicleGroups = scene.FindObjectsOfType<VehicleGroup>();
}

// ---------------------------------------------------------------- level setup

void VehicleGroupManager::ClearFleetBooks() {
  // This can end ShuffleVehicleColors at its wait, before the lines that clear isRefreshing and
  // release the taps. The exchange below does that work instead, and releases only if a refresh
  // was really running.
  StopAllCoroutines();
  if (std::exchange(isRefreshing, false)) HoldTaps(play_, this, false);
  totalBusPool.clear();
  totalVanPool.clear();
  totalCarPool.clear();
  carStatisticsManagers.clear();
}

// An empty name means that nothing could be drawn, and TryLoad refuses it. A name that is drawn
// has left the pool for this cycle, even if its files then fail to load.
std::string VehicleGroupManager::DrawFrom(const std::string& category) {
  if (!levelManager) return {};
  LevelPool* pool = levelManager->PoolOf(category);
  if (!pool || pool->empty()) {
    Log::Error(category + "关卡池为空，无法抽取关卡");
    return {};
  }
  return pool->GetRandomLevel(world().random(), levelManager->recentLevels);
}

bool VehicleGroupManager::TryLoad(const std::string& name) {
  return !name.empty() && levelManager && levelManager->LoadVehicleData(name);
}

// A pool with no levels or a level whose files are missing must not leave the
// lot empty: try the same tier's other kind, then Simple_Common, then the
// first level, one draw each.
std::string VehicleGroupManager::LoadLevel(const std::string& name, std::string_view category) {
  // A scene without a level manager is laid out by hand (authoring scenes, tests).
  if (!levelManager) {
    Log::Warning("场景中没有关卡管理器, 使用场景中摆放的车辆");
    return name;
  }
  if (TryLoad(name)) return name;
  if (!name.empty()) Log::Error("关卡 " + name + " 无法加载，改用其他关卡");
  std::vector<std::string> fallbacks;
  // A level of kHardCommon that fails leads to a draw from kHardSpecial, then one from
  // kSimpleCommon. For kSimpleSpecial both entries are kSimpleCommon, so that pool may be drawn
  // from twice.
  if (const std::string_view sibling = SiblingCategory(category); !sibling.empty()) fallbacks.emplace_back(sibling);
  fallbacks.emplace_back(LevelName::kSimpleCommon);
  for (const std::string& other : fallbacks) {
    if (other == category && name.empty()) continue;  // known to be empty
    const std::string drawn = DrawFrom(other);
    // The same name has just failed to load. Two empty names are equal as well, so a draw that
    // yields nothing after an empty name also ends here.
    if (drawn == name) continue;
    if (TryLoad(drawn)) {
      Log::Warning("改用关卡: " + drawn);
      return drawn;
    }
  }
  // The last resort needs no pool, so it works even when every category is empty. It is left out
  // when the first level is itself the one that failed.
  const std::string firstLevel = LevelName::First().ToString();
  if (name != firstLevel && TryLoad(firstLevel)) {
    Log::Warning("改用关卡: " + firstLevel);
    return firstLevel;
  }
  Log::Error("没有可加载的关卡, 沿用场景中现有的车辆");
  // Nothing was loaded, yet a name still goes back, because FinishSetup looks up the colours by it
  // for the vehicles already in the scene.
  return name.empty() ? firstLevel : name;
}

// The order matters: the old books are cleared before loading, and the cut and the disguises come
// before FinishSetup, which has the groups register their vehicles and works out the seats from
// them.
std::string VehicleGroupManager::Init(int level) {
  ClearFleetBooks();
  SetLevelHasUnknowCar(play_, false);

  std::string levelName;
  bool cut = true;
  int disguised = 0;
  const PlayerProfile* profile = ProfileOf(play_);
  // Normal play needs all four tutorial steps done. A missing profile counts as none done and gets
  // the first level.
  const bool normalPlay = profile && profile->guideLevel1() && profile->guideLevel2() && profile->guideLevel3() &&
                          profile->guideLevel4();
  if (!profile) Log::Warning("没有玩家存档管理器, 按新手关卡处理");

  if (normalPlay) {
    if (level <= 1) {
      levelName = LoadLevel(LevelName::First().ToString(), LevelName::kFirstLevel);
      cut = false;
    } else {
      const bool hard = IsHardStep(level);
      std::string category(hard ? LevelName::kHardCommon : LevelName::kSimpleCommon);
      // Even levels stay plain. An odd level gets one twist or the other: at level 5 a roll of 0.7
      // disguises DisguiseCount(5) = 2 vehicles of a common level, while a roll of 0.3 draws a
      // special level without disguises.
      if (level % 2 != 0) {
        if (world().random().Value() > 0.5f) {
          disguised = DisguiseCount(level);
        } else {
          category = hard ? LevelName::kHardSpecial : LevelName::kSimpleSpecial;
        }
      }
      levelName = LoadLevel(DrawFrom(category), category);
    }
  } else {
    Log::Info("加载新手关卡！");
    // The first step not yet done decides the level. These names are fixed, so a tutorial takes
    // nothing out of the pools unless its level fails to load and LoadLevel falls back.
    if (!profile || !profile->guideLevel1()) {
      levelName = LoadLevel(LevelName::First().ToString(), LevelName::kFirstLevel);
      cut = false;
    } else if (!profile->guideLevel2()) {
      levelName = LoadLevel(LevelName(LevelName::kSimpleCommon, 2).ToString(), LevelName::kSimpleCommon);
    } else if (!profile->guideLevel3()) {
      levelName = LoadLevel(LevelName(LevelName::kSimpleCommon, 3).ToString(), LevelName::kSimpleCommon);
      disguised = DisguiseCount(level);
    } else {
      levelName = LoadLevel(LevelName(LevelName::kSimpleCommon, 1).ToString(), LevelName::kSimpleCommon);
    }
  }

  const int cutCount = CutCount(level, totalCarNum);
  if (cut) RandomDestroyCar(cutCount, false);
  if (disguised > 0) {
    RandomSetUnKnowCar(disguised);
    // Kept on the level run so that RestartInit knows to disguise vehicles again.
    SetLevelHasUnknowCar(play_, true);
  }
  Log::Info("削减车辆数：" + std::to_string(cutCount));

  // A pending vehicle-removing reward cuts the fleet now.
  if (play_) play_->rewardCutDue.Raise(*this, true);

  FinishSetup(levelName);
  // Notes the level that LoadLevel settled on, which may be a fallback and not the one drawn. A
  // restart does not note its level again.
  if (levelManager) levelManager->NoteLevelPlayed(levelName);
  return levelName;
}

// Rebuilds the named level without a draw unless it fails to load. The run's disguise flag is read
// here, not reset, so a level that had disguised vehicles has them again, though the random pick
// may fall on others.
std::string VehicleGroupManager::RestartInit(int level, const std::string& levelName) {
  ClearFleetBooks();
  const std::string built = LoadLevel(levelName, LevelName(levelName).category());
  const int cutCount = CutCount(level, totalCarNum);
  if (level != 1) {
    RandomDestroyCar(cutCount, false);
    if (LevelHasUnknowCar(play_)) RandomSetUnKnowCar(DisguiseCount(level));
  }
  Log::Info("削减车辆数：" + std::to_string(cutCount));
  // A restart drops a pending vehicle-removing reward.
  if (play_) play_->rewardCutDue.Raise(*this, false);

  FinishSetup(built);
  return built;
}

// Each step feeds the next: a group needs its colour before its Init colours and counts the
// vehicles, and the seat budget and the guide's list are built from what those Inits have sorted.
void VehicleGroupManager::FinishSetup(const std::string& levelName) {
  InitializeVehicleGroups(levelName);
  for (VehicleGroup* group : vehicleGroups)
    if (group) group->Init();

  if (visitorSpawnManager)
    visitorSpawnManager->ComputeSeatBudget(vehicleGroups);
  else
    Log::Error("场景中没有游客生成管理器, 无法计算座位数");

  const PlayerProfile* profile = ProfileOf(play_);
  GuideState* guide = play_ ? play_->guideState.get() : nullptr;
  if (profile && profile->guideLevel1()) {
    // A play started past the first tutorial must not keep its guide: it would
    // hold every tap for a vehicle of the first level.
    if (guide) guide->StopGuide();
    return;
  }
  std::vector<CarController*> guided;
  for (VehicleGroup* group : vehicleGroups) {
    if (!group) continue;
    // The guide gets the vehicles group by group, and within a group cars come first, then vans,
    // then buses.
    for (const std::vector<CarController*>* list : {&group->Cars, &group->Vans, &group->Buss})
      guided.insert(guided.end(), list->begin(), list->end());
  }
  // With nothing to point at, a guide would end at once and mark the tutorial done.
  if (guided.empty())
    Log::Warning("关卡没有车辆, 引导未开始");
  else if (guide)
    guide->StartGuide(std::move(guided));
  else
    Log::Warning("场景中没有新手引导管理器, 引导未开始");
}

// ---------------------------------------------------------------- colours and books

void VehicleGroupManager::InitializeVehicleGroups(const std::string& levelName) {
  // An inactive data object counts as none: the groups keep the colours they have.
  const LevelDataManager* data =
      levelDataManager && levelDataManager->gameObject().activeInHierarchy() ? levelDataManager : nullptr;
  if (!data) {
    Log::Warning("场景中没有关卡数据, 车辆组保持原来的颜色");
    return;
  }
  const std::shared_ptr<LevelVisitorConfig> config = data->LoadLevelConfigByName(levelName);
  if (!config) {
    Log::Error("关卡 " + levelName + " 没有游客生成配置, 车辆组颜色未分配");
    return;
  }
  // A copy, since the dealing below erases entries and the shared config must keep its full list
  // for later starts.
  std::vector<VisitorType> colours = config->visitorGenerationOrder;
  Random& random = world().random();
  for (VehicleGroup* group : vehicleGroups) {
    if (colours.empty()) {
      Log::Info("车辆组：所有游客类型已分配完毕！");
      return;
    }
    // Dealing without putting back keeps the mix: a list with one colour twice and another once
    // colours two groups alike and one differently, in random order. When the list runs out, the
    // groups left over keep their colour.
    const int index = random.Range(0, static_cast<int>(colours.size()));
    // An empty slot in vehicleGroups still uses up a colour, because the erase below runs either
    // way.
    if (group) group->visitorType = colours[index];
    colours.erase(colours.begin() + index);
  }
}

CarStatisticsManager* VehicleGroupManager::GetCarStatisticsManagerByType(CarType kind, VisitorType colour) {
  // The pointer leads into carStatisticsManagers, so it must not be kept across LeaveVehicleGroup
  // or ClearFleetBooks, which erase records.
  for (CarStatisticsManager& record : carStatisticsManagers)
    if (record.carType == kind && record.visitorType == colour) return &record;
  return nullptr;
}

std::vector<CarController*>* VehicleGroupManager::GetVehiclePoolByType(CarType kind) {
  switch (kind) {
    case CarType::Bus: return &totalBusPool;
    case CarType::Van: return &totalVanPool;
    case CarType::Car: return &totalCarPool;
  }
  // Reached by a value outside the enum, such as the -1 that ReadVehicleSaveData gives for an
  // unusable carType; callers check for null.
  return nullptr;
}

// ---------------------------------------------------------------- random picks

std::vector<CarController*> VehicleGroupManager::GetRandomCarControllers(int count) {
  const std::vector<CarController*> candidates = totalVehicles;
  const int available = static_cast<int>(candidates.size());
  if (count > available) {
    Log::Warning("请求的数量超过可用的 CarController 数量。");
    // Besides limiting the result, this lets the loop below end: it looks for undrawn indices and
    // could never find more than there are.
    count = available;
  }
  std::vector<CarController*> picked;
  if (count <= 0) return picked;
  // These picks have a generator of their own and take no numbers from world().random(), which
  // serves the level draws and the colours.
  ClockRandom random = ClockRandom::Fresh();
  std::vector<bool> drawn(candidates.size(), false);
  while (static_cast<int>(picked.size()) < count) {
    const int index = random.Next(available);
    // A repeated index is thrown away and drawn again, so no entry is picked twice: for two out of
    // three, the draws 1, 1, 2 pick entries 1 and 2.
    if (drawn[index]) continue;
    drawn[index] = true;
    picked.push_back(candidates[index]);
  }
  return picked;
}

void VehicleGroupManager::RandomDestroyCar(int count, bool needAnimation) {
  // Loops over the separate list of picks, so a vehicle that leaves the fleet's own lists on the
  // way out does not disturb the iteration.
  for (CarController* car : GetRandomCarControllers(count)) {
    if (!car) continue;
    if (needAnimation)
      car->VehicleDisappearance();
    else
      car->VehicleDestroy();
  }
}

void VehicleGroupManager::RandomSetUnKnowCar(int count) {
  // Sets the flag and paints nothing. AssignColorsToVehicles reads it at each refresh to turn the
  // vehicle black again.
  for (CarController* car : GetRandomCarControllers(count))
    if (car) car->isUnKnowCar = true;
}

void VehicleGroupManager::LeaveVehicleGroup(CarController& car) {
  // An unchecked downcast: the owner set on the vehicle has to be a VehicleGroup.
  VehicleGroup* group = static_cast<VehicleGroup*>(car.currentVehicleGroup);
  car.currentVehicleGroup = nullptr;
  // Already off the books: a second leave must not count it twice.
  if (!group) return;
  auto drop = [&car](std::vector<CarController*>& list) {
    list.erase(std::remove(list.begin(), list.end(), &car), list.end());
  };
  // Group list, kind pool and count must drop the vehicle together. If one kept it, the deck that
  // ShuffleVehiclePool builds would no longer match the pool, and that kind's colours would stop
  // changing.
  drop(group->VehiclesOf(car.carType));
  if (std::vector<CarController*>* pool = GetVehiclePoolByType(car.carType)) drop(*pool);
  for (auto record = carStatisticsManagers.begin(); record != carStatisticsManagers.end(); ++record) {
    // The record is found by the vehicle's present visitorType, so that must still be the colour
    // it was counted under.
    if (record->carType != car.carType || record->visitorType != car.visitorType) continue;
    // Taking the last vehicle of a kind and colour, 1 to 0, removes the record. The break has to
    // follow, since the erase leaves the iterator invalid.
    if (--record->carCount <= 0) carStatisticsManagers.erase(record);
    break;
  }
}

// ---------------------------------------------------------------- vehicle refresh

Routine VehicleGroupManager::ShuffleVehicleColors() {
  isRefreshing = true;
  HoldTaps(play_, this, true);
  // Each pass deals within one kind at a time, so colours move only between vehicles of the same
  // kind. The counts per kind and colour stay true and need no update.
  for (int pass = 0; pass < kRefreshPasses; ++pass) {
    ShuffleVehiclePool(totalBusPool, CarType::Bus);
    ShuffleVehiclePool(totalVanPool, CarType::Van);
    ShuffleVehiclePool(totalCarPool, CarType::Car);
    co_await WaitForSeconds(kRefreshPassSeconds);
  }
  isRefreshing = false;
  HoldTaps(play_, this, false);
}

void VehicleGroupManager::VehicleRefresh() { StartCoroutine(ShuffleVehicleColors()); }

void VehicleGroupManager::VehicleRefreshButtonClick() {
  // Taps are refused while a refresh runs: a second press would spend a
  // second prop and its passes would hand taps back too early.
  if (const LevelRun* run = RunOf(play_); run && !run->phase().VehicleRefreshActs()) {
    Log::Info("当前不可操作, 车辆刷新未使用");
    return;
  }
  // A prop in stock is spent first; the video is offered only when there is none or no profile.
  if (PlayerProfile* profile = ProfileOf(play_); profile && profile->vehicleRefreshNum() > 0) {
    profile->SetVehicleRefreshNum(profile->vehicleRefreshNum() - 1);
    VehicleRefresh();
    return;
  }
  ChannelService* channel = play_ ? play_->channel.get() : nullptr;
  if (!channel) {
    Log::Warning("没有广告服务, 车辆刷新未使用");
    return;
  }
  // The video may end after this object is gone, so the weak handle is tested before anything is
  // called through this.
  channel->openVideo([alive = gameObject().weak(), this] {
    if (World::Alive(alive)) VehicleRefresh();
  });
}

std::vector<VisitorType> VehicleGroupManager::GetVehicleColorsByType(CarType kind) {
  std::vector<VisitorType> colours;
  const std::vector<CarController*>* pool = GetVehiclePoolByType(kind);
  if (!pool) return colours;
  // Lists each colour once, in the order first met. ShuffleVehiclePool relies on that, as a
  // repeated colour would add its count to the deck twice.
  for (const CarController* car : *pool)
    if (car && std::find(colours.begin(), colours.end(), car->visitorType) == colours.end())
      colours.push_back(car->visitorType);
  return colours;
}

void VehicleGroupManager::ShuffleVehiclePool(std::vector<CarController*>& pool, CarType kind) {
  std::vector<VisitorType> deck;
  // Rebuilds the colours from the counts: five buses counted as 3 of one colour and 2 of another
  // give a deck of five. A negative count is raised to 0, since as a size_t it would become huge.
  for (VisitorType colour : GetVehicleColorsByType(kind))
    if (const CarStatisticsManager* record = GetCarStatisticsManagerByType(kind, colour))
      deck.insert(deck.end(), static_cast<size_t>(std::max(record->carCount, 0)), colour);
  // Without one colour per vehicle the deal is dropped, and the pool keeps its present colours.
  if (deck.size() != pool.size()) {
    Log::Error("车辆池数量和颜色池数量不匹配！车辆池数量：" + std::to_string(pool.size()) +
               " 颜色池数量：" + std::to_string(deck.size()));
    return;
  }
  FisherYatesShuffle(deck);
  AssignColorsToVehicles(pool, deck);
}

void VehicleGroupManager::FisherYatesShuffle(std::vector<VisitorType>& colours) {
  Random& random = world().random();
  for (int i = static_cast<int>(colours.size()) - 1; i >= 1; --i) {
    // Range leaves out its upper bound, so i + 1 lets an entry stay where it is. With three
    // colours, i = 2 swaps with 0 to 2, then i = 1 with 0 or 1.
    const int j = random.Range(0, i + 1);
    std::swap(colours[i], colours[j]);
  }
}

void VehicleGroupManager::AssignColorsToVehicles(std::vector<CarController*>& pool,
                                                 const std::vector<VisitorType>& colours) {
  if (pool.size() != colours.size()) {
    Log::Error("车辆池和颜色池大小不匹配！车辆池：" + std::to_string(pool.size()) +
               " 颜色池：" + std::to_string(colours.size()));
    return;
  }
  for (size_t i = 0; i < pool.size(); ++i) {
    CarController* car = pool[i];
    // A null slot passes over its colour, which keeps vehicle i paired with colour i for the rest.
    if (!car) continue;
    // Read before Initialize deals the new colour, so that listeners of colourDealt learn which
    // one the vehicle had.
    const VisitorType before = car->visitorType;
    car->Initialize(colours[i]);
    // Comes after Initialize so that a disguised vehicle ends up black and does not show the
    // colour just dealt.
    if (car->isUnKnowCar) car->ChangeColor(VisitorType::Black);
    colourDealt.Raise(*car, before);
  }
}

// ---------------------------------------------------------------- scene readers

void RegisterFleetReaders(ComponentRegistry& registry) {
  // "vehicleGroups": group paths in index order (absent: every group in scene
  // order); "busTemplate", "vanTemplate", "carTemplate",
  // "undergroundParkingTemplate": template names for the layout loader.
  registry.Add("VehicleGroupManager", [](GameObject& object, const nlohmann::json& data, SceneContext& context) {
    auto* manager = object.AddComponent<VehicleGroupManager>();
    // If this leaves the list empty, Awake fills it with the scene's groups.
    ComponentListRef<VehicleGroup>(context, data, "vehicleGroups", &manager->vehicleGroups);
    TemplateRef(context, data, "busTemplate", &manager->busTemplate);
    TemplateRef(context, data, "vanTemplate", &manager->vanTemplate);
    TemplateRef(context, data, "carTemplate", &manager->carTemplate);
    TemplateRef(context, data, "undergroundParkingTemplate", &manager->undergroundParkingTemplate);
  });
  // A group's colour and vehicle lists are filled at level setup.
  registry.Add("VehicleGroup", [](GameObject& object, const nlohmann::json&, SceneContext&) {
    object.AddComponent<VehicleGroup>();
  });
}

}  // namespace curb
