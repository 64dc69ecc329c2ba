/*
 * Stages a level for the benchmarks by driving the real session rather than a mock. The LevelStage
 * constructor loads the scene and ticks it once, and the game pointer it keeps then guards the
 * staging calls, which do nothing without it. Stage empties the level, then fills the lot, queues
 * passengers and launches helicopters; the lot must come before the helicopters, which pick their
 * vehicles from lot_. SharedStage hands out one process-wide instance until DropSharedStage
 * destroys it.
 */
#include "bench/BenchScene.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/PointManager.h"
#include "core/PoolMgr.h"
#include "run/GameManager.h"
#include "run/GuideManager.h"
#include "run/VisitorController.h"
#include "level/VehicleGroup.h"
#include "level/VehicleGroupManager.h"
#include "level/VisitorSpawnManager.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "vehicles/CarController.h"
#include "vehicles/HelicopterManager.h"
#include "vehicles/UndergroundParkingManager.h"

#ifndef CURBSIDE_RESOURCES
#define CURBSIDE_RESOURCES "resources"
#endif

namespace curb::bench {

namespace fs = std::filesystem;

// The process id keeps parallel runs apart and the counter keeps folders of one process apart,
// even under the same name. A leftover folder at that path is deleted first, so the caller starts
// with an empty one. Filesystem errors are swallowed, here and in the destructor.
TempDir::TempDir(const std::string& name) {
  static int counter = 0;
  path = fs::temp_directory_path() /
         ("curbside-bench-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::error_code ignored;
  fs::remove_all(path, ignored);
  fs::create_directories(path, ignored);
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

LevelStage::LevelStage() {
  Log::SetConsoleLevel(LogLevel::Error);
  Options options;
  options.headless = true;
  options.data = data_.path.string();
  session_ = std::make_unique<Session>(options, CURBSIDE_RESOURCES);
  // On failure game_ stays null, so ok() reports false and error() says why.
  if (!session_->LoadScene("Game")) {
    error_ = "the level scene did not load";
    return;
  }
  session_->Tick();  // the level controller's start sets up level 1
  game_ = GameManager::instance;
  if (!game_) error_ = "the level scene has no GameManager";
}

// Members are destroyed in reverse order of declaration, so the session goes before data_ deletes
// the folder it stores into.
LevelStage::~LevelStage() = default;

void LevelStage::Clear() {
  if (!game_) return;
  if (GuideManager* guide = GuideManager::instance) {
    guide->StopAllCoroutines();
    guide->isGuideing = false;
    guide->currentCar = nullptr;
  }
  if (game_->helicopterManager) game_->helicopterManager->Init();
  if (game_->visitorSpawnManager) game_->visitorSpawnManager->Init();
  game_->RecycleVisitors();

  VehicleGroupManager& fleet = *game_->vehicleGroupManager;
  // Moved into a local list so that the loop at the end walks its own copy, whatever Init does to
  // the fleet's lists.
  std::vector<CarController*> cars = std::move(fleet.totalVehicles);
  fleet.totalVehicles.clear();
  for (VehicleGroup* group : fleet.vehicleGroups) {
    if (!group) continue;
    for (CarType kind : {CarType::Bus, CarType::Van, CarType::Car}) {
      std::vector<CarController*>& listed = group->VehiclesOf(kind);
      cars.insert(cars.end(), listed.begin(), listed.end());
      listed.clear();
    }
  }
  cars.insert(cars.end(), lot_.begin(), lot_.end());
  lot_.clear();
  if (game_->undergroundParkingManager) game_->undergroundParkingManager->Init();
  // FillLot records a vehicle in both totalVehicles and lot_, so the merged list holds duplicates.
  // Sorting puts equal pointers side by side for unique, and each vehicle is then reset at most
  // once.
  std::sort(cars.begin(), cars.end());
  cars.erase(std::unique(cars.begin(), cars.end()), cars.end());
  for (CarController* car : cars)
    if (car && car->gameObject().activeSelf()) car->Init();
}

void LevelStage::FillLot(int vehicles) {
  if (!game_ || vehicles <= 0) return;
  World& world = session_->world();
  VehicleGroupManager& fleet = *game_->vehicleGroupManager;
  const char* templates[] = {"Bus", "Van", "Car"};
  const CarType kinds[] = {CarType::Bus, CarType::Van, CarType::Car};
  // The lot spans x -13..13 and z 0..24 inside its roads; more vehicles stand closer.
  constexpr int kColumns = 12;
  // Rounds up: 30 vehicles need 3 rows, 240 need 20.
  const int rows = (vehicles + kColumns - 1) / kColumns;
  // Up to 10 rows keep the 2.1 spacing; beyond that the rows share a depth of 22. With 240
  // vehicles the step is 22 / 20 = 1.1, and the last row stands at z = 1.5 + 19 * 1.1 = 22.4.
  const float rowStep = std::min(2.1f, 22.0f / static_cast<float>(std::max(rows, 1)));
  for (int i = 0; i < vehicles; ++i) {
    const int kind = i % 3;
    const Template* recipe = world.templates().Find(templates[kind]);
    if (!recipe) return;
    // Groups are dealt out in turn; with none, -1 leaves the vehicle without a parent or a group.
    const int groupIndex = fleet.vehicleGroups.empty() ? -1 : i % static_cast<int>(fleet.vehicleGroups.size());
    VehicleGroup* group = groupIndex >= 0 ? fleet.vehicleGroups[static_cast<size_t>(groupIndex)] : nullptr;
    // Twelve columns run from x = -11.55 to 11.55, centred on zero.
    const Vector3 at(-11.55f + 2.1f * static_cast<float>(i % kColumns), 0,
                     1.5f + rowStep * static_cast<float>(i / kColumns));
    GameObject* object = PoolMgr::Of(world).Get(*recipe, at, Euler(0, 90.0f * static_cast<float>(i % 2), 0),
                                                 group ? &group->transform() : nullptr);
    auto* car = object ? object->GetComponent<CarController>() : nullptr;
    // A vehicle that cannot be made leaves a gap in the grid, so vehicles() may be lower than
    // asked.
    if (!car) continue;
    car->carType = kinds[kind];
    if (group) car->MoveTo(CarPlace::InLot, group);
    fleet.totalVehicles.push_back(car);
    car->Initialize(static_cast<VisitorType>(i % kColourCount));
    lot_.push_back(car);
  }
}

void LevelStage::QueuePassengers(int passengers) {
  if (!game_ || !game_->pointManager || !game_->pointManager->visitorSpawnPoint) return;
  const Template* recipe = session_->world().templates().Find("Visitor");
  if (!recipe) return;
  const Vector3 spawn = game_->pointManager->visitorSpawnPoint->position();
  for (int i = 0; i < passengers; ++i) {
    GameObject* object = PoolMgr::Of(session_->world()).Get(*recipe, spawn, Identity());
    auto* visitor = object ? object->GetComponent<VisitorController>() : nullptr;
    if (!visitor) continue;
    visitor->Initialize(static_cast<VisitorType>(i % kColourCount));
    game_->AddVisitor(visitor);
  }
}

void LevelStage::LaunchHelicopters(int helicopters) {
  if (!game_ || !game_->helicopterManager) return;
  // The vehicles at the far end of the lot: the longest flights.
  for (int i = 0; i < helicopters && i < vehicles(); ++i) {
    CarController* car = lot_[lot_.size() - 1 - static_cast<size_t>(i)];
    car->carCanClick = false;  // chosen for the lift, as the VIP choice leaves it
    game_->helicopterManager->HelicopterTakeCar(car);
  }
}

void LevelStage::Stage(int vehicles, int passengers, int helicopters) {
  Clear();
  FillLot(vehicles);
  QueuePassengers(passengers);
  LaunchHelicopters(helicopters);
}

int LevelStage::queued() const { return game_ ? static_cast<int>(game_->currentVisitors.size()) : 0; }

int LevelStage::helicoptersInFlight() const {
  return game_ && game_->helicopterManager ? static_cast<int>(game_->helicopterManager->helicopterObjs.size()) : 0;
}

namespace {
std::unique_ptr<LevelStage>& SharedSlot() {
  static std::unique_ptr<LevelStage> stage;
  return stage;
}
}  // namespace

LevelStage& SharedStage() {
  std::unique_ptr<LevelStage>& stage = SharedSlot();
  if (!stage) {
    // Exit handlers and static destructors run in reverse order of registration. Registering after
    // the stage is built therefore runs the drop before the destructors of statics completed
    // during that build. The static flag registers it once, even if the stage is dropped and
    // rebuilt.
    stage = std::make_unique<LevelStage>();
    // Gone before the game's own singletons, which the scene's objects still use.
    static const bool registered = std::atexit(DropSharedStage) == 0;
    (void)registered;
  }
  return *stage;
}

// Harmless when no stage exists, so it can run both from a benchmark and again at exit.
void DropSharedStage() { SharedSlot().reset(); }

}  // namespace curb::bench
