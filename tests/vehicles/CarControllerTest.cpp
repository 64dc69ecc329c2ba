/*
 * Plays single vehicles in a small world, frame by frame, from the tap through driving, parking
 * and boarding to leaving or being removed. The fixture builds a road, slots, a navigation mesh
 * and a car template; `LotCar` takes cars from the pool and registers them with the group and the
 * fleet. Tests tap a car, run until a state, sound or log line shows the moment they want, then
 * compare the car with the slots, lists and pool that share it. A last test covers the material
 * table the cars take their colours from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "run/GuideManager.h"
#include "level/VehicleGroup.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/NavMeshSurface.h"
#include "platform/physics/Collider.h"
#include "presentation/MaterialManager.h"
#include "rewards/ChooseRewardManager.h"
#include "tests/run/LevelFixture.h"
#include "vehicles/UndergroundParking.h"

namespace curb {
namespace {

using playtest::kFrame;
using playtest::LevelFixture;

bool Contains(const std::vector<CarController*>& list, const CarController* car) {
  return std::find(list.begin(), list.end(), car) != list.end();
}

// A quaternion and its negative describe the same rotation, hence the absolute value. A dot
// product of 0.9999 allows about 1.6 degrees of difference.
bool SameRotation(const Quaternion& a, const Quaternion& b) { return std::abs(glm::dot(a, b)) > 0.9999f; }

// The level fixture's slots (Free1 at (3, 0, 0)) plus a lot north of them:
// a road strip tagged "Road" along z 6..8 between the lot and the slots, a
// side road along x 5.5..6.5 beside the lot, one navigation mesh under
// everything, one vehicle group, and a car template with seats, front,
// markers and a body. Cars face -z, towards the road.
class CarControllerTest : public ::testing::Test, public LevelFixture {
 protected:
  // Yaw in degrees. A half turn points a car's forward axis from +z to -z, and the road lies at
  // lower z than the lot.
  static constexpr float kFacingRoad = 180;

  CarControllerTest() {
    world.BeginConstruction();
    Road("Road", {10, 0.5f, 7}, {40, 1, 2});
    Road("SideRoad", {6, 0.5f, 16}, {1, 1, 12});
    auto* mesh = world.CreateObject("NavMesh")->AddComponent<NavMeshSurface>();
    // 40 by 30 units around (10, 9) cover x -10 to 30 and z -6 to 24, which takes in the slots at
    // z 0, the exit at (20, 0, 3) and cars standing at z 16.1.
    mesh->quads.push_back({Vector3(10, 0, 9), Vector2(40, 30), 0});
    GameObject* managers = world.CreateObject("VehicleManagers");
    materials = managers->AddComponent<MaterialManager>();
    guide = managers->AddComponent<GuideManager>();
    rewards = managers->AddComponent<ChooseRewardManager>();
    group = world.CreateObject("Group0")->AddComponent<VehicleGroup>();
    // The point a full car drives to before it goes back to the pool.
    destory = &world.CreateObject("Exit")->transform();
    destory->SetPosition({20, 0, 3});
    world.EndConstruction();
    points->destoryPoint = destory;
    fleet = world.FindObjectOfType<VehicleGroupManager>();

    world.templates().Add({"HitFx", [](GameObject&) {}});
    world.templates().Add({"DestroySmoke", [](GameObject&) {}});
    // Also used as a marker: a car that still wears this material has not been given a colour.
    bodyMaterial = std::make_shared<Material>("Body");
    carTemplate = world.templates().Add({"TestCar", [this](GameObject& root) {
      World& scene = root.world();
      root.tag = "Car";
      auto* box = root.AddComponent<BoxCollider>();
      // The box reaches 1 unit in front of and behind the centre. The distances in the tests rest
      // on this: a car at z 13 ends at z 14.
      box->SetSize({1, 1, 2});
      box->SetCenter({0, 0.5f, 0});
      auto* agent = root.AddComponent<NavAgent>();
      agent->speed = 8;
      agent->acceleration = 40;
      auto* car = root.AddComponent<CarController>();
      // Four seats, so a car is full with four passengers.
      for (int i = 0; i < 4; ++i) {
        GameObject* seat = scene.CreateObject("SeatPoint", &root.transform());
        seat->transform().SetLocalPosition({0, 1, 0.4f * static_cast<float>(i)});
        car->seats.push_back(&seat->transform());
      }
      car->headstock = &scene.CreateObject("Headstock", &root.transform())->transform();
      // On the front face of the box, so the place of a hit effect can be compared with the
      // contact point.
      car->headstock->SetLocalPosition({0, 0.5f, 1});
      // The markers start in different states, so a test can see both those a drive switches on
      // and those it switches off.
      auto marker = [&](const char* name, bool active) {
        GameObject* object = scene.CreateObject(name, &root.transform());
        object->SetActive(active);
        return object;
      };
      car->arrow = marker("Arrow", true);
      car->helicopterTag = marker("HelicopterTag", false);
      car->unKnowCarTag = marker("UnKnowCarTag", false);
      car->hand = marker("Hand", true);
      car->smoke = marker("Smoke", false);
      car->seat = marker("Seats", false);
      car->carRender = marker("Body", true)->AddComponent<MeshRenderer>();
      car->carRender->SetMaterial(bodyMaterial);
      car->hitFx = scene.templates().Find("HitFx");
      car->destroySmoke = scene.templates().Find("DestroySmoke");
      car->moveSpeed = 10;
    }});
  }

  // The "Road" tag, not the name, is what the main road and the side road have in common.
  void Road(const char* name, Vector3 center, Vector3 size) {
    GameObject* road = world.CreateObject(name);
    road->tag = "Road";
    road->transform().SetPosition(center);
    road->AddComponent<BoxCollider>()->SetSize(size);
  }

  // A red car of the lot's group standing at `position`, as fleet setup leaves it.
  CarController* LotCar(Vector3 position, float yaw = kFacingRoad) {
    GameObject* object = PoolMgr::Of(world).Get(*carTemplate, position, Euler(0, yaw, 0));
    // The flag keeps the world pose, so the car stays at `position` whatever the group's own
    // transform is.
    object->transform().SetParent(&group->transform(), true);
    auto* car = object->GetComponent<CarController>();
    // The kind comes before `Initialize`, because the material for a colour is chosen by kind.
    car->carType = CarType::Car;
    group->Cars.push_back(car);
    car->currentVehicleGroup = group;
    // The group and the fleet are separate lists. Leaving the lot takes a car out of the first but
    // not the second, and tests check both.
    fleet->totalVehicles.push_back(car);
    car->Initialize(VisitorType::Red);
    return car;
  }

  int Played(const std::string& clip) const {
    return static_cast<int>(std::count(audio->playedClips().begin(), audio->playedClips().end(), clip));
  }
  bool Popped(const std::string& message) const {
    const auto& shown = popups->shownMessages();
    return std::find(shown.begin(), shown.end(), message) != shown.end();
  }
  // Falls back to 0 when the material does not carry the property.
  float Discard(const CarController* car) const { return car->carRender->material()->GetFloat("_DiscardFactor", 0); }

  SpotParking* SlotAt(Slot slot) const { return slots->spotParkings[slot]; }

  MaterialManager* materials = nullptr;
  GuideManager* guide = nullptr;
  ChooseRewardManager* rewards = nullptr;
  VehicleGroup* group = nullptr;
  VehicleGroupManager* fleet = nullptr;
  Transform* destory = nullptr;
  std::shared_ptr<Material> bodyMaterial;
  const Template* carTemplate = nullptr;
};

TEST_F(CarControllerTest, AClearWayLeadsOutOfTheLotToTheReservedSlot) {
  CarController* car = LotCar({3, 0, 12.1f});
  // Linked in both directions, to show that the garage is released when the car has parked and not
  // already when it leaves the lot.
  auto* garage = world.CreateObject("Garage")->AddComponent<UndergroundParking>();
  garage->currentCar = car;
  car->currentUndergroundParking = garage;
  // With the reward refresh running, the car's arrival has to be reported to the reward manager;
  // the last two checks look for that.
  rewards->isExecuteVisitorRefreshRewarding = true;

  car->OnPointerDown();
  EXPECT_EQ(car->carState(), CarState::Moving);
  EXPECT_TRUE(car->smoke->activeSelf());
  EXPECT_FALSE(car->hand->activeSelf());
  EXPECT_EQ(SlotAt(Free1)->currentCar, car) << "the slot is reserved at the tap";

  // The log line marks the moment when the drive out of the lot ends and the way to the slot
  // begins, which no car state shows, since the state is `Moving` in both parts.
  ASSERT_TRUE(RunUntil([&] { return log.Contains("前往停车点"); }, 1.0f));
  // The road's near edge is at z 8 and a centre counts as beside the road within 1.2 units, so 8 +
  // 1.2 = 9.2 is the first place where the car may stop.
  EXPECT_LE(car->transform().position().z, 9.2f + 1e-3f) << "stops only with the road within reach";
  EXPECT_EQ(car->currentVehicleGroup, nullptr);
  EXPECT_FALSE(Contains(group->Cars, car));
  EXPECT_TRUE(Contains(fleet->totalVehicles, car));
  EXPECT_FALSE(car->arrow->activeSelf());
  EXPECT_FLOAT_EQ(Discard(car), -0.6f);
  EXPECT_TRUE(car->seat->activeSelf());
  EXPECT_EQ(garage->currentCar, car) << "the garage waits until the car is parked";

  ASSERT_TRUE(RunUntil([&] { return car->carState() == CarState::PickVisitor; }, 10.0f));
  EXPECT_TRUE(log.Contains("到达目标停车位"));
  // The car parks by steering, so its position gets a tolerance of half a unit, while its facing
  // must match the slot's.
  EXPECT_LT(glm::distance(car->transform().position(), SlotAt(Free1)->transform().position()), 0.5f);
  EXPECT_TRUE(SameRotation(car->transform().rotation(), Euler(CarController::SlotFacing())));
  EXPECT_EQ(SlotAt(Free1)->currentCar, car);
  EXPECT_FALSE(SlotAt(Free1)->parkingAvailable());
  EXPECT_EQ(car->currentSpotParking, SlotAt(Free1));
  EXPECT_FALSE(car->agent->enabled());
  EXPECT_FALSE(car->smoke->activeSelf());
  EXPECT_EQ(Played(audio->carMoveToBusStopClip), 1);
  EXPECT_EQ(Played(audio->hitCarClip), 0);
  EXPECT_EQ(garage->currentCar, nullptr);
  EXPECT_EQ(car->currentUndergroundParking, nullptr);
  EXPECT_TRUE(rewards->isNewCarArrive);
  EXPECT_EQ(rewards->currentArriveCar, car);
}

TEST_F(CarControllerTest, ABlockedCarBouncesBackFreesItsSlotAndShakesTheCarItHit) {
  // The car's front is at z 15.1 and the blocker's back at z 14, so the drive ends after 1.1
  // units, well within the one second allowed.
  CarController* car = LotCar({3, 0, 16.1f});
  CarController* blocker = LotCar({3, 0, 13});
  const Vector3 start = car->transform().position();

  car->OnPointerDown();
  ASSERT_TRUE(RunUntil([&] { return Played(audio->hitCarClip) == 1; }, 1.0f));
  GameObject* effect = world.Find("HitFx(Clone)");
  ASSERT_NE(effect, nullptr);
  // Stopped with its front against the blocker's back (z 14), not inside it.
  EXPECT_LT(glm::distance(effect->transform().position(), Vector3(3, 0.5f, 14.0f)), 1e-3f);
  // The reservation made at the tap is undone at the hit, not at the end of the bounce, so another
  // car can take the slot meanwhile.
  EXPECT_EQ(car->currentSpotParking, nullptr);
  EXPECT_EQ(SlotAt(Free1)->currentCar, nullptr);
  EXPECT_TRUE(SlotAt(Free1)->parkingAvailable());
  EXPECT_EQ(car->currentVehicleGroup, group) << "a blocked car stays in its group";
  ASSERT_TRUE(car->hitCarTween);

  float widestSwing = 0;  // degrees the blocker's roof tilts
  for (int i = 0; i < 9; ++i) {
    world.Tick(kFrame);
    const Quaternion turn = blocker->transform().rotation();
    // The tilt is the angle between the turned up axis and the real one. Rounding can push the dot
    // product slightly past 1, where `acos` gives NaN, so it is clamped.
    const float tilt = glm::degrees(std::acos(std::clamp(glm::dot(turn * Vector3(0, 1, 0), Vector3(0, 1, 0)), -1.0f, 1.0f)));
    widestSwing = std::max(widestSwing, tilt);
    // A swing about the car's own z axis leaves its forward direction at -z; a turn about x or y
    // would move it.
    EXPECT_LT(glm::distance(turn * Vector3(0, 0, 1), Vector3(0, 0, -1)), 1e-3f) << "only about its own z axis";
  }
  EXPECT_GT(widestSwing, 0.5f);
  EXPECT_LT(widestSwing, 7.5f) << "5 degrees, give or take the elastic overshoot";
  EXPECT_EQ(car->carState(), CarState::Moving) << "still bouncing";
  // Nine frames were played above, so the bounce and the shake must both be over after 14 frames.
  world.RunFrames(5, kFrame);
  EXPECT_EQ(car->carState(), CarState::Idle);
  EXPECT_TRUE(Approximately(car->transform().position(), start));
  EXPECT_TRUE(SameRotation(blocker->transform().rotation(), Euler(0, kFacingRoad, 0)));
  EXPECT_EQ(PoolMgr::Of(world).WaitingCount("HitFx"), 1) << "the effect goes back when the shake ends";

  car->OnPointerDown();
  EXPECT_EQ(car->carState(), CarState::Moving) << "tappable again once back";
}

TEST_F(CarControllerTest, AnEffectOfAHitOnSomethingElseGoesBackWithTheBounce) {
  CarController* car = LotCar({3, 0, 16.1f});
  // The wall has no car component, so nothing is shaken. The effect then cannot wait for the end
  // of a shake and has to return to the pool when the bounce ends.
  GameObject* wall = world.CreateObject("Wall");
  wall->transform().SetPosition({3, 0.5f, 13});
  wall->AddComponent<BoxCollider>()->SetSize({4, 1, 1});

  car->OnPointerDown();
  ASSERT_TRUE(RunUntil([&] { return Played(audio->hitCarClip) == 1; }, 1.0f));
  EXPECT_FALSE(car->hitCarTween);
  EXPECT_EQ(PoolMgr::Of(world).WaitingCount("HitFx"), 0);
  ASSERT_TRUE(RunUntil([&] { return car->carState() == CarState::Idle; }, 0.5f));
  EXPECT_EQ(PoolMgr::Of(world).WaitingCount("HitFx"), 1);
}

TEST_F(CarControllerTest, ACarAlreadyBesideTheRoadLeavesEvenWhenItsRayMeetsAnotherCar) {
  // The side road runs 1 unit beside this car; the car ahead is what the ray meets.
  CarController* car = LotCar({4.5f, 0, 16.1f});
  CarController* ahead = LotCar({4.5f, 0, 13});

  car->OnPointerDown();
  // Also stops when the car leaves the `Moving` state, so a bounce fails at the next check at once
  // instead of using up the time limit.
  ASSERT_TRUE(RunUntil([&] { return car->carState() != CarState::Moving || log.Contains("前往停车点"); }, 1.0f));
  EXPECT_TRUE(log.Contains("前往停车点"));
  // Contact with the car ahead puts the centre near 14 + 1 = 15, whereas a stop for the road in
  // front would be at 9.2 or below.
  EXPECT_GT(car->transform().position().z, 14.0f) << "it stopped at the car ahead, not at a road in front";
  EXPECT_EQ(Played(audio->hitCarClip), 0);
  EXPECT_EQ(car->currentSpotParking, SlotAt(Free1));
  EXPECT_EQ(car->currentVehicleGroup, nullptr);
  EXPECT_TRUE(SameRotation(ahead->transform().rotation(), Euler(0, kFacingRoad, 0))) << "no shake";
  EXPECT_TRUE(RunUntil([&] { return car->carState() == CarState::PickVisitor; }, 10.0f));
}

TEST_F(CarControllerTest, ATapWithEverySlotTakenShowsThePopupAndReservesNothing) {
  // The parked cars fill the four slots, so the tap finds nothing to reserve.
  for (LevelFixture::Slot slot : {Free1, Free2, Free3, Free4}) Park(slot, VisitorType::Blue);
  CarController* car = LotCar({3, 0, 12.1f});
  const Vector3 start = car->transform().position();

  car->OnPointerDown();
  Advance(0.2f);
  EXPECT_TRUE(Popped("空余车位不足"));
  EXPECT_EQ(car->carState(), CarState::Idle);
  EXPECT_EQ(car->currentSpotParking, nullptr);
  EXPECT_TRUE(Approximately(car->transform().position(), start));
  // A refused tap must not leave a half-made reservation on any slot.
  for (SpotParking* slot : slots->spotParkings) EXPECT_NE(slot->currentCar, car);
  EXPECT_EQ(car->currentVehicleGroup, group);
}

// Each case sets the tutorial, the panel hold and the pointed car, then taps the same kind of car.
// While guiding, only the pointed car moves and is marked as clicked; without a tutorial the
// pointed car does not matter; an open panel refuses even the pointed car.
TEST_F(CarControllerTest, TheTutorialLetsOnlyThePointedCarGo) {
  struct Case {
    const char* name;
    bool guiding;
    bool canClick;
    bool pointedAtThisCar;
    bool moves;
    bool clicked;
  };
  const Case cases[] = {
      {"another car is pointed at", true, true, false, false, false},
      {"this car is pointed at", true, true, true, true, true},
      {"no tutorial", false, true, false, true, false},
      {"taps refused while a panel is open", true, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CarController* car = LotCar({3, 0, 12.1f});
    CarController* other = LotCar({9, 0, 12.1f});
    // Set by hand because the car may come from the pool, where an earlier case has put it back.
    car->isClicked = false;
    car->hand->SetActive(true);  // the guide shows it
    guide->isGuideing = c.guiding;
    guide->currentCar = c.pointedAtThisCar ? car : other;
    if (c.canClick)
      game->Release(RunHold::Panel, game);
    else
      game->Hold(RunHold::Panel, game);

    car->OnPointerDown();
    EXPECT_EQ(car->carState() == CarState::Moving, c.moves);
    EXPECT_EQ(car->isClicked, c.clicked);
    // The hand disappears exactly when the tap is accepted, so a refused tap leaves the hint in
    // view.
    EXPECT_EQ(car->hand->activeSelf(), !c.moves);

    // Puts the lot back for the next case. The slot is given up while the car still knows it;
    // otherwise each accepted tap would leave one slot fewer. The cars also leave the group, so
    // they do not stand in the way of the next ones.
    for (CarController* used : {car, other}) {
      if (used->currentSpotParking) used->currentSpotParking->ExitVehicle(*used);
      group->Cars.erase(std::remove(group->Cars.begin(), group->Cars.end(), used), group->Cars.end());
      used->Init();
    }
  }
}

TEST_F(CarControllerTest, TheVipChoiceTakesOnlyACarStillStandingInTheLot) {
  CarController* chosen = LotCar({3, 0, 12.1f});
  chosen->SetUnKnowCar(true);
  CarController* parked = Park(Free2, VisitorType::Blue);  // left its group long ago
  game->Hold(RunHold::Banner, game);                                 // the open VIP prompt refuses normal taps
  slots->isChoosingCar = true;

  // A parked car no longer belongs to a group, which is what rules it out. The tap must neither
  // end the choice nor lock the car nor queue a lift.
  parked->OnPointerDown();
  EXPECT_TRUE(slots->isChoosingCar) << "ignored: choosing goes on";
  EXPECT_TRUE(parked->carCanClick);
  EXPECT_TRUE(helicopters->carQueue.empty());

  // The tap gets through although the banner hold refuses normal ones: while choosing, it means
  // "lift this car", not "drive".
  chosen->OnPointerDown();
  EXPECT_FALSE(slots->isChoosingCar);
  EXPECT_FALSE(chosen->carCanClick);
  EXPECT_EQ(chosen->carState(), CarState::Moving);
  EXPECT_TRUE(chosen->helicopterTag->activeSelf());
  EXPECT_FALSE(chosen->unKnowCarTag->activeSelf());
  EXPECT_FALSE(chosen->arrow->activeSelf());
  EXPECT_TRUE(chosen->isUnKnowCar) << "the colour stays hidden until the lift";
  EXPECT_EQ(chosen->currentVehicleGroup, nullptr);
  EXPECT_FALSE(Contains(group->Cars, chosen));
  EXPECT_TRUE(helicopters->isProcessing) << "the idle queue launches at once";
  // The car leaves by air, so it must not take a slot.
  EXPECT_EQ(chosen->currentSpotParking, nullptr);
}

TEST_F(CarControllerTest, AFullCarWaitsForItsLastPassengerThenLeavesAndComesBackEmpty) {
  CarController* car = LotCar({3, 0, 0});
  // Puts the car straight into the boarding stage at Free1, without driving there: out of the
  // group's transform, into the slot, then into the state that takes passengers.
  car->transform().SetParent(nullptr, true);
  SlotAt(Free1)->Park(*car);
  car->MoveTo(CarPlace::AtSlot, SlotAt(Free1));
  car->SetCarState(CarState::PickVisitor);
  std::vector<VisitorController*> riders;
  for (int i = 0; i < 4; ++i) {
    auto* rider = PoolMgr::Of(world).Get(*visitorTemplate, car->seats[i]->position())->GetComponent<VisitorController>();
    rider->transform().SetParent(&car->transform(), true);
    riders.push_back(rider);
    car->VisitorRiding(rider);
    // Three passengers are seated and the fourth is still on the way.
    rider->rided = i < 3;
  }
  // Full means that the seats are assigned, not that everyone sits. That is why the car is full
  // here and must still wait.
  ASSERT_TRUE(car->IsFull());

  Advance(1.0f);
  EXPECT_EQ(car->carState(), CarState::PickVisitor) << "the last passenger is not seated yet";
  EXPECT_EQ(SlotAt(Free1)->currentCar, car);
  EXPECT_EQ(Played(audio->carLeaveBusStopClip), 0);

  riders[3]->rided = true;
  ASSERT_TRUE(RunUntil([&] { return car->carState() == CarState::Moving; }, 0.2f));
  EXPECT_EQ(SlotAt(Free1)->currentCar, nullptr);
  EXPECT_TRUE(SlotAt(Free1)->parkingAvailable());
  EXPECT_EQ(car->currentSpotParking, nullptr);
  EXPECT_EQ(Played(audio->carLeaveBusStopClip), 1);

  // On arrival the car goes back to the pool, which moves it. The last position is therefore
  // recorded on every check while the car is active.
  Vector3 lastSeen = car->transform().position();
  ASSERT_TRUE(RunUntil(
      [&] {
        if (!car->gameObject().activeInHierarchy()) return true;
        lastSeen = car->transform().position();
        return false;
      },
      10.0f));
  EXPECT_LT(glm::distance(lastSeen, destory->position()), 0.5f);
  EXPECT_TRUE(car->visitors.empty());
  // The passengers return with the car and lose their seated flag, so a reused one does not start
  // out as already riding.
  for (VisitorController* rider : riders) {
    EXPECT_FALSE(rider->gameObject().activeInHierarchy());
    EXPECT_FALSE(rider->rided);
  }
  EXPECT_EQ(PoolMgr::Of(world).WaitingCount("TestCar"), 1);
}

// Brings the car as far from its initial state as the test can: disguised, tagged for the lift,
// scaled, with its body opened and a bounce and a shake under way. `Init` then has to undo the
// lot.
TEST_F(CarControllerTest, InitGivesBackAPooledCarAsNewEvenMidBounce) {
  CarController* car = LotCar({3, 0, 16.1f});
  LotCar({3, 0, 13});
  car->SetUnKnowCar(true);
  car->helicopterTag->SetActive(true);
  car->transform().SetLocalScale(Vector3(1));
  car->OnPointerDown();
  ASSERT_TRUE(RunUntil([&] { return Played(audio->hitCarClip) == 1; }, 1.0f));
  car->SetDiscardFactor(-1);

  car->Init();
  // Time passes before the checks, so a tween that survived `Init` would show by moving or
  // changing the pooled car.
  Advance(0.5f);
  EXPECT_FALSE(car->gameObject().activeInHierarchy());
  EXPECT_EQ(car->transform().parent(), &PoolMgr::Of(world).pool()->transform());
  EXPECT_TRUE(Approximately(car->transform().localScale(), Vector3(0.8f)));
  EXPECT_TRUE(Approximately(car->transform().localPosition(), Vector3(0)));
  EXPECT_EQ(car->carState(), CarState::Idle);
  EXPECT_FLOAT_EQ(Discard(car), CarController::kClosedBody);
  EXPECT_FALSE(car->seat->activeSelf());
  EXPECT_TRUE(car->arrow->activeSelf());
  EXPECT_FALSE(car->helicopterTag->activeSelf());
  EXPECT_FALSE(car->unKnowCarTag->activeSelf());
  EXPECT_FALSE(car->smoke->activeSelf());
  EXPECT_FALSE(car->isUnKnowCar);
  EXPECT_TRUE(car->carCanClick);
  EXPECT_EQ(car->currentVehicleGroup, nullptr);
  EXPECT_EQ(car->currentSpotParking, nullptr);
  EXPECT_FALSE(car->agent->enabled());
  EXPECT_FALSE(car->hitCarTween);
  EXPECT_EQ(PoolMgr::Of(world).WaitingCount("HitFx"), 1) << "the effect of the cut shake went back";
}

// The disguise hides the colour only: the way it faces stays readable.
TEST_F(CarControllerTest, ADisguisedCarIsBlackWithItsArrowUntilItReachesTheRoad) {
  CarController* car = LotCar({3, 0, 12.1f});
  CarController* black = LotCar({9, 0, 12.1f});
  // A car that really is black, as the comparison for the disguised red one.
  black->Initialize(VisitorType::Black);
  car->SetUnKnowCar(true);
  EXPECT_EQ(car->carRender->sharedMaterial(), materials->GetMaterial("CarBlack"));
  EXPECT_EQ(car->carRender->sharedMaterial(), black->carRender->sharedMaterial()) << "only the tag tells them apart";
  EXPECT_TRUE(car->arrow->activeSelf());
  EXPECT_TRUE(car->unKnowCarTag->activeSelf());

  car->OnPointerDown();
  ASSERT_TRUE(RunUntil([&] { return log.Contains("前往停车点"); }, 1.0f));
  // On reaching the road the car shows its true colour. Name and colour are compared here, not the
  // identity of the material object.
  EXPECT_EQ(car->carRender->material()->name, "CarRed");
  EXPECT_TRUE(car->carRender->material()->color == materials->GetMaterial("CarRed")->color);
  EXPECT_FALSE(car->isUnKnowCar);
  EXPECT_FALSE(car->unKnowCarTag->activeSelf());
  EXPECT_FALSE(car->arrow->activeSelf()) << "no arrow while it drives";
}

// Kind and colour together pick the material. No colour, a colour number outside the known ones
// (42) or an unknown kind (7) must leave the material as it was.
TEST_F(CarControllerTest, ChangeColorPicksTheKindsMaterialAndIgnoresNoColour) {
  struct Case {
    CarType kind;
    VisitorType colour;
    const char* material;  // null: unchanged
  };
  const Case cases[] = {
      {CarType::Car, VisitorType::Green, "CarGreen"},
      {CarType::Van, VisitorType::DarkBlue, "VanDarkBlue"},
      {CarType::Bus, VisitorType::Black, "BusBlack"},
      {CarType::Van, VisitorType::None, nullptr},
      {CarType::Bus, static_cast<VisitorType>(42), nullptr},
      {static_cast<CarType>(7), VisitorType::Red, nullptr},
  };
  CarController* car = LotCar({3, 0, 12.1f});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ToString(c.colour)));
    // Every case starts from the plain body material under a valid kind, so one case's result
    // cannot pass for the next one's.
    car->carType = CarType::Car;
    car->SetMaterial(bodyMaterial);
    car->carType = c.kind;
    car->ChangeColor(c.colour);
    const auto expected = c.material ? materials->GetMaterial(c.material) : bodyMaterial;
    EXPECT_EQ(car->carRender->sharedMaterial(), expected);
  }
}

TEST_F(CarControllerTest, TheAnimatedRemovalRunsOnRealTimeEvenWhilePaused) {
  CarController* car = LotCar({3, 0, 12.1f});
  const Vector3 where = car->transform().position();
  // Game time stands still from here on, so whatever still happens must run on real time.
  world.time().timeScale = 0;

  car->VehicleDisappearance();
  EXPECT_FALSE(car->carCanClick);
  EXPECT_EQ(car->transform().parent(), nullptr);
  // Taking the car out of its group must keep its world position; it would jump otherwise.
  EXPECT_TRUE(Approximately(car->transform().position(), where));
  car->OnPointerDown();
  EXPECT_EQ(car->carState(), CarState::Idle) << "not tappable from the first moment";

  Advance(2.0f);
  EXPECT_EQ(world.Find("DestroySmoke(Clone)"), nullptr);
  Advance(0.07f);
  GameObject* puff = world.Find("DestroySmoke(Clone)");
  ASSERT_NE(puff, nullptr);
  EXPECT_TRUE(Approximately(puff->transform().position(), where));
  Advance(0.28f);
  EXPECT_NEAR(car->transform().localScale().x, 1.0f, 0.05f);
  Advance(0.25f);
  EXPECT_FALSE(car->gameObject().activeInHierarchy());
  // The growing is undone before the car is used again, so a reused car does not start oversized.
  EXPECT_TRUE(Approximately(car->transform().localScale(), Vector3(0.8f)));
  EXPECT_FALSE(Contains(fleet->totalVehicles, car));
  EXPECT_TRUE(puff->activeInHierarchy()) << "the smoke outlives the car a moment";
  Advance(0.3f);
  EXPECT_FALSE(puff->activeInHierarchy());
  EXPECT_EQ(PoolMgr::Of(world).WaitingCount("DestroySmoke"), 1);
}

TEST_F(CarControllerTest, TheInstantRemovalLeavesTheFleetAtOnce) {
  CarController* car = LotCar({3, 0, 12.1f});
  // Unlike the animated removal, no time passes between this call and the checks: pooling and
  // leaving the fleet happen within it.
  car->VehicleDestroy();
  EXPECT_FALSE(car->gameObject().activeInHierarchy());
  EXPECT_FALSE(Contains(fleet->totalVehicles, car));
  EXPECT_TRUE(log.Contains("删减"));
}

}  // namespace
}  // namespace curb

namespace curb {
namespace {

// Looks up each kind with each colour, nine per kind, so 36 names, then checks names that do not
// exist. A refused name gives null, which callers can test for.
TEST(MaterialManagerTest, EveryKindHasNineColoursAndAnUnknownNameIsRefused) {
  LogCapture log;
  World world;
  auto* materials = world.CreateObject("Materials")->AddComponent<MaterialManager>();
  auto* copy = world.CreateObject("Copy")->AddComponent<MaterialManager>();
  // The first manager made stays the shared instance, even though a second one was added
  // afterwards.
  EXPECT_EQ(MaterialManager::instance, materials) << "a later copy removes itself";
  EXPECT_NE(copy, MaterialManager::instance);

  for (const char* kind : {"Man", "Bus", "Van", "Car"}) {
    for (int i = 0; i < kColourCount; ++i) {
      // The name is built from kind and colour, as in "CarRed", and must match the material's own
      // name.
      const std::string name = MaterialManager::MaterialName(kind, static_cast<VisitorType>(i));
      auto material = materials->GetMaterial(name);
      ASSERT_NE(material, nullptr) << name;
      EXPECT_EQ(material->name, name);
    }
  }
  EXPECT_FALSE(materials->GetMaterial("CarRed")->color == materials->GetMaterial("CarBlue")->color);
  // Colour depends on the colour name alone: a pink van and a pink bus match, though their
  // materials are looked up separately.
  EXPECT_TRUE(materials->GetMaterial("VanPink")->color == materials->GetMaterial("BusPink")->color);
  EXPECT_EQ(materials->GetMaterial("CarNone"), nullptr);
  EXPECT_EQ(materials->GetMaterial("TruckRed"), nullptr);
  // A wrong name must also leave a warning that contains it, so it can be found in the log.
  EXPECT_TRUE(log.Contains("TruckRed", LogLevel::Warning));
}

}  // namespace
}  // namespace curb
