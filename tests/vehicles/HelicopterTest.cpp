// The VIP airlift: launches at most one every 3.5 s, the three 2.5 s legs
// with the pick-up, the set-down and its fill, level resets at every stage,
// a vehicle gone before its helicopter arrives, and the rotor.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "economy/PropManager.h"
#include "level/VehicleGroup.h"
#include "platform/render/Material.h"
#include "tests/run/LevelFixture.h"
#include "vehicles/HelicopterController.h"
#include "vehicles/UndergroundParking.h"

namespace curb {
namespace {

using playtest::kFrame;
using playtest::LevelFixture;

// Test times are sums of this leg: pick-up at kLeg (2.5 s), set-down at 2 * kLeg (5 s), and the
// end of the trip at 3 * kLeg (7.5 s).
constexpr float kLeg = HelicopterController::kLegSeconds;

bool Near(const Vector3& a, const Vector3& b) { return Distance(a, b) < 1e-3f; }

// The level fixture with the airlift's anchors, a helicopter template with a
// rotor, a lot group with a car template (markers and a body), passengers the
// generator can make, and the props that fill a vehicle set down.
class HelicopterTest : public ::testing::Test, public LevelFixture {
 protected:
  // The anchors stand apart in x, y and z, so a vehicle or helicopter that stops at the wrong one
  // fails the position checks. `body` is made before the car template, whose builder reads it
  // through `this`.
  HelicopterTest() {
    points->helicopterSpawnPoint = Anchor("HelicopterSpawn", {-20, 10, 0});
    points->vipStallPoint = Anchor("VipStall", {0, 0, -4});
    points->helicopterDestoryPoint = Anchor("HelicopterExit", {20, 10, 0});
    helicopters->helicopter = world.templates().Add({"Helicopter", [](GameObject& root) {
      auto* controller = root.AddComponent<HelicopterController>();
      controller->wing = root.world().CreateObject("Wing", &root.transform());
    }});
    // The fixture must already hold a VisitorSpawnManager, as the result is used without a null
    // check. The prefab is what passengers for unfilled seats are made from.
    world.FindObjectOfType<VisitorSpawnManager>()->visitorPrefab = visitorTemplate;
    props = world.CreateObject("Props")->AddComponent<PropManager>();
    group = world.CreateObject("Group")->AddComponent<VehicleGroup>();
    body = std::make_shared<Material>("Body");
    carTemplate = world.templates().Add({"LotCar", [this](GameObject& root) {
      World& scene = root.world();
      auto* car = root.AddComponent<CarController>();
      // Four seats against two matching passengers in the queue leave two to be made, which the
      // set-down test relies on.
      for (int i = 0; i < 4; ++i) car->seats.push_back(&scene.CreateObject("Seat", &root.transform())->transform());
      auto marker = [&](const char* name, bool active) {
        GameObject* object = scene.CreateObject(name, &root.transform());
        object->SetActive(active);
        return object;
      };
      car->arrow = marker("Arrow", true);
      car->helicopterTag = marker("HelicopterTag", false);
      car->unKnowCarTag = marker("UnKnowCarTag", false);
      car->carRender = marker("Body", true)->AddComponent<MeshRenderer>();
      car->carRender->SetMaterial(body);
    }});
  }

  Transform* Anchor(const char* name, Vector3 position) {
    Transform* anchor = &world.CreateObject(name)->transform();
    anchor->SetPosition(position);
    return anchor;
  }

  // A red car standing in the lot's group, as fleet setup leaves it.
  CarController* LotCar(Vector3 position) {
    // Taken from the pool, so a vehicle an earlier pass gave back can come out again. The reset
    // test counts on this when it expects one waiting "LotCar" after every pass.
    GameObject* object = PoolMgr::Of(world).Get(*carTemplate, position);
    object->transform().SetParent(&group->transform(), true);
    auto* car = object->GetComponent<CarController>();
    car->visitorType = VisitorType::Red;
    // Vehicle and group point at each other, so both sides are set here. Cars grows with every
    // call, and a test that loops has to clear it.
    car->currentVehicleGroup = group;
    group->Cars.push_back(car);
    return car;
  }

