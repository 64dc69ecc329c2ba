/*
 * Checks that a garage lets its queued vehicles out one at a time, and that it can be stopped,
 * pooled or destroyed in the middle of a drive. MakeGarage takes a garage from the pool and queues
 * vehicles in it, and Initialize starts the first drive from the start anchor to the end anchor.
 * When a drive ends the vehicle becomes tappable, leaves the count and is held as the current one.
 * Nothing more moves until Arrive clears it and calls CarOut, so the tests step the queue by hand.
 * The last case puts a conveyor belt through the same counter, panel and pool checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/PoolMgr.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/render/Renderers.h"
#include "platform/scene/World.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/PlatformComponents.h"
#include "vehicles/CarController.h"
#include "vehicles/ConveyorBelt.h"
#include "vehicles/UndergroundParking.h"
#include "vehicles/UndergroundParkingManager.h"
#include "vehicles/VehicleReaders.h"

namespace curb {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
const Vector3 kLayoutSpot(-20, 0, -20);  // where queued vehicles wait

// Heading in (-180, 180].
float Heading(const Quaternion& rotation) {
  // fmod keeps the sign of its input, so the result lies between -360 and 360 and one correction
  // is enough: 270 becomes -90, and -270 becomes 90.
  float y = std::fmod(EulerAngles(rotation).y, 360.0f);
  if (y > 180) y -= 360;
  if (y <= -180) y += 360;
  return y;
}

// Garages come from a data template through the pool, as the level builder
// takes them, so the scene reader is exercised by every case.
class UndergroundParkingTest : public ::testing::Test {
 protected:
  // The readers are registered before the template is made, because the template builds its
  // garages through this registry.
  UndergroundParkingTest() {
    RegisterPlatformComponents(registry);
    RegisterVehicleReaders(registry);
    // The anchors lie on the garage's own z axis. For an unturned garage at (10, 0, 0) the drive
    // runs from (10, 0, 1) to (10, 0, 4); turned by 90 degrees it ends at (14, 0, 0).
    const Json description = Json::parse(R"({
      "children": [
        {"name": "Panel", "children": [{"name": "Count", "components": [{"type": "TextLabel"}]}]},
        {"name": "Start", "position": {"x": 0, "y": 0, "z": 1}},
        {"name": "End", "position": {"x": 0, "y": 0, "z": 4}}],
      "components": [{"type": "UndergroundParking", "surplusVehiclePanel": "Panel",
                      "surplusVehicleText": "Panel/Count", "startPoint": "Start", "endPoint": "End"}]})");
    garageTemplate = world.templates().Add(MakeDataTemplate(registry, "UndergroundParking", description));
    managerObject = world.CreateObject("UndergroundParkingManager");
    manager = managerObject->AddComponent<UndergroundParkingManager>();
  }

  UndergroundParking* MakeGarage(int vehicles, float turn = 0, Vector3 at = Vector3(10, 0, 0)) {
    GameObject* object = PoolMgr::Of(world).Get(*garageTemplate, at, Euler(0, turn, 0), &managerObject->transform());
    auto* garage = object->GetComponent<UndergroundParking>();
    // MoveTo puts each vehicle at the back of the garage's queue but leaves it standing at
    // kLayoutSpot. A vehicle found anywhere else has been moved by the garage.
    for (int i = 0; i < vehicles; ++i) MakeCar()->MoveTo(CarPlace::InGarage, garage);
    manager->undergroundParkings.push_back(garage);
    return garage;
  }

  CarController* MakeCar() {
    GameObject* object = world.CreateObject("Car" + std::to_string(made.size()));
    object->transform().SetPosition(kLayoutSpot);
    auto* car = object->AddComponent<CarController>();
    // Tappable from the start, so a false seen later can only come from the drive out.
    car->carCanClick = true;
    made.push_back(car);
    return car;
  }

  // Call this only after the drive has begun: a vehicle still queued is already tappable and would
  // end the wait at once. A drive takes about a second, so 1.1 s leaves a few frames to spare.
  bool DriveOutEnds(CarController* car) {
    return world.RunUntil([car] { return car->carCanClick; }, 1.1f);
  }

  // What a vehicle from a garage does when it reaches its slot.
  static void Arrive(UndergroundParking* garage) {
    // The exit is cleared before the next vehicle is called, the order that lets CarOut start a
    // new drive.
    garage->currentCar = nullptr;
    garage->CarOut();
  }

  static std::string Counter(const UndergroundParking* garage) { return garage->surplusVehicleText->text; }

  ComponentRegistry registry;  // outlives the template that reads through it
  World world;
  const Template* garageTemplate = nullptr;
  GameObject* managerObject = nullptr;
  UndergroundParkingManager* manager = nullptr;
  std::vector<CarController*> made;
};

// The description names its objects by path from the garage's root, so "Panel/Count" must lead to
// the label inside the panel. Each pointer is asserted before it is read.
TEST_F(UndergroundParkingTest, TheReaderWiresTheCounterAndTheAnchors) {
  UndergroundParking* garage = MakeGarage(0);
  ASSERT_NE(garage->surplusVehiclePanel, nullptr);
  EXPECT_EQ(garage->surplusVehiclePanel->name, "Panel");
  ASSERT_NE(garage->surplusVehicleText, nullptr);
  EXPECT_EQ(garage->surplusVehicleText->gameObject().name, "Count");
  ASSERT_NE(garage->startPoint, nullptr);
  EXPECT_EQ(garage->startPoint->gameObject().name, "Start");
  ASSERT_NE(garage->endPoint, nullptr);
  EXPECT_EQ(garage->endPoint->gameObject().name, "End");
}

TEST_F(UndergroundParkingTest, TheCounterCountsAVehicleUntilItStandsAtTheExit) {
  UndergroundParking* garage = MakeGarage(3);
  garage->Initialize();
  EXPECT_EQ(Counter(garage), "03");
  // The label during each drive and after it. The first vehicle of three shows 03 on the way and
  // 02 once it stands at the exit.
  const std::pair<const char*, const char*> steps[] = {{"03", "02"}, {"02", "01"}, {"01", "00"}};
  for (const auto& [driving, left] : steps) {
    // The driving vehicle stays at the front of the queue until it reaches the exit, which is why
    // it still counts.
    CarController* next = garage->cars.front();
    // Half a second, about the middle of the drive.
    world.RunFrames(30);
    EXPECT_EQ(Counter(garage), driving) << "still counted while driving out";
    ASSERT_TRUE(DriveOutEnds(next));
    EXPECT_TRUE(Approximately(next->transform().position(), garage->endPoint->position()));
    EXPECT_EQ(Counter(garage), left);
    EXPECT_EQ(garage->currentCar, next);
    Arrive(garage);
  }

  // The capture starts after the loop has already emptied the garage, so the message must come
  // from this further call: asking an empty garage again only logs.
  LogCapture log;
  Arrive(garage);
  EXPECT_TRUE(log.Contains("地下停车场车辆出完", LogLevel::Info));
  EXPECT_EQ(Counter(garage), "00");
}

TEST_F(UndergroundParkingTest, CountsOfTenAndMoreArePlain) {
  UndergroundParking* garage = MakeGarage(12);
  garage->Initialize();
  EXPECT_EQ(Counter(garage), "12");
  // Two digits are a minimum, not a limit: 9 gains a zero, while 123 keeps all three.
  const std::pair<size_t, const char*> cases[] = {{0, "00"}, {9, "09"}, {10, "10"}, {123, "123"}};
  for (const auto& [count, text] : cases) EXPECT_EQ(SurplusVehicleCount(count), text) << count;
}

TEST_F(UndergroundParkingTest, AVehicleIsNotTappableWhileItDrivesOut) {
  UndergroundParking* garage = MakeGarage(2);
  // Fetched before the start, since a vehicle leaves the list when its drive ends.
  CarController* first = garage->cars[0];
  garage->Initialize();
  EXPECT_FALSE(first->carCanClick);
  EXPECT_TRUE(Approximately(first->transform().position(), garage->startPoint->position()));
  EXPECT_TRUE(garage->cars[1]->carCanClick) << "the garage leaves the queued vehicles alone";

  world.RunFrames(57);  // 0.95 s
  EXPECT_FALSE(first->carCanClick);
  // Position and flag are checked together, so the vehicle can neither arrive early nor become
  // tappable on the way.
  EXPECT_FALSE(Approximately(first->transform().position(), garage->endPoint->position()));
  EXPECT_TRUE(world.RunUntil([first] { return first->carCanClick; }, 0.1f));
}

TEST_F(UndergroundParkingTest, TheNextVehicleWaitsForTheLastOneToArriveAtItsSlot) {
  UndergroundParking* garage = MakeGarage(2);
  CarController* first = garage->cars[0];
  CarController* second = garage->cars[1];
  garage->Initialize();
  ASSERT_TRUE(DriveOutEnds(first));

  // Five seconds, several times the length of a drive, so a garage that went on by itself would
  // show.
  world.RunFrames(300);  // standing untapped at the exit
  EXPECT_TRUE(Approximately(second->transform().position(), kLayoutSpot));
  EXPECT_EQ(garage->cars.front(), second);

  // Leaving the exit is not the signal either. The second vehicle stays put until the arrival is
  // reported.
  first->transform().SetPosition({30, 0, 30});  // on its way to the slot
  world.RunFrames(120);
  EXPECT_TRUE(Approximately(second->transform().position(), kLayoutSpot));
  EXPECT_TRUE(second->carCanClick);

  Arrive(garage);
  EXPECT_TRUE(Approximately(second->transform().position(), garage->startPoint->position()));
  EXPECT_FALSE(second->carCanClick);
  // The exit counts as free during a drive; the vehicle becomes the current one only on reaching
  // the end.
  EXPECT_EQ(garage->currentCar, nullptr);
  ASSERT_TRUE(DriveOutEnds(second));
  EXPECT_EQ(garage->currentCar, second);
  EXPECT_TRUE(Approximately(first->transform().position(), {30, 0, 30})) << "the first is not touched again";
}

TEST_F(UndergroundParkingTest, ATurnedGarageCancelsItsTurnOnThePanelAndTurnsItsVehicles) {
  struct Case {
    float turn, panel, vehicle;
  };
  // The panel turns by the opposite of the garage, so its world heading stays 0 and the count can
  // be read. The vehicle faces 90 degrees past the garage's turn: a garage at -45 gives a panel at
  // 45 and a vehicle at 45.
  const Case cases[] = {{0, 0, 90}, {90, -90, 180}, {-45, 45, 45}};
  for (const Case& c : cases) {
    UndergroundParking* garage = MakeGarage(1, c.turn);
    CarController* car = garage->cars[0];
    garage->Initialize();
    EXPECT_NEAR(Heading(garage->surplusVehiclePanel->transform().localRotation()), c.panel, 1e-3) << c.turn;
    EXPECT_NEAR(Heading(garage->surplusVehiclePanel->transform().rotation()), 0, 1e-3) << c.turn;
    EXPECT_NEAR(Heading(car->transform().localRotation()), c.vehicle, 1e-3) << c.turn;
    ASSERT_TRUE(DriveOutEnds(car));
    EXPECT_TRUE(Approximately(car->transform().position(), garage->endPoint->position(), 1e-3f)) << c.turn;
  }
}

TEST_F(UndergroundParkingTest, AnEmptyGarageOnlyLogs) {
  UndergroundParking* garage = MakeGarage(0);
  LogCapture log;
  garage->Initialize();
  EXPECT_TRUE(log.Contains("地下停车场车辆出完", LogLevel::Info));
  EXPECT_EQ(Counter(garage), "00");
  // No tween is left behind, as there was no vehicle to drive.
  EXPECT_EQ(garage->carOutTween, nullptr);
}

TEST_F(UndergroundParkingTest, InitStopsADriveOutAndGivesTheGarageBack) {
  UndergroundParking* garage = MakeGarage(2);
  CarController* first = garage->cars[0];
  garage->Initialize();
  world.RunFrames(30);
  // Somewhere between the anchors; the vehicle must stay exactly here after the reset.
  const Vector3 stoppedAt = first->transform().position();

  garage->Init();
  EXPECT_TRUE(garage->cars.empty());
  EXPECT_EQ(garage->currentCar, nullptr);
  EXPECT_FALSE(garage->gameObject().activeSelf());
  EXPECT_EQ(PoolMgr::Of(world).WaitingCount("UndergroundParking"), 1);

  // 1.5 s, well past the half second that the drive had left, so a surviving tween would have
  // moved the vehicle and made it tappable.
  world.RunFrames(90);
  EXPECT_TRUE(Approximately(first->transform().position(), stoppedAt));
  EXPECT_FALSE(first->carCanClick) << "no completion after the reset";
  EXPECT_EQ(garage->currentCar, nullptr);
  // The pool hands out the same garage again instead of building another.
  EXPECT_EQ(PoolMgr::Of(world).Get(*garageTemplate), &garage->gameObject());
}

TEST_F(UndergroundParkingTest, AGarageDestroyedDuringADriveOutLeavesNoCallbackBehind) {
  UndergroundParking* garage = MakeGarage(1);
  CarController* car = garage->cars[0];
  garage->Initialize();
  world.RunFrames(30);
  // Destroyed outright, without Init, so the drive must end with the garage itself. The car is a
  // separate object and can still be read afterwards.
  world.Destroy(&garage->gameObject());
  world.RunFrames(60);
  EXPECT_FALSE(car->carCanClick);
}

TEST_F(UndergroundParkingTest, AGarageWithoutAnchorsLetsItsVehicleOutWhereItStands) {
  GameObject* object = world.CreateObject("BareGarage");
  object->transform().SetPosition({5, 0, 5});
  auto* garage = object->AddComponent<UndergroundParking>();
  CarController* car = MakeCar();
  car->MoveTo(CarPlace::InGarage, garage);
  LogCapture log;
  garage->Initialize();
  EXPECT_TRUE(log.Contains("地下停车场: 缺少出车点位", LogLevel::Error));
  ASSERT_TRUE(DriveOutEnds(car));
  // The garage's own position serves for both missing anchors. The vehicle ends at (5, 0, 5), not
  // at kLayoutSpot where it was queued.
  EXPECT_TRUE(Approximately(car->transform().position(), {5, 0, 5}));
  EXPECT_TRUE(garage->cars.empty());
}

TEST_F(UndergroundParkingTest, TheManagerCollectsItsChildGaragesAndGivesThemBack) {
  UndergroundParking* a = MakeGarage(1);
  UndergroundParking* b = MakeGarage(0);
  GameObject* elsewhere = world.CreateObject("Elsewhere");
  // Not a child of the manager, so the search must pass it over.
  elsewhere->AddComponent<UndergroundParking>();
  // MakeGarage listed its garages by hand. With the list emptied, what Initialize finds is its own
  // work.
  manager->undergroundParkings.clear();

  manager->Initialize();
  // Compared as a whole, so the order of the children counts and a duplicate would fail.
  EXPECT_EQ(manager->undergroundParkings, (std::vector<UndergroundParking*>{a, b}));

  manager->Init();
  EXPECT_TRUE(manager->undergroundParkings.empty());
  EXPECT_TRUE(a->cars.empty());
  EXPECT_FALSE(a->gameObject().activeSelf());
  EXPECT_FALSE(b->gameObject().activeSelf());
  EXPECT_EQ(PoolMgr::Of(world).WaitingCount("UndergroundParking"), 2);
}

TEST(ConveyorBelt, CountsOrientsAndGoesBackToThePool) {
  World world;
  // Built in code, not from data, so this case needs no registry.
  const Template* recipe = world.templates().Add({"ConveyorBelt", [](GameObject& root) {
    auto* belt = root.AddComponent<ConveyorBelt>();
    belt->surplusVehiclePanel = root.world().CreateObject("Panel", &root.transform());
    belt->surplusVehicleText = belt->surplusVehiclePanel->AddComponent<TextLabel>();
  }});
  GameObject* object = PoolMgr::Of(world).Get(*recipe, Vector3(0), Euler(0, 90, 0));
  auto* belt = object->GetComponent<ConveyorBelt>();
  for (int i = 0; i < 11; ++i) belt->cars.push_back(world.CreateObject("Car")->AddComponent<CarController>());

  belt->Initialize();
  EXPECT_EQ(belt->surplusVehicleText->text, "11");
  // The belt stands turned by 90 degrees, and its panel cancels that as a garage's does.
  EXPECT_NEAR(Heading(belt->surplusVehiclePanel->transform().rotation()), 0, 1e-3);

  belt->Init();
  EXPECT_TRUE(belt->cars.empty());
  EXPECT_FALSE(object->activeSelf());
  EXPECT_EQ(PoolMgr::Of(world).Get(*recipe), object);
}

}  // namespace
}  // namespace curb
