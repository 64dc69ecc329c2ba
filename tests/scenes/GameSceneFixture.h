#pragma once
// The real level scene, loaded from resources/Scenes/Game.json with every
// component reader the game registers, a store in memory and the channel in
// test mode. The first frame runs the level controller's start (level 1).
// Vehicles and passengers are taken from the pool with the scene's own
// templates and placed by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/curbside/Registration.h"
#include "core/PointManager.h"
#include "core/PoolMgr.h"
#include "run/BusStopStotManager.h"
#include "run/CameraFraming.h"
#include "run/GameManager.h"
#include "run/GuideManager.h"
#include "run/SpotParking.h"
#include "run/VisitorController.h"
#include "economy/Constant.h"
#include "screens/TipsManager.h"
#include "level/VehicleGroup.h"
#include "level/VehicleGroupManager.h"
#include "level/VisitorSpawnManager.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/scene/World.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneManager.h"
#include "platform/storage/ResourceStore.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "platform/ui/UiSystem.h"
#include "presentation/LocalizationManager.h"
#include "vehicles/CarController.h"
#include "vehicles/UndergroundParkingManager.h"

namespace curb::scenetest {

constexpr float kFrame = 1.0f / 60.0f;

class GameScene {
 public:
  enum Slot { Vip = 0, Free1, Free2, Free3, Free4, Video1, Video2 };

  GameScene() {
    RegisterAllComponents(registry);
    world.SetResources(&resources);
    world.SetStore(store.get());
    world.SetScenes(&scenes);
    loaded = scenes.LoadSceneNow("Game");
    loadErrors = ErrorsSince(0);
    Constant::Create(world, {.isTest = true});
    world.Tick(kFrame);
    game = GameManager::instance;
    if (!game) return;
    points = game->pointManager;
    slots = game->busStopStotManager;
    tips = dynamic_cast<TipsManager*>(game->tipsManager);
    ClearLevel();
    // The scenarios see the whole lot, as the camera shows an empty one.
    if (auto* framing = world.FindObjectOfType<CameraFraming>()) framing->Reframe();
    scenarioStart = log.lines().size();
  }

  // Error lines logged from line `first` on, one a line.
  std::string ErrorsSince(size_t first) const {
    std::string errors;
    for (size_t i = first; i < log.lines().size(); ++i)
      if (log.lines()[i].level == LogLevel::Error) errors += log.lines()[i].text + "\n";
    return errors;
  }
  // Errors logged by the scenario, after the level start.
  std::string Errors() const { return ErrorsSince(scenarioStart); }

  // Whatever level setup built or started, the scenarios begin on an empty
  // lot with an empty queue and no tutorial: they place everything by hand.
  void ClearLevel() {
    if (GuideManager* guide = GuideManager::instance) guide->StopGuide();
    if (game->visitorSpawnManager) game->visitorSpawnManager->Init();
    game->RecycleVisitors();

    std::vector<CarController*> cars = std::move(game->vehicleGroupManager->totalVehicles);
    game->vehicleGroupManager->totalVehicles.clear();
    for (VehicleGroup* group : world.FindObjectsOfType<VehicleGroup>()) {
      for (CarType kind : {CarType::Bus, CarType::Van, CarType::Car}) {
        std::vector<CarController*>& listed = group->VehiclesOf(kind);
        cars.insert(cars.end(), listed.begin(), listed.end());
        listed.clear();
      }
    }
    if (game->undergroundParkingManager) game->undergroundParkingManager->Init();
    std::sort(cars.begin(), cars.end());
    cars.erase(std::unique(cars.begin(), cars.end()), cars.end());
    for (CarController* car : cars)
      if (car && car->gameObject().activeSelf()) car->Init();
  }

  // Every template and manager the scenarios use is there (checked before each scenario).
  void ExpectPlayable() {
    ASSERT_TRUE(loaded);
    ASSERT_NE(game, nullptr);
    ASSERT_NE(points, nullptr);
    ASSERT_NE(slots, nullptr);
    ASSERT_EQ(slots->spotParkings.size(), 7u);
    ASSERT_NE(tips, nullptr);
    for (const char* name : {"Bus", "Van", "Car", "Visitor", "UndergroundParking"})
      ASSERT_NE(world.templates().Find(name), nullptr) << name;
  }