  // The VIP prop's choosing mode and the player's tap on `car`.
  void Choose(CarController* car) {
    // Set before every tap, so a second Choose doesn't depend on the mode outlasting the first.
    // With an idle queue the launch happens inside OnPointerDown, and Flying(0) is valid without
    // advancing time.
    slots->isChoosingCar = true;
    car->OnPointerDown();
  }

  // Looks in the list of helicopters now out, which loses an entry when its trip ends or is reset.
  // Keep the returned pointer to check a helicopter afterwards; asking again would give null.
  HelicopterController* Flying(size_t index) const {
    return helicopters->helicopterObjs.size() > index
               ? helicopters->helicopterObjs[index]->GetComponent<HelicopterController>()
               : nullptr;
  }
  double Now() const { return world.time().time(); }
  SpotParking* VipSlot() const { return slots->spotParkings[Vip]; }
  // Being inactive is not enough: the object must also hang under the pool's own object. With no
  // pool object yet, the answer is false.
  bool InPool(const GameObject& object) const {
    const GameObject* pool = PoolMgr::Of(object.world()).pool();
    return !object.activeSelf() && pool && object.transform().IsChildOf(pool->transform());
  }
  int Played(const std::string& clip) const {
    return static_cast<int>(std::count(audio->playedClips().begin(), audio->playedClips().end(), clip));
  }

