/*
 * Loads the playable scene in a simulated world and tests it at two levels: first its wiring and
 * geometry, then play driven by taps, queues, timers and restarts. A test places vehicles and
 * passengers through the fixture's helpers, steps time frame by frame, and reads the result back
 * from the shared game, slots, points, tips and log. Much of the state changes only as frames run,
 * so the tests wait with RunUntil and a time limit in seconds rather than checking straight after
 * an action. Real time and game time are told apart throughout, because a pause stops only the
 * latter. Where a later line would follow a pointer or index a list, a fatal ASSERT usually comes
 * before it, while plain EXPECTs let the test go on and report more.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "economy/PlayerPrefsManager.h"
#include "screens/EmojiManager.h"
#include "screens/GameOverManager.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Renderers.h"
#include "platform/ui/Widgets.h"
#include "screens/GameUIManager.h"
#include "tests/scenes/GameSceneFixture.h"
#include "vehicles/UndergroundParking.h"
#include "vehicles/UndergroundParkingManager.h"

namespace curb {
namespace {

using scenetest::GameScene;
using scenetest::kFrame;

class GameSceneTest : public ::testing::Test, public GameScene {
 protected:
  // GoogleTest builds a new fixture object for each test and calls this before its body, so the
  // check runs ahead of every test here.
  void SetUp() override { ExpectPlayable(); }
};

constexpr VisitorType Red = VisitorType::Red;
constexpr VisitorType Blue = VisitorType::Blue;
constexpr VisitorType Green = VisitorType::Green;

// Ground distance.
float Apart(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// ---------------------------------------------------------------- the scene itself

TEST_F(GameSceneTest, TheSceneWiresEveryManagerAndTemplateWithoutAnError) {
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loadErrors, "");
  // Fatal, because everything below reads through this pointer.
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->currentMaxVisitors, 25);
  EXPECT_EQ(game->currentLevel(), 1);
  EXPECT_NE(game->pointManager, nullptr);
  EXPECT_NE(game->busStopStotManager, nullptr);
  EXPECT_NE(game->vehicleGroupManager, nullptr);
  EXPECT_NE(game->visitorSpawnManager, nullptr);
  EXPECT_NE(game->tipsManager, nullptr);
  EXPECT_NE(game->world().FindObjectOfType<EmojiManager>(), nullptr);
  EXPECT_NE(GameUIManager::instance.get(), nullptr);
  EXPECT_NE(game->undergroundParkingManager, nullptr);
  EXPECT_NE(game->helicopterManager, nullptr);
  ASSERT_NE(GameUIManager::instance.get(), nullptr);
  // Level 1 is captioned as the preparation stage instead of by its number.
  EXPECT_EQ(GameUIManager::instance.get()->gameCurrentLevelText->text, "准备阶段");
  for (const PropButton* prop : {&GameUIManager::instance.get()->visitorRefreshPanel, &GameUIManager::instance.get()->vehicleRefreshPanel,
                                 &GameUIManager::instance.get()->vipParckingPanel}) {
    EXPECT_NE(prop->propButton, nullptr);
    EXPECT_NE(prop->propNumText, nullptr);
  }
  // Level setup builds layouts from the groups in this order, with the scene's templates.
  VehicleGroupManager* fleet = game->vehicleGroupManager;
  // Fatal on purpose: the loop below indexes entries 0 to 8.
  ASSERT_EQ(fleet->vehicleGroups.size(), 9u);
  // Compares addresses, so each field must hold the scene's own template and not an equal copy of
  // it.
  EXPECT_EQ(fleet->busTemplate, &Recipe("Bus"));
  EXPECT_EQ(fleet->vanTemplate, &Recipe("Van"));
  EXPECT_EQ(fleet->carTemplate, &Recipe("Car"));
  EXPECT_EQ(fleet->undergroundParkingTemplate, &Recipe("UndergroundParking"));
  EXPECT_EQ(game->visitorSpawnManager->visitorPrefab, &Recipe("Visitor"));
  for (int i = 0; i < 9; ++i) {
    VehicleGroup* group = Group(i);
    ASSERT_NE(group, nullptr) << i;
    EXPECT_EQ(fleet->vehicleGroups[i], group) << i;
    // Groups sit unmoved and unturned at the origin, so they add no shift or rotation to the
    // vehicles placed under them.
    EXPECT_TRUE(Approximately(group->transform().position(), Vector3(0))) << i;
    EXPECT_EQ(group->transform().rotation(), Identity()) << i;
  }

  // One row of expected values per vehicle kind. The footprint is a ground rectangle, so its y is
  // compared with the collider's z below.
  struct Kind {
    const char* name;
    CarType carType;
    size_t seats;
    Vector2 footprint;  // width, length
  };
  for (const Kind& kind : {Kind{"Bus", CarType::Bus, 10, {1.6f, 3.6f}}, Kind{"Van", CarType::Van, 6, {1.4f, 2.8f}},
                           Kind{"Car", CarType::Car, 4, {1.2f, 2.2f}}}) {
    SCOPED_TRACE(kind.name);
    // Works on a live instance, so the checks show that the template's references survive being
    // instantiated.
    GameObject* object = world.Instantiate(Recipe(kind.name));
    auto* car = object->GetComponent<CarController>();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(object->tag, "Car");
    EXPECT_EQ(car->carType, kind.carType);
    EXPECT_EQ(car->seats.size(), kind.seats);
    EXPECT_GE(car->moveSpeed, 8.0f);
    // The parts have different pointer types; const void* lets them share one table, since they
    // are only tested for null.
    struct Part {
      const char* name;
      const void* wired;
    };
    for (const Part& part : {Part{"headstock", car->headstock}, Part{"arrow", car->arrow},
                             Part{"helicopterTag", car->helicopterTag}, Part{"unKnowCarTag", car->unKnowCarTag},
                             Part{"hand", car->hand}, Part{"smoke", car->smoke}, Part{"seat", car->seat},
                             Part{"carRender", car->carRender}, Part{"hitFx", car->hitFx},
                             Part{"destroySmoke", car->destroySmoke}})
      EXPECT_NE(part.wired, nullptr) << part.name;
    auto* box = object->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->size.x, kind.footprint.x, 1e-4f);
    EXPECT_NEAR(box->size.z, kind.footprint.y, 1e-4f);
    ASSERT_NE(car->agent, nullptr);
    // Vehicles and passengers walk separate navigation surfaces; the path checks in the next tests
    // ask for them by these same names.
    EXPECT_EQ(car->agent->surface, "Vehicle");
    // The agent must start switched off: a tapped vehicle first drives straight ahead, and the
    // play tests take the agent's switching on as the sign that it has reached the road.
    EXPECT_FALSE(car->agent->enabled());
    // The hit effect shows at the front.
    EXPECT_NEAR(car->headstock->localPosition().z, kind.footprint.y / 2, 1e-4f);
  }

  // Stands at the spawn point and not at the origin, as the next test shows that place to be
  // joined to the passenger surface.
  GameObject* visitor = world.Instantiate(Recipe("Visitor"), points->visitorSpawnPoint->position(), Identity());
  ASSERT_NE(visitor->GetComponent<VisitorController>(), nullptr);
  EXPECT_NE(visitor->GetComponent<VisitorController>()->visitorRender, nullptr);
  EXPECT_NE(visitor->GetComponent<VisitorController>()->animator, nullptr);
  ASSERT_NE(visitor->GetComponent<NavAgent>(), nullptr);
  EXPECT_EQ(visitor->GetComponent<NavAgent>()->surface, "Passenger");

  auto* garage = world.Instantiate(Recipe("UndergroundParking"))->GetComponent<UndergroundParking>();
  ASSERT_NE(garage, nullptr);
  EXPECT_NE(garage->surplusVehiclePanel, nullptr);
  EXPECT_NE(garage->surplusVehicleText, nullptr);
  EXPECT_NE(garage->startPoint, nullptr);
  EXPECT_NE(garage->endPoint, nullptr);
  EXPECT_NE(garage->gameObject().GetComponent<BoxCollider>(), nullptr);

  for (const char* effect : {"HitFx", "DestroySmoke", "UnlockFx", "Helicopter"}) world.Instantiate(Recipe(effect));
  // Checked last so that it also covers what the instantiations above may have logged.
  EXPECT_EQ(Errors(), "");
}

TEST_F(GameSceneTest, TheAnchorsLineUpTwentyFiveQueuePositionsBesideTheBoardingPoint) {
  // One position for each of the 25 visitors the level allows at once. Being fatal, it also guards
  // the fixed indexes used further down.
  ASSERT_EQ(points->lineUpPositions.size(), 25u);
  for (Transform* anchor : {points->visitorSpawnPoint, points->carPoint, points->destoryPoint,
                            points->helicopterSpawnPoint, points->helicopterDestoryPoint, points->vipStallPoint})
    ASSERT_NE(anchor, nullptr);
  Navigation& navigation = world.navigation();
  Vector3 onMesh;
  std::vector<Vector3> corners;
  // A snake: neighbours stand apart but close, and every position is walkable from the spawn point.
  for (size_t i = 0; i < points->lineUpPositions.size(); ++i) {
    SCOPED_TRACE(i);
    const Vector3 position = points->lineUpPositions[i]->position();
    // The 5 cm search radius means the anchor itself must lie on the surface, not merely near it.
    EXPECT_TRUE(navigation.SamplePosition("Passenger", position, 0.05f, onMesh));
    EXPECT_TRUE(navigation.FindPath("Passenger", points->visitorSpawnPoint->position(), position, corners));
    if (i > 0) {
      // Measured between consecutive positions only, so a queue that folds back on itself may
      // still bring distant members close together.
      const float gap = Distance(position, points->lineUpPositions[i - 1]->position());
      EXPECT_GE(gap, 1.0f);
      EXPECT_LE(gap, 1.5f);
    }
  }
  EXPECT_TRUE(navigation.FindPath("Passenger", points->lineUpPositions[0]->position(), points->carPoint->position(), corners));
  // The head of the queue stands a step from where passengers board, so the first one has next to
  // no walk.
  EXPECT_LE(Distance(points->lineUpPositions[0]->position(), points->carPoint->position()), 1.5f);
  // The VIP vehicle is set down on the VIP slot; helicopters come and go in the air.
  EXPECT_TRUE(Approximately(points->vipStallPoint->position(), SlotAt(Vip)->transform().position()));
  EXPECT_GT(points->helicopterSpawnPoint->position().y, 5.0f);
  EXPECT_GT(points->helicopterDestoryPoint->position().y, 5.0f);
}

TEST_F(GameSceneTest, TheSlotsRunVipFreeFreeFreeFreeVideoVideoWithRoomForSlantedBuses) {
  // The order matters as well as the types: a vehicle takes the first available slot, and the play
  // tests count on Free1 filling before Free2.
  const SpotParkingType expected[] = {SpotParkingType::VIP,  SpotParkingType::Free,  SpotParkingType::Free,
                                      SpotParkingType::Free, SpotParkingType::Free,  SpotParkingType::Video,
                                      SpotParkingType::Video};
  ASSERT_EQ(slots->spotParkings.size(), 7u);
  std::vector<Vector3> corners;
  // The sideways direction of a parked vehicle: world right turned by the slot facing. Spacing is
  // measured along it below.
  const Vector3 busRight = Euler(CarController::SlotFacing()) * Right();
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    SpotParking* slot = slots->spotParkings[i];
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->spotParkingType, expected[i]);
    // Only free slots start out available; the VIP slot and the locked video slots both refuse a
    // vehicle.
    EXPECT_EQ(slot->parkingAvailable(), expected[i] == SpotParkingType::Free);
    EXPECT_EQ(slot->currentCar, nullptr);
    EXPECT_NE(slot->unlockFx, nullptr);
    EXPECT_NE(slot->spotSprite, nullptr);
    if (expected[i] == SpotParkingType::Video) {
      // A video slot shows its lock in place of the normal marking. Unlocking swaps the two, which
      // later tests rely on.
      ASSERT_NE(slot->spotLockSprite, nullptr);
      EXPECT_TRUE(slot->spotLockSprite->activeSelf());
      EXPECT_FALSE(slot->spotSprite->activeSelf());
      EXPECT_NE(slot->spotVideoSprite, nullptr);
    }
    // Reachable from every side of the road and on to the exit.
    const Vector3 position = slot->transform().position();
    // A vehicle can join the road on whichever side its heading leads to, so all four sides need a
    // path to each slot.
    for (const char* road : {"RoadNorth", "RoadSouth", "RoadWest", "RoadEast"})
      EXPECT_TRUE(world.navigation().FindPath("Vehicle", world.Find(road)->transform().position(), position, corners)) << road;
    EXPECT_TRUE(world.navigation().FindPath("Vehicle", position, points->destoryPoint->position(), corners));
    if (i > 0) {
      // Buses parked at -26 degrees side by side keep clear of each other.
      const Vector3 step = position - slots->spotParkings[i - 1]->transform().position();
      // A bus is 1.6 wide and 0.3 is the clearance. The slant shrinks the usable spacing: for
      // slots in a straight row along x, a step s counts only as s * cos(26°), about 0.9 s, so
      // they need to be some 2.12 apart to reach 1.9. The absolute value makes the direction of
      // the row irrelevant.
      EXPECT_GE(std::fabs(glm::dot(step, busRight)), 1.6f + 0.3f);
    }
  }
}

TEST_F(GameSceneTest, RoadRingsTheLotSoEveryCompassHeadingMeetsTheRoadFirst) {
  int rays = 0;
  // Five starting points across at x = -12, -6, 0, 6 and 12, and five deep at z = 1, 6.5, 12, 17.5
  // and 23.
  for (float x = -12.0f; x <= 12.0f; x += 6.0f) {
    for (float z = 1.0f; z <= 23.0f; z += 5.5f) {
      for (int heading = 0; heading < 360; heading += 45) {
        const Vector3 direction = Euler(0, static_cast<float>(heading), 0) * Forward();
        RaycastHit hit;
        // Cast at ground height in a lot without vehicles. It must be fatal because the hit is
        // only meaningful when the ray struck something.
        ASSERT_TRUE(world.physics().Raycast(Vector3(x, 0, z), direction, hit)) << x << "," << z << " " << heading;
        EXPECT_EQ(hit.gameObject().tag, "Road") << x << "," << z << " " << heading;
        ++rays;
      }
    }
  }
  // Guards the loops themselves: a changed bound or step that skipped starting points would
  // otherwise pass with fewer checks, or none.
  EXPECT_EQ(rays, 5 * 5 * 8);
}

TEST_F(GameSceneTest, TheCameraShowsLotRoadSlotsAndQueueTopToBottomWithTheDisplayClearOfThem) {
  Camera* camera = Camera::Main(world);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->gameObject().tag, "MainCamera");
  const Vector2 screen = world.ui().screenSize();
  // Portrait: the screen is taller than it is wide.
  EXPECT_LT(screen.x, screen.y);

  // Screen y grows downwards, so in the comparisons below a smaller value is nearer the top.
  auto screenY = [&](const Vector3& point) { return ScreenPoint(point).y; };
  const Vector3 lot = world.Find("Lot")->transform().position();
  const Vector3 road = world.Find("RoadSouth")->transform().position();
  const Vector3 slotRow = SlotAt(Free3)->transform().position();
  const Vector3 head = points->lineUpPositions.front()->position();
  EXPECT_LT(screenY(world.Find("RoadNorth")->transform().position()), screenY(lot));
  EXPECT_LT(screenY(lot), screenY(road));
  EXPECT_LT(screenY(road), screenY(slotRow));
  EXPECT_LT(screenY(slotRow), screenY(head));

  std::vector<Vector3> shown = {lot, road, points->carPoint->position()};
  // Points near the four corners of the lot, since a centre in view says nothing about the edges.
  for (float x : {-12.5f, 12.5f})
    for (float z : {0.5f, 23.5f}) shown.push_back(Vector3(x, 0, z));
  for (SpotParking* slot : slots->spotParkings) shown.push_back(slot->transform().position());
  for (Transform* position : points->lineUpPositions) shown.push_back(position->position());
  for (const Vector3& point : shown) {
    // Strictly inside the screen: a point right on the border is not good enough.
    const Vector2 at = ScreenPoint(point);
    EXPECT_GT(at.x, 0);
    EXPECT_LT(at.x, screen.x);
    EXPECT_GT(at.y, 0);
    EXPECT_LT(at.y, screen.y);
    // No widget of the display takes a tap meant for the level.
    EXPECT_EQ(world.ui().WidgetAt(at), nullptr) << at.x << "," << at.y;
  }
  // The prop buttons do take taps.
  Button* prop = GameUIManager::instance.get()->vipParckingPanel.propButton.get();
  ASSERT_NE(prop, nullptr);
  // The counterpart of the null checks above: the same query finds a widget here, so those nulls
  // do not come from a display that never answers.
  EXPECT_NE(world.ui().WidgetAt(RectTransform::ScreenRectOf(prop->gameObject()).center()), nullptr);
}

// ---------------------------------------------------------------- play on the scene

// Inside the lot, off the rim where a vehicle stops before the road.
bool DeepInLot(const Vector3& p) { return p.x > -11.5f && p.x < 11.5f && p.z > 1.5f && p.z < 22.5f; }

TEST_F(GameSceneTest, ATappedVehicleWithAClearWayTakesTheRoadToTheFirstFreeSlotAndBoardsItsColourAtTheHead) {
  CarController* red = Place(CarType::Car, Red, {0, 0, 6}, 0);
  // Kept now because the vehicle drops its own link to the group on leaving; the emptied group is
  // checked through this pointer later.
  auto* group = static_cast<VehicleGroup*>(red->currentVehicleGroup);
  VisitorController* first = Queue(Red);
  VisitorController* second = Queue(Red);
  VisitorController* blue = Queue(Blue);
  // Matches the parked car but stands behind blue, so it shows whether boarding ever skips the
  // head of the queue.
  VisitorController* redBehindBlue = Queue(Red);
  world.Tick(kFrame);

  // Through the real pointer path: the screen point over the vehicle reaches its collider.
  ASSERT_TRUE(world.ui().TapScreen(ScreenPoint(red->transform().position() + Vector3(0, 0.8f, 0))));
  world.Tick(kFrame);
  ASSERT_EQ(red->carState(), CarState::Moving);
  // The slot is reserved at the moment of the tap, long before the vehicle arrives. Otherwise a
  // second tapped vehicle could be sent to the same place.
  EXPECT_EQ(SlotAt(Free1)->currentCar, red);
  EXPECT_FALSE(SlotAt(Free1)->parkingAvailable());

  bool reachedRoad = false;
  bool cutThroughLot = false;
  ASSERT_TRUE(RunUntil(
      [&] {
        // The predicate also records what it sees while the run goes on. Both flags stay set once
        // raised, so a brief event in the middle of the drive is not lost.
        if (red->agent->enabled()) reachedRoad = true;
        // Counts only after the road was reached, as the car starts deep inside the lot at z = 6
        // and has to cross it on the way out.
        if (reachedRoad && DeepInLot(red->transform().position())) cutThroughLot = true;
        return Parked(red);
      },
      10));
  EXPECT_TRUE(reachedRoad);
  EXPECT_FALSE(cutThroughLot);
  EXPECT_LT(Apart(red->transform().position(), SlotAt(Free1)->transform().position()), 0.15f);
  // Parked vehicles stand slanted, turned by -26 degrees about the vertical axis.
  EXPECT_LT(Angle(red->transform().rotation(), Euler(0, -26, 0)), 0.5f);
  EXPECT_FALSE(red->agent->enabled());
  EXPECT_EQ(red->currentVehicleGroup, nullptr);
  // Leaving works both ways: the vehicle forgets its group, and the group no longer lists the
  // vehicle.
  EXPECT_TRUE(group->Cars.empty());

  // One boarding every 0.1 s, always the head of the queue.
  ASSERT_TRUE(RunUntil([&] { return red->visitors.size() == 1; }, 0.2f));
  const int64_t boardedFirst = world.time().frameCount();
  ASSERT_TRUE(RunUntil([&] { return red->visitors.size() == 2; }, 0.2f));
  const int64_t gap = world.time().frameCount() - boardedFirst;
  // A step of 0.1 s is 6 frames at about 60 frames a second. A timer that falls just short of the
  // mark through rounding fires one frame later, so 7 is accepted too.
  EXPECT_GE(gap, 6);
  EXPECT_LE(gap, 7);
  EXPECT_EQ(red->visitors[0], first);
  EXPECT_EQ(red->visitors[1], second);
  // Time enough for about ten more boardings, yet the count must stay at 2 because blue now holds
  // the head.
  Advance(1.0f);
  EXPECT_EQ(red->visitors.size(), 2u);
  // Passengers leave the queue when they board, while still walking to the vehicle; rided turns
  // true only once they sit.
  ASSERT_EQ(game->currentVisitors.size(), 2u);
  EXPECT_EQ(game->currentVisitors[0], blue);
  EXPECT_EQ(game->currentVisitors[1], redBehindBlue);

  // The two walk to the boarding point and sit in seats 0 and 1.
  ASSERT_TRUE(RunUntil([&] { return first->rided && second->rided; }, 6));
  // Seated passengers hang under the vehicle, so they travel along when it drives off.
  EXPECT_EQ(first->transform().parent(), &red->transform());
  EXPECT_LT(Distance(first->transform().position(), red->seats[0]->position()), 0.05f);
  EXPECT_LT(Distance(second->transform().position(), red->seats[1]->position()), 0.05f);
}

TEST_F(GameSceneTest, EveryCompassHeadingTakesAVehicleFromTheLotOntoTheRoadAndToASlot) {
  for (CarType kind : {CarType::Car, CarType::Bus}) {
    for (int heading = 0; heading < 360; heading += 45) {
      SCOPED_TRACE(std::string(TemplateOf(kind)) + " heading " + std::to_string(heading));
      CarController* car = Place(kind, Red, {0, 0, 6}, static_cast<float>(heading));
      // Calls the handler directly, as the route from the screen to the collider is covered by the
      // test above.
      car->OnPointerDown();
      ASSERT_EQ(car->carState(), CarState::Moving);
      // Stops on Idle as well, so a vehicle that bounced back ends the wait early and is caught by
      // the checks that follow.
      ASSERT_TRUE(RunUntil([&] { return car->agent->enabled() || car->carState() == CarState::Idle; }, 2));
      EXPECT_TRUE(car->agent->isOnNavMesh());
      ASSERT_TRUE(RunUntil([&] { return Parked(car); }, 10));
      EXPECT_LT(Apart(car->transform().position(), SlotAt(Free1)->transform().position()), 0.15f);
      // Without this Free1 would still be taken, and the next vehicle would head for another slot
      // than the one checked.
      slots->Init();  // back to the pool for the next heading
    }
  }
  EXPECT_EQ(Errors(), "");
}

TEST_F(GameSceneTest, BoardingTopsUpAPartlyLoadedVehicleBeforeTheSmallestEmptyOne) {
  CarController* bus = Place(CarType::Bus, Red, {-3, 0, 6}, 0);
  CarController* van = Place(CarType::Van, Red, {3, 0, 6}, 0, 1);
  // Faces the opposite way, so it leaves through the near edge without meeting the two vehicles
  // deeper in the lot.
  CarController* car = Place(CarType::Car, Red, {0, 0, 3}, 180, 2);
  // The order of the taps decides the slots: the bus gets Free1 and the van Free2.
  bus->OnPointerDown();
  van->OnPointerDown();
  ASSERT_TRUE(RunUntil([&] { return Parked(bus) && Parked(van); }, 10));
  EXPECT_EQ(SlotAt(Free1)->currentCar, bus);
  EXPECT_EQ(SlotAt(Free2)->currentCar, van);

  // Both empty: the smaller kind fills first. The green passenger then holds the queue.
  Queue(Red);
  // No green vehicle is parked yet, so this passenger keeps the last red one waiting while the car
  // drives in.
  VisitorController* green = Queue(Green);
  VisitorController* last = Queue(Red);
  ASSERT_TRUE(RunUntil([&] { return van->visitors.size() == 1; }, 1));
  // The bus stands in the earlier slot, so its being empty shows that size decides here and not
  // slot order.
  EXPECT_TRUE(bus->visitors.empty());

  // An empty car arrives: once the green passenger is served, the partly loaded van still comes first.
  car->OnPointerDown();
  ASSERT_TRUE(RunUntil([&] { return Parked(car); }, 10));
  EXPECT_EQ(SlotAt(Free3)->currentCar, car);
  // Lets the green passenger board, which brings the last red one to the head. It then chooses
  // between an empty bus, an empty car and a van with one rider; picking the smallest alone would
  // give the car.
  ParkAt(Free4, Green);
  ASSERT_TRUE(RunUntil([&] { return last->currentCar != nullptr; }, 1));
  EXPECT_NE(green->currentCar, nullptr);
  EXPECT_EQ(last->currentCar, van);
  EXPECT_TRUE(car->visitors.empty());
  EXPECT_TRUE(bus->visitors.empty());
}

TEST_F(GameSceneTest, AFullVehicleWaitsForItsLastPassengerToSitThenLeavesForTheExitAndReturnsToThePool) {
  CarController* red = ParkAt(Free1, Red);
  std::vector<VisitorController*> riders;
  // Four passengers for the four seats of a car.
  for (int i = 0; i < 4; ++i) riders.push_back(Queue(Red));
  Queue(Blue);  // keeps the level going

  ASSERT_TRUE(RunUntil([&] { return red->IsFull(); }, 8));
  // IsFull counts those who have boarded, even if they are still on their way, so it turns true
  // before the last one sits.
  EXPECT_FALSE(riders.back()->rided);
  bool allSeatedOnLeaving = false;
  ASSERT_TRUE(RunUntil(
      [&] {
        if (red->carState() != CarState::Moving) return false;
        // Read in the first frame the vehicle is seen moving, to catch one that sets off with a
        // passenger still walking.
        allSeatedOnLeaving = red->RidedAllVisitor();
        return true;
      },
      8));
  EXPECT_TRUE(allSeatedOnLeaving);
  // The slot is free again on departure, not only once the vehicle has reached the exit.
  EXPECT_EQ(SlotAt(Free1)->currentCar, nullptr);
  EXPECT_TRUE(SlotAt(Free1)->parkingAvailable());

  float farthest = 0;
  GameObject* object = &red->gameObject();
  ASSERT_TRUE(RunUntil(
      [&] {
        // Measures only while the object is active, so its position after going back to the pool
        // cannot count as distance driven.
        if (object->activeSelf()) farthest = std::max(farthest, Apart(object->transform().position(), SlotAt(Free1)->transform().position()));
        return !object->activeSelf();
      },
      8));
  // It drove off to the exit, not away from where it stood.
  EXPECT_GT(farthest, Apart(points->destoryPoint->position(), SlotAt(Free1)->transform().position()) - 0.5f);
  EXPECT_GE(PoolMgr::Of(world).WaitingCount("Car"), 1);
  for (VisitorController* rider : riders) {
    // The riders go back to the pool with their vehicle, and must no longer hang under it, or
    // reusing the vehicle would bring them along.
    EXPECT_FALSE(rider->gameObject().activeSelf());
    EXPECT_EQ(rider->transform().parent(), PoolMgr::Of(world).pool() ? &PoolMgr::Of(world).pool()->transform() : nullptr);
  }
  EXPECT_TRUE(red->visitors.empty());
}

TEST_F(GameSceneTest, ABlockedVehicleBouncesBackFreesItsSlotShakesTheStruckOneAndCanBeTappedAgain) {
  CarController* tapped = Place(CarType::Car, Red, {0, 0, 3}, 0);
  // Turned sideways across the way. With centred boxes the car's front is at z = 3 + 1.1 = 4.1 and
  // the van's near side at 5.5 - 0.7 = 4.8, which leaves about 0.7 of free travel.
  CarController* struck = Place(CarType::Van, Green, {0, 0, 5.5f}, 90, 1);
  const Quaternion struckRotation = struck->transform().rotation();
  const Vector3 start = tapped->transform().position();

  tapped->OnPointerDown();
  ASSERT_EQ(tapped->carState(), CarState::Moving);
  // The slot is reserved even though the way turns out to be blocked, so the bounce has to hand it
  // back.
  EXPECT_EQ(SlotAt(Free1)->currentCar, tapped);

  float wobble = 0;
  float farthest = 0;
  double turnedAt = 0;
  ASSERT_TRUE(RunUntil(
      [&] {
        // Keeps the largest turn away from the starting rotation, since the shake swings and a
        // single sample could fall on its zero.
        wobble = std::max(wobble, Angle(struck->transform().rotation(), struckRotation));
        const float out = Distance(tapped->transform().position(), start);
        // The last time the distance still grew marks the turning point, from which the way back
        // is timed.
        if (out > farthest) {
          farthest = out;
          turnedAt = world.time().time();
        }
        return tapped->carState() == CarState::Idle;
      },
      1));
  // It got within reach of the van, then came back in 0.2 s.
  EXPECT_GT(farthest, 0.5f);
  // Both the turn and the return are seen only at frame boundaries, hence a tolerance of one and a
  // half frames.
  EXPECT_NEAR(world.time().time() - turnedAt, 0.2, 1.5 * kFrame);
  EXPECT_TRUE(Approximately(tapped->transform().position(), start));
  EXPECT_EQ(SlotAt(Free1)->currentCar, nullptr);
  EXPECT_TRUE(SlotAt(Free1)->parkingAvailable());
  EXPECT_EQ(tapped->currentSpotParking, nullptr);
  EXPECT_NE(tapped->currentVehicleGroup, nullptr);  // still in the lot

  // Lets the shake of the struck van run out before its rotation is compared with the original
  // one.
  Advance(0.3f);
  EXPECT_GT(wobble, 0.5f);
  EXPECT_LT(Angle(struck->transform().rotation(), struckRotation), 0.01f);
  EXPECT_EQ(struck->carState(), CarState::Idle);
  EXPECT_GE(PoolMgr::Of(world).WaitingCount("HitFx"), 1);  // the effect went back

  // A second tap must work, which shows that the bounce left no state behind that blocks the
  // vehicle.
  tapped->OnPointerDown();
  EXPECT_EQ(tapped->carState(), CarState::Moving);
}

TEST_F(GameSceneTest, ABoardingThatEmptiesTheQueueWinsAndReportsTwoSecondsOfRealTimeLater) {
  // One passenger and one matching vehicle: this single boarding empties the queue.
  ParkAt(Free1, Red);
  Queue(Red);
  ASSERT_TRUE(RunUntil([&] { return game->gameOver(); }, 8));
  EXPECT_FALSE(game->canClick());
  // Taken in unscaled time because the report is due in real time, and the hold below would stop
  // the game clock.
  const double wonAt = world.time().unscaledTime();
  // A pause meanwhile does not hold the win back.
  game->Hold(RunHold::Panel, game);
  // Nothing may be reported yet; together with the count of exactly 1 below, this shows that the
  // line comes once and not at once.
  EXPECT_EQ(log.Count("上报状态(未发出): 3"), 0);
  ASSERT_TRUE(RunUntil([&] { return log.Count("上报状态(未发出): 3") == 1; }, 3));
  const double delay = world.time().unscaledTime() - wonAt;
  // The small allowance below two seconds absorbs rounding; the one above covers the frames in
  // which the timer fires and is noticed.
  EXPECT_GE(delay, 2.0 - 1e-3);
  EXPECT_LE(delay, 2.0 + 2 * kFrame);
  ASSERT_NE(GameOverManager::instance, nullptr);
  EXPECT_TRUE(GameOverManager::instance->isWinPanelOpened);
}

TEST_F(GameSceneTest, AStuckLevelRaisesTheLastChanceWithinAMonitorStepAndUnlockingASlotReturnsToPlay) {
  // Fills every free slot. Once the red passenger has boarded, blue heads the queue with no blue
  // vehicle and nowhere to park one, so the level is stuck.
  for (Slot slot : {Free1, Free2, Free3}) ParkAt(slot, Green);
  CarController* red = ParkAt(Free4, Red);
  Queue(Red);
  Queue(Blue);

  ASSERT_TRUE(RunUntil([&] { return red->visitors.size() == 1; }, 8));
  // Still true straight after a boarding and lapses a little later; the last chance must not be
  // raised before that.
  ASSERT_TRUE(game->canRiding());
  bool raisedEarly = false;
  ASSERT_TRUE(RunUntil(
      [&] {
        raisedEarly = raisedEarly || game->isWaittingUsePropRevive();
        return !game->canRiding();
      },
      3));
  EXPECT_FALSE(raisedEarly);
  const double lapsedAt = world.time().time();
  // The monitor looks every 1.5 s, so this is the longest wait when the state lapses just after a
  // look, plus two frames of slack.
  ASSERT_TRUE(RunUntil([&] { return game->isWaittingUsePropRevive(); }, 1.5f + 2 * kFrame));
  EXPECT_LE(world.time().time() - lapsedAt, 1.5 + 2 * kFrame);
  EXPECT_TRUE(tips->waittingUsePropRevivePanel->activeSelf());
  // The label warns of imminent failure, with the countdown at its starting value of 5.
  EXPECT_EQ(tips->waittingUsePropReviveCountDownText->text, "即将失败:5");

  // An open slot means a vehicle can be parked again, so the level is no longer stuck.
  SlotAt(Video1)->UnLockSpotParking();
  ASSERT_TRUE(RunUntil([&] { return !game->isWaittingUsePropRevive(); }, 2 * kFrame));
  // Longer than the countdown from 5, so one that had been hidden but was still running would open
  // a revive panel by now.
  Advance(7);
  EXPECT_FALSE(game->isWaittingUsePropRevive());
  EXPECT_FALSE(tips->spotParkingRevivePanelIsOpened);
  EXPECT_FALSE(tips->visitorRevivePanelIsOpened);
  EXPECT_FALSE(tips->waittingUsePropRevivePanel->activeSelf());
  EXPECT_FALSE(SlotAt(Video1)->spotLockSprite->activeSelf());
  EXPECT_TRUE(SlotAt(Video1)->spotSprite->activeSelf());
  EXPECT_FALSE(game->gameOver());
}

TEST_F(GameSceneTest, AGarageLetsItsNextVehicleOutOnlyWhenThePreviousOneReachesItsSlot) {
  Transform* owner = &game->undergroundParkingManager->transform();
  auto* garage = PoolMgr::Of(world).Get(Recipe("UndergroundParking"), Vector3(-3, 0, 6), Identity(), owner)
                     ->GetComponent<UndergroundParking>();
  ASSERT_NE(garage, nullptr);
  // The garage is entered in the manager's list by hand, as no level setup places it here.
  game->undergroundParkingManager->undergroundParkings.push_back(garage);
  std::vector<CarController*> queued;
  for (int i = 0; i < 3; ++i) {
    // Waiting below ground until they come out.
    CarController* car = Place(CarType::Car, Red, {-3, -3, 6}, 0, i);
    car->MoveTo(CarPlace::InGarage, garage);
    // Takes the car just placed off the end of the fleet's list, so it has to follow Place
    // directly.
    game->vehicleGroupManager->totalVehicles.pop_back();
    queued.push_back(car);
  }
  // Has to come after the cars are handed over: it counts them for the label and sends the first
  // one out.
  garage->Initialize();
  EXPECT_EQ(garage->surplusVehicleText->text, "03");
  // A vehicle cannot be tapped until it has come all the way out.
  EXPECT_FALSE(queued[0]->carCanClick);

  ASSERT_TRUE(RunUntil([&] { return garage->currentCar == queued[0]; }, 1.5f));
  // The label counts those still inside, so it drops from 03 to 02 once the first one stands at
  // the exit.
  EXPECT_EQ(garage->surplusVehicleText->text, "02");
  EXPECT_TRUE(queued[0]->carCanClick);
  EXPECT_LT(Apart(queued[0]->transform().position(), garage->endPoint->position()), 0.01f);
  // Untapped at the exit: the next one stays inside.
  Advance(2);
  // Exactly its starting height, so it has not even begun to rise.
  EXPECT_EQ(queued[1]->transform().position().y, -3);

  const char* expected[] = {"01", "00"};
  // Covers the first two of the three cars, so that queued[i + 1] stays within the list.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    queued[i]->OnPointerDown();
    ASSERT_EQ(queued[i]->carState(), CarState::Moving);
    bool earlyRelease = false;
    ASSERT_TRUE(RunUntil(
        [&] {
          // Looks at the height on the way, since a car that came up too soon would look no
          // different at the end.
          if (!Parked(queued[i]) && queued[i + 1]->transform().position().y > -3) earlyRelease = true;
          return Parked(queued[i]);
        },
        10));
    EXPECT_FALSE(earlyRelease);
    // The vehicle lets go of its garage by the time it is parked.
    EXPECT_EQ(queued[i]->currentUndergroundParking, nullptr);
    ASSERT_TRUE(RunUntil([&] { return garage->currentCar == queued[i + 1]; }, 1.5f));
    EXPECT_EQ(garage->surplusVehicleText->text, expected[i]);
  }
  EXPECT_TRUE(garage->cars.empty());
}

TEST_F(GameSceneTest, PausingFreezesEveryGameTimeRoutineWhileRealTimeOnesGoOn) {
  // With all free slots taken by green and red at the head, the level is stuck from the start.
  for (Slot slot : {Free1, Free2, Free3, Free4}) ParkAt(slot, Green);
  VisitorController* head = Queue(Red);
  ASSERT_TRUE(RunUntil([&] { return game->isWaittingUsePropRevive(); }, 1.5f + 2 * kFrame));
  const std::string countdown = tips->waittingUsePropReviveCountDownText->text;

  // Opening the restart panel is what pauses the game here.
  tips->OpenOrCloseRestart(true);
  ASSERT_TRUE(game->isPause());
  // Joins during the pause, so it should stay at the spawn point until play resumes.
  VisitorController* walker = Queue(Blue);
  const Vector3 spawn = walker->transform().position();
  // Long enough for several countdown steps and a good walk, had game time been running.
  Advance(3);
  // Game time stands still: no walk, no countdown step.
  EXPECT_LT(Apart(walker->transform().position(), spawn), 0.01f);
  EXPECT_EQ(tips->waittingUsePropReviveCountDownText->text, countdown);
  // Real time goes on: the pausing panel has opened and takes the taps meant for the level.
  EXPECT_TRUE(Approximately(tips->restartPanel->transform().localScale(), Vector3(1)));
  EXPECT_NE(world.ui().WidgetAt(ScreenPoint(world.Find("Lot")->transform().position())), nullptr);

  // The recovery check runs every frame, paused or not; the lock shakes off on real time.
  SlotAt(Video1)->UnLockSpotParking();
  world.RunFrames(2, kFrame);
  EXPECT_FALSE(game->isWaittingUsePropRevive());
  Advance(0.5f);
  EXPECT_FALSE(SlotAt(Video1)->spotLockSprite->activeSelf());
  // A matching vehicle waits for the boarding loop, which waits for game time.
  CarController* red = ParkAt(Video1, Red);
  Advance(1);
  EXPECT_TRUE(red->visitors.empty());

  tips->OpenOrCloseRestart(false);
  EXPECT_FALSE(game->isPause());
  // Two boarding steps of 0.1 s. The head boards soon after the pause ends, which shows that the
  // loop was held and not stopped.
  ASSERT_TRUE(RunUntil([&] { return head->currentCar == red; }, 0.2f));
  ASSERT_TRUE(RunUntil([&] { return Apart(walker->transform().position(), spawn) > 1.0f; }, 1));
}

TEST_F(GameSceneTest, PausingHoldsAVehicleOnTheRoadWhereItIs) {
  // Six units short of the north road: on the road within the second.
  CarController* car = Place(CarType::Car, Red, {0, 0, 18}, 0);
  car->OnPointerDown();
  ASSERT_TRUE(RunUntil([&] { return car->agent->enabled(); }, 1));
  // Gets the vehicle well under way, so the hold catches it in motion and not at the moment it
  // joins the road.
  world.RunFrames(10, kFrame);
  game->Hold(RunHold::Panel, game);
  const Vector3 held = car->transform().position();
  Advance(2);
  EXPECT_LT(Apart(car->transform().position(), held), 0.01f);
  // It keeps its Moving state through the pause, which lets it carry on to its slot after the
  // release without another tap.
  EXPECT_EQ(car->carState(), CarState::Moving);
  game->Release(RunHold::Panel, game);
  ASSERT_TRUE(RunUntil([&] { return Parked(car); }, 10));
}

// ---------------------------------------------------------------- bad input

TEST_F(GameSceneTest, ATapWhilePausedDoesNothing) {
  CarController* car = Place(CarType::Car, Red, {0, 0, 6}, 0);
  world.Tick(kFrame);
  game->Hold(RunHold::Panel, game);
  car->OnPointerDown();
  // The tap is still delivered on screen, so it is the vehicle that ignores it. The direct call
  // above covers the handler alone.
  ASSERT_TRUE(world.ui().TapScreen(ScreenPoint(car->transform().position() + Vector3(0, 0.8f, 0))));
  Advance(0.5f);
  EXPECT_EQ(car->carState(), CarState::Idle);
  EXPECT_TRUE(Approximately(car->transform().position(), Vector3(0, 0, 6)));
  // No slot was reserved by the ignored taps.
  EXPECT_EQ(slots->FindAvailableParking(), SlotAt(Free1));
  game->Release(RunHold::Panel, game);
  car->OnPointerDown();
  // The same tap works after the release, so the checks above did not pass merely because the
  // vehicle was unable to move.
  EXPECT_EQ(car->carState(), CarState::Moving);
}

TEST_F(GameSceneTest, ATapOnAMovingVehicleChangesNothing) {
  CarController* car = Place(CarType::Car, Red, {0, 0, 6}, 0);
  car->OnPointerDown();
  world.RunFrames(3, kFrame);
  // The taps come in three phases: driving straight through the lot, following the road, and
  // standing in the slot.
  car->OnPointerDown();
  ASSERT_TRUE(RunUntil([&] { return car->agent->enabled(); }, 2));
  car->OnPointerDown();
  EXPECT_EQ(SlotAt(Free1)->currentCar, car);
  // A tap handled twice would show up here as a second reserved slot.
  EXPECT_TRUE(SlotAt(Free2)->parkingAvailable());
  ASSERT_TRUE(RunUntil([&] { return Parked(car); }, 10));
  car->OnPointerDown();
  EXPECT_EQ(car->carState(), CarState::PickVisitor);
  EXPECT_EQ(car->currentSpotParking, SlotAt(Free1));
  EXPECT_EQ(Errors(), "");
}

TEST_F(GameSceneTest, AQueueLongerThanItsPositionsWaitsAtTheSpawnPointUntilThereIsRoom) {
  for (int i = 0; i < 25; ++i) Queue(Green);
  VisitorController* extra = Queue(Green);
  // The logged warning says that there are too few queue positions for the newcomer.
  EXPECT_TRUE(log.Contains("排队点位不足，新增的游客无法排队！", LogLevel::Warning));
  Advance(1);
  EXPECT_LT(Apart(extra->transform().position(), points->visitorSpawnPoint->position()), 0.5f);
  EXPECT_FALSE(extra->isMovingToQueue);

  // A boarding moves the queue up; the extra passenger gets the last position.
  CarController* car = ParkAt(Free1, Green);
  // One boarding takes the count from 26 to 25, which is the first moment a position is left for
  // the extra passenger.
  ASSERT_TRUE(RunUntil([&] { return game->currentVisitors.size() == 25; }, 1));
  EXPECT_TRUE(Approximately(extra->targetPosition, points->lineUpPositions.back()->position()));
  // The car takes four; the extra passenger walks up to where the queue now ends.
  ASSERT_TRUE(RunUntil([&] { return car->IsFull() && !extra->isMovingToQueue; }, 8));
  ASSERT_EQ(game->currentVisitors.back(), extra);
  // Of 26 passengers four board, so 22 remain and the last of them stands at index 21.
  EXPECT_LT(Apart(extra->transform().position(), points->lineUpPositions[21]->position()), 0.15f);
  EXPECT_EQ(Errors(), "");
}

TEST_F(GameSceneTest, ATapOnTheScreenOverALockedVideoSlotUnlocksItThroughAVideo) {
  SpotParking* slot = SlotAt(Video2);
  ASSERT_TRUE(world.ui().TapScreen(ScreenPoint(slot->transform().position())));
  world.Tick(kFrame);
  // The channel in test mode pays a video at once.
  EXPECT_TRUE(slot->isUnlocked);
  EXPECT_TRUE(slot->parkingAvailable());
  // Only the slot under the tap may open.
  EXPECT_FALSE(SlotAt(Video1)->isUnlocked);
  // The slot is usable at once, while its lock takes a moment to disappear.
  ASSERT_TRUE(RunUntil([&] { return !slot->spotLockSprite->activeSelf(); }, 1));
  EXPECT_TRUE(slot->spotSprite->activeSelf());
}

// Moving on from tutorial level n stores that its tutorial is done, so a
// later start does not play it again.
TEST_F(GameSceneTest, MovingOnFromATutorialLevelStoresItsTutorialDone) {
  PlayerPrefsManager* profile = PlayerPrefsManager::instance;
  ASSERT_NE(profile, nullptr);
  // Pairs each tutorial level with the getter of its own flag, so that one loop can check all
  // three.
  const struct {
    int level;
    std::function<bool()> done;
  } levels[] = {
      {2, [&] { return profile->guideLevel2(); }},
      {3, [&] { return profile->guideLevel3(); }},
      {4, [&] { return profile->guideLevel4(); }},
  };
  for (const auto& l : levels) {
    SCOPED_TRACE("level " + std::to_string(l.level));
    // Clears all three flags each time, so the one read afterwards can only have been set by this
    // NextLevel call.
    for (int n = 2; n <= 4; ++n) profile->SetGuideLevel(n, false);
    game->SetCurrentLevel(l.level);
    game->NextLevel();
    EXPECT_TRUE(l.done());
    EXPECT_EQ(game->currentLevel(), l.level + 1);
    // Reads the store directly, under a key such as "guideLevel2", because a flag held only in
    // memory would be lost at the next start.
    EXPECT_EQ(store->GetInt("guideLevel" + std::to_string(l.level), 0), 1) << "kept in the store";
  }
}

// A revive bought with coins charges what its button shows, read off the scene.
TEST_F(GameSceneTest, TheRevivePanelsCoinButtonsChargeThePriceTheirLabelsShow) {
  PlayerPrefsManager* profile = PlayerPrefsManager::instance;
  ASSERT_NE(profile, nullptr);
  // Each row gives the panel, how to open it, and the effect that proves the revive was carried
  // out and not just paid for.
  const struct {
    const char* revive;
    GameObject* panel;
    std::function<void()> open;
    std::function<bool()> done;
  } revives[] = {
      {"a slot unlocked", tips->spotParkingRevivePanel, [&] { tips->OpenOrCloseSpotParkingRevive(true); },
       [&] { return SlotAt(Video1)->isUnlocked && !tips->spotParkingRevivePanelIsOpened; }},
      {"the passengers refreshed", tips->visitorRevivePanel, [&] { tips->OpenOrCloseVisitorRevive(true); },
       [&] { return !tips->visitorRevivePanelIsOpened; }},
  };
  for (const auto& r : revives) {
    SCOPED_TRACE(r.revive);
    ASSERT_NE(r.panel, nullptr);
    Transform* label = r.panel->transform().Find("MoneyButton/Price");
    Transform* button = r.panel->transform().Find("MoneyButton");
    // Checks the child and its component together, as the text is read through both just below.
    ASSERT_TRUE(label && label->gameObject().GetComponent<Text>());
    ASSERT_TRUE(button && button->gameObject().GetComponent<Button>());
    const std::string shown = label->gameObject().GetComponent<Text>()->text;
    EXPECT_EQ(shown, "200");

    // Reset for each revive so that the charge is simply 1000 minus what is left, for example 1000
    // - 800 = 200.
    profile->SetMoney(1000);
    r.open();
    // Gives the panel time to open before its button is clicked.
    Advance(0.6f);
    ASSERT_TRUE(button->gameObject().GetComponent<Button>()->Click());
    world.Tick(kFrame);
    EXPECT_TRUE(r.done());
    // Compared as text with the label, so a price changed in only one of the two places is
    // noticed.
    EXPECT_EQ(std::to_string(1000 - profile->money()), shown) << "charged what the label shows";
  }
}

TEST_F(GameSceneTest, AFreshPlayReloadsTheSceneAndStartsOverOnAWholeNewSet) {
  // Leaves plenty behind on purpose: a vehicle under way, a reserved slot and a waiting queue,
  // none of which may show up after the reload.
  CarController* car = Place(CarType::Car, Red, {0, 0, 6}, 0);
  car->OnPointerDown();
  Queue(Red);
  Queue(Blue);
  world.RunFrames(10, kFrame);
  // The old controller's life, not its address: a new one may reuse it.
  const std::weak_ptr<GameObject> before = game->gameObject().weak();
  game->RestartGame();
  world.RunFrames(2, kFrame);
  ASSERT_NE(GameManager::instance, nullptr);
  ASSERT_FALSE(World::Alive(before));
  // The fixture's pointer still refers to the destroyed controller, so it is moved to the new one,
  // and the slots are reached through it below.
  game = GameManager::instance;
  // Marks the end of the log so far, so that the final check looks only at what the reloaded scene
  // writes.
  const size_t reloaded = log.lines().size();
  EXPECT_EQ(game->currentLevel(), 1);
  EXPECT_TRUE(game->currentVisitors.empty());
  ASSERT_NE(GameUIManager::instance.get(), nullptr);
  game->SetCurrentLevel(3);
  // Setting a level has to reach the new display, which shows that the new controller and the new
  // screen are connected.
  EXPECT_EQ(GameUIManager::instance.get()->gameCurrentLevelText->text, GameManager::LevelCaption(3));
  for (SpotParking* slot : game->busStopStotManager->spotParkings) EXPECT_EQ(slot->currentCar, nullptr);
  // About a second of play, so that routines left over from the old scene would have a chance to
  // log an error.
  world.RunFrames(60, kFrame);
  EXPECT_EQ(ErrorsSince(reloaded), "");
}

}  // namespace
}  // namespace curb