  const Template& Recipe(const char* name) { return *world.templates().Find(name); }

  static const char* TemplateOf(CarType kind) {
    return kind == CarType::Bus ? "Bus" : kind == CarType::Van ? "Van" : "Car";
  }

  VehicleGroup* Group(int index) {
    GameObject* anchor = world.Find("VehicleGroup" + std::to_string(index));
    return anchor ? anchor->GetComponent<VehicleGroup>() : nullptr;
  }

  // A vehicle of the scene's template for `kind` standing in the lot in group
  // `group` at `position`, heading `yaw` degrees, as the level builder leaves it.
  CarController* Place(CarType kind, VisitorType colour, Vector3 position, float yaw = 0, int group = 0) {
    VehicleGroup* owner = Group(group);
    GameObject* object = PoolMgr::Of(world).Get(Recipe(TemplateOf(kind)), position, Euler(0, yaw, 0),
                                                 owner ? &owner->transform() : nullptr);
    auto* car = object->GetComponent<CarController>();
    car->carType = kind;
    if (owner) car->MoveTo(CarPlace::InLot, owner);
    game->vehicleGroupManager->totalVehicles.push_back(car);
    car->Initialize(colour);
    return car;
  }

  // A vehicle standing at `slot`, ready to board, without the drive there.
  CarController* ParkAt(Slot slot, VisitorType colour, CarType kind = CarType::Car) {
    SpotParking* spot = SlotAt(slot);
    GameObject* object = PoolMgr::Of(world).Get(Recipe(TemplateOf(kind)), spot->transform().position(),
                                                 Euler(CarController::SlotFacing()));
    auto* car = object->GetComponent<CarController>();
    car->carType = kind;
    car->Initialize(colour);
    spot->Park(*car);
    car->MoveTo(CarPlace::AtSlot, spot);
    car->SetCarState(CarState::PickVisitor);
    return car;
  }

  bool Parked(const CarController* car) const { return car->carState() == CarState::PickVisitor; }

  // A passenger of `colour` from the scene's template, created at the spawn point and queued.
  VisitorController* Queue(VisitorType colour) {
    auto* visitor = PoolMgr::Of(world)
                        .Get(Recipe("Visitor"), points->visitorSpawnPoint->position(), Identity())
                        ->GetComponent<VisitorController>();
    visitor->Initialize(colour);
    game->AddVisitor(visitor);
    return visitor;
  }

  SpotParking* SlotAt(Slot slot) const { return slots->spotParkings[slot]; }

  Vector2 ScreenPoint(const Vector3& point) {
    const Vector3 screen = Camera::Main(world)->WorldToScreenPoint(point, world.ui().screenSize());
    return Vector2(screen.x, screen.y);
  }

  bool RunUntil(const std::function<bool()>& done, float maxSeconds) { return world.RunUntil(done, maxSeconds, kFrame); }
  void Advance(float seconds) { world.RunFrames(static_cast<int>(seconds / kFrame + 0.5f), kFrame); }

  // The stores and readers outlive the world that uses them.
  LogCapture log;
  ResourceStore resources{CURBSIDE_RESOURCES};
  std::unique_ptr<SqliteKeyValueStore> store = SqliteKeyValueStore::OpenInMemory();
  ScopedLocalization localization{&resources, "zh", store.get()};
  ComponentRegistry registry;
  World world;
  SceneManager scenes{world, resources, registry};
  bool loaded = false;
  std::string loadErrors;    // logged while the scene was built and woken
  size_t scenarioStart = 0;  // the first log line after the level start
  GameManager* game = nullptr;
  PointManager* points = nullptr;
  BusStopStotManager* slots = nullptr;
  TipsManager* tips = nullptr;
};

}  // namespace curb::scenetest