  PropManager* props = nullptr;
  VehicleGroup* group = nullptr;
  std::shared_ptr<Material> body;
  const Template* carTemplate = nullptr;
};

// The second choice comes 1 s after the first; its helicopter still waits
// for the 3.5 s interval, and the queue idles 3.5 s after the last launch.
TEST_F(HelicopterTest, TwoChoicesLaunchTwoHelicopters3_5SecondsApart) {
  CarController* first = LotCar({-3, 0, 10});
  CarController* second = LotCar({3, 0, 10});
  const double chosenAt = Now();
  Choose(first);
  ASSERT_NE(Flying(0), nullptr) << "an idle queue launches at once";
  EXPECT_EQ(Flying(0)->currentCar, first);
  EXPECT_EQ(VipSlot()->currentCar, first) << "claimed at launch";
  EXPECT_EQ(Played(audio->helicopterClip), 1);
  EXPECT_TRUE(helicopters->isProcessing);

  // The wait counts from the first launch, not from the second choice: chosen at 1 s, the second
  // vehicle has about 2.5 s left to queue.
  Advance(1.0f);
  Choose(second);
  EXPECT_EQ(helicopters->carQueue.size(), 1u);
  ASSERT_TRUE(RunUntil([&] { return helicopters->helicopterObjs.size() == 2; }, 5));
  const double secondLaunch = Now();
  // Time moves in whole frames, so the launch may be seen up to a frame late; hence a tolerance of
  // one and a half frames.
  EXPECT_NEAR(secondLaunch - chosenAt, HelicopterManager::kLaunchInterval, 1.5 * kFrame);
  EXPECT_EQ(Flying(1)->currentCar, second);
  EXPECT_TRUE(helicopters->carQueue.empty());

  ASSERT_TRUE(RunUntil([&] { return !helicopters->isProcessing; }, 5));
  EXPECT_NEAR(Now() - secondLaunch, HelicopterManager::kLaunchInterval, 1.5 * kFrame);
  // isProcessing follows the launch interval, not the flight: the second helicopter is 3.5 s into
  // a 7.5 s trip here.
  EXPECT_FALSE(helicopters->helicopterObjs.empty()) << "the last helicopter is still flying";
}

TEST_F(HelicopterTest, TheLiftRevealsTheCarSetsItDownFilledAndLetsItsGarageGoOn) {
  CarController* car = LotCar({4, 0, 12});
  car->SetUnKnowCar(true);
  auto* garage = world.CreateObject("Garage")->AddComponent<UndergroundParking>();
  CarController* next = LotCar({8, 0, 12});
  next->MoveTo(CarPlace::InGarage, garage);
  // The garage link also runs both ways. The set-down must clear both ends before `next` can come
  // out.
  garage->currentCar = car;
  car->currentUndergroundParking = garage;
  // The car is red, so the two reds board although a green stands first. Green and blue remain,
  // which gives the 2 in currentVisitors below.
  for (VisitorType colour : {VisitorType::Green, VisitorType::Red, VisitorType::Blue, VisitorType::Red}) Queue(colour);

  Choose(car);
  HelicopterController* helicopter = Flying(0);
  ASSERT_NE(helicopter, nullptr);
  Advance(kLeg - 0.1f);
  EXPECT_TRUE(car->isUnKnowCar) << "the colour shows only at the pick-up";
  EXPECT_TRUE(car->helicopterTag->activeSelf());

  // The new parent marks the pick-up. The checks below run in that same frame, while the car still
  // stands at its lot position with the helicopter 3 units above it.
  ASSERT_TRUE(RunUntil([&] { return car->transform().parent() == &helicopter->transform(); }, 1));
  EXPECT_FALSE(car->isUnKnowCar);
  EXPECT_FALSE(car->helicopterTag->activeSelf());
  // The fallback of 0 would fail this check, so the property must really have been set.
  EXPECT_FLOAT_EQ(car->carRender->material()->GetFloat("_DiscardFactor", 0), -1);
  EXPECT_TRUE(Near(car->transform().position(), Vector3(4, 0, 12)));
  EXPECT_TRUE(Near(helicopter->transform().position(), Vector3(4, 3, 12)));
  EXPECT_EQ(garage->carOutTween, nullptr) << "the garage waits for the set-down";

  ASSERT_TRUE(RunUntil([&] { return car->carState() == CarState::PickVisitor; }, kLeg + 0.1f));
  EXPECT_EQ(car->transform().parent(), nullptr);
  EXPECT_TRUE(Near(car->transform().position(), points->vipStallPoint->position() + Vector3(0, 0.1f, 0)));
  EXPECT_LT(Angle(car->transform().rotation(), Euler(CarController::SlotFacing())), 0.01f);
  EXPECT_EQ(car->currentSpotParking, VipSlot());
  EXPECT_EQ(VipSlot()->currentCar, car);
  EXPECT_TRUE(car->IsFull()) << "two from the queue, two made for it";
  EXPECT_EQ(game->currentVisitors.size(), 2u);
  // The helicopter lets go at the set-down. That is why resetting the helicopters during the third
  // leg leaves the vehicle in its slot.
  EXPECT_EQ(helicopter->currentCar, nullptr);
  EXPECT_EQ(car->currentUndergroundParking, nullptr);
  EXPECT_EQ(garage->currentCar, nullptr);
  EXPECT_NE(garage->carOutTween, nullptr) << "the next vehicle drives out";
  EXPECT_FALSE(next->carCanClick);

  ASSERT_TRUE(RunUntil([&] { return !helicopter->gameObject().activeSelf(); }, kLeg + 0.1f));
  EXPECT_TRUE(Near(helicopter->transform().position(), points->helicopterDestoryPoint->position()));
  EXPECT_TRUE(InPool(helicopter->gameObject()));
  EXPECT_TRUE(helicopters->helicopterObjs.empty());
}

// A level start resets the VIP slot (and its claimed vehicle) before the
// helicopters: the vehicle must go back to the pool once, not twice.
TEST_F(HelicopterTest, AResetAtEveryStageGivesEachObjectBackToThePoolOnce) {
  struct Case {
    const char* name;
    // Seconds after the launch: 1.0 falls in the first leg, kLeg + 1.0 = 3.5 in the second, 2 *
    // kLeg + 0.1 = 5.1 in the third.
    float at;
    bool levelStart;  // else the helicopters alone
    bool carReset;
  };
  const Case cases[] = {
      {"first leg, level start", 1.0f, true, true},
      {"second leg, level start", kLeg + 1.0f, true, true},
      {"first leg, helicopters alone", 1.0f, false, true},
      {"second leg, helicopters alone", kLeg + 1.0f, false, true},
      // Just after the set-down, before the filled vehicle drives off.
      {"third leg, helicopters alone", 2 * kLeg + 0.1f, false, false},
  };
  // All passes share one world, so each must end with the queue idle, the slot free and both
  // objects pooled, or the next Choose would not launch at once.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CarController* car = LotCar({4, 0, 12});
    Choose(car);
    GameObject* helicopter = helicopters->helicopterObjs.at(0);
    Advance(c.at);
    // Cleared so that the check below sees just what the reset itself logs.
    log.Clear();
    if (c.levelStart)
      game->Init();
    else
      helicopters->Init();

    EXPECT_TRUE(InPool(*helicopter));
    EXPECT_TRUE(helicopters->helicopterObjs.empty());
    EXPECT_FALSE(helicopters->isProcessing);
    EXPECT_EQ(InPool(car->gameObject()), c.carReset);
    if (c.carReset) {
      EXPECT_EQ(VipSlot()->currentCar, nullptr);
    }
    // The text means "already in the pool", the message for an object given back twice.
    EXPECT_FALSE(log.Contains("已在池中"));
    // A whole trip's length, longer than whatever legs or launch interval were left at the reset,
    // so a surviving callback would have fired by now.
    Advance(3 * kLeg);  // nothing left to call back
    EXPECT_TRUE(InPool(*helicopter));
    EXPECT_EQ(PoolMgr::Of(world).WaitingCount("Helicopter"), 1);
    VipSlot()->Init();
    group->Cars.clear();
    // One object went out and one came back. A count of 2 would mean a double return or a second
    // instance.
    EXPECT_EQ(PoolMgr::Of(world).WaitingCount("LotCar"), 1);
  }
}

TEST_F(HelicopterTest, AVehicleGoneBeforeItsHelicopterArrivesLeavesTheVipSlotFree) {
  CarController* car = LotCar({4, 0, 12});
  Choose(car);
  HelicopterController* helicopter = Flying(0);
  // The slot was claimed at launch, so this happens while VipSlot still expects the vehicle; the
  // helicopter must find out on arrival.
  car->Init();  // taken away meanwhile
  Advance(kLeg + 0.1f);
  EXPECT_TRUE(InPool(car->gameObject()));
  EXPECT_EQ(VipSlot()->currentCar, nullptr);
  EXPECT_EQ(helicopter->currentCar, nullptr);
  // The text means "the vehicle to lift is no longer there".
  EXPECT_TRUE(log.Contains("要吊的车辆已不在", LogLevel::Warning));
  // From 2.6 s this allows until 5.2 s, well short of a full 7.5 s trip: with nothing to carry,
  // the helicopter skips the stall and flies straight to the exit.
  ASSERT_TRUE(RunUntil([&] { return !helicopter->gameObject().activeSelf(); }, kLeg + 0.1f));
  EXPECT_TRUE(game->currentVisitors.empty()) << "nobody made for a vehicle that is not there";
}

TEST_F(HelicopterTest, TheRotorTurnsEveryFrameWhileTheHelicopterIsOut) {
  Choose(LotCar({4, 0, 12}));
  HelicopterController* helicopter = Flying(0);
  const Quaternion start = helicopter->wing->transform().localRotation();
  world.RunFrames(3, kFrame);
  // The turn is reckoned per frame with the fixed step.
  const float perFrame = HelicopterController::kRotorDegrees * Time::kFixedDeltaTime;
  EXPECT_NEAR(Angle(start, helicopter->wing->transform().localRotation()), 3 * perFrame, 0.01f);
  // A turn about any other axis would tilt the wing's up away from the helicopter's.
  EXPECT_TRUE(Near(helicopter->wing->transform().up(), helicopter->transform().up())) << "about its own up axis";

  // Sends the helicopter back to the pool, where it is inactive and its rotor must stand still.
  helicopters->Init();
  const Quaternion parked = helicopter->wing->transform().localRotation();
  world.RunFrames(3, kFrame);
  EXPECT_NEAR(Angle(parked, helicopter->wing->transform().localRotation()), 0, 1e-4f);
}

}  // namespace
}  // namespace curb
