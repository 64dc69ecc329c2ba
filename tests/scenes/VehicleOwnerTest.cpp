/*
 * Checks that a vehicle's recorded place agrees with the objects that hold it. A helper searches
 * the whole scene for holders and returns one label per entry, so a vehicle that is lost and one
 * that is held twice both fail the comparison. The first test takes a single vehicle from a garage
 * through lot, road and slot into the pool, comparing after each stage. The second spreads a
 * level's vehicles over six places, restarts it and looks at every one of them again. The stages
 * build on each other, because each is reached by running the scene on from the last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "economy/PlayerPrefsManager.h"
#include "level/LevelManager.h"
#include "platform/navigation/NavAgent.h"
#include "tests/scenes/GameSceneFixture.h"
#include "vehicles/HelicopterController.h"
#include "vehicles/HelicopterManager.h"
#include "vehicles/UndergroundParking.h"

namespace curb {
namespace {

using scenetest::GameScene;

// Holders returns its labels in the order it searches, and ExpectHeldBy compares whole vectors, so
// an expectation with several labels must follow that order: group, garage, slot, airlift,
// helicopter, pool.
class VehicleOwnerTest : public ::testing::Test, public GameScene {
 protected:
  void SetUp() override { ExpectPlayable(); }

  // Every owner's list that names `car`, once per entry: a vehicle on two
  // lists, or twice on one, shows up twice.
  std::vector<std::string> Holders(const CarController* car) {
    std::vector<std::string> found;
    auto add = [&](auto first, auto last, const std::string& name) {
      // Appends the label as often as the list names the vehicle. Two entries in one group's Cars
      // give {"group", "group"}, which does not equal the expected {"group"}.
      found.insert(found.end(), static_cast<size_t>(std::count(first, last, car)), name);
    };
    for (VehicleGroup* group : world.FindObjectsOfType<VehicleGroup>())
      for (const std::vector<CarController*>* list : {&group->Buss, &group->Vans, &group->Cars})
        add(list->begin(), list->end(), "group");
    for (UndergroundParking* garage : world.FindObjectsOfType<UndergroundParking>())
      add(garage->cars.begin(), garage->cars.end(), "garage");
    for (SpotParking* slot : slots->spotParkings)
      if (slot->currentCar == car) found.push_back("slot");
    if (HelicopterManager* airlift = slots->helicopterManager) add(airlift->carQueue.begin(), airlift->carQueue.end(), "airlift");
    for (HelicopterController* helicopter : world.FindObjectsOfType<HelicopterController>())
      if (helicopter->currentCar == car) found.push_back("helicopter");
    // Being pooled is read from the scene tree: the object must be switched off and hang directly
    // under the pool's object. The pool is tested for null before its transform is used.
    if (!car->gameObject().activeSelf() && PoolMgr::Of(world).pool() &&
        car->transform().parent() == &PoolMgr::Of(world).pool()->transform())
      found.push_back("pool");
    return found;
  }

  // The place and the holders are checked separately, so a place that changes without its lists,
  // or the reverse, fails. An empty vector demands that nothing holds the vehicle.
  void ExpectHeldBy(const CarController* car, CarPlace place, const std::vector<std::string>& holders) {
    SCOPED_TRACE(std::string(ToString(place)));
    EXPECT_EQ(car->carPlace(), place);
    EXPECT_EQ(Holders(car), holders);
  }
};

TEST_F(VehicleOwnerTest, AVehicleWalkedThroughEveryPlaceIsOnExactlyOneOwnerAtEachStep) {
  auto* garage = PoolMgr::Of(world)
                     .Get(Recipe("UndergroundParking"), Vector3(-3, 0, 6), Identity(),
                          &game->undergroundParkingManager->transform())
                     ->GetComponent<UndergroundParking>();
  ASSERT_NE(garage, nullptr);
  game->undergroundParkingManager->undergroundParkings.push_back(garage);
  CarController* car = Place(CarType::Car, VisitorType::Red, {-3, -3, 6});
  car->MoveTo(CarPlace::InGarage, garage);
  // As level setup leaves it: counted under its group, held by the garage.
  Group(0)->Init();
  // Init has set currentVehicleGroup but must not have put the vehicle on the group's lists,
  // otherwise "group" would appear next to "garage".
  ExpectHeldBy(car, CarPlace::InGarage, {"garage"});
  EXPECT_EQ(car->Owner(), garage);
  EXPECT_EQ(car->currentVehicleGroup, Group(0));

  garage->Initialize();
  ASSERT_TRUE(RunUntil([&] { return garage->currentCar == car; }, 1.5f));
  // The garage still points at the vehicle through currentCar. Holders reads only its cars list,
  // so this also shows that the vehicle has been taken off that list.
  ExpectHeldBy(car, CarPlace::InLot, {"group"});
  EXPECT_EQ(car->Owner(), Group(0));

  // The tap reserves a slot; the slot holds the vehicle once it takes the road.
  car->OnPointerDown();
  ASSERT_TRUE(RunUntil([&] { return car->agent->enabled(); }, 5));
  ExpectHeldBy(car, CarPlace::Driving, {"slot"});
  EXPECT_EQ(car->Owner(), SlotAt(Free1));

  ASSERT_TRUE(RunUntil([&] { return Parked(car); }, 10));
  ExpectHeldBy(car, CarPlace::AtSlot, {"slot"});

  // The group's colour, dealt at its setup.
  const VisitorType colour = car->visitorType;
  // The colour is read back from the vehicle because the group's setup may have replaced the Red
  // it was placed with. Passengers of any other colour would not match it.
  for (int i = 0; i < 4; ++i) Queue(colour);
  Queue(colour == VisitorType::Blue ? VisitorType::Green : VisitorType::Blue);  // keeps the level going
  ASSERT_TRUE(RunUntil([&] { return car->carPlace() == CarPlace::Leaving; }, 8));
  // From here until it is pooled the vehicle has no owner, and its slot is already available again
  // although the vehicle is still active.
  ExpectHeldBy(car, CarPlace::Leaving, {});
  EXPECT_EQ(car->Owner(), nullptr);
  EXPECT_TRUE(SlotAt(Free1)->parkingAvailable());

  ASSERT_TRUE(RunUntil([&] { return !car->gameObject().activeSelf(); }, 8));
  ExpectHeldBy(car, CarPlace::Pooled, {"pool"});
}

TEST_F(VehicleOwnerTest, ARestartMidLevelReturnsEveryVehicleToThePoolOnceWhereverItWas) {
  PlayerPrefsManager::instance->SetGuideLevel1(true);
  LevelManager* levels = game->vehicleGroupManager->levelManager;
  ASSERT_NE(levels, nullptr);
  // Four of its vehicles wait in garages; the first is driving out when the restart comes.
  ASSERT_EQ(game->vehicleGroupManager->RestartInit(5, "Simple_Special_17"), "Simple_Special_17");
  // A copy, because the restart refills levelVehicles and the checks afterwards need the old
  // level's vehicles.
  const std::vector<CarController*> built = levels->levelVehicles;

  // Picks the first clickable lot vehicle that has a way out with nothing standing in it, so the
  // tap leads to a drive and not a bounce. A vehicle that has already left the lot is not picked
  // again.
  auto lotCarWithAClearWay = [&]() -> CarController* {
    std::vector<CarController*> inTheWay;
    for (CarController* car : built)
      if (car->carPlace() == CarPlace::InLot && car->carCanClick && car->WayToTheRoad(&inTheWay) && inTheWay.empty())
        return car;
    return nullptr;
  };
  CarController* parked = lotCarWithAClearWay();
  ASSERT_NE(parked, nullptr);
  parked->OnPointerDown();
  ASSERT_TRUE(RunUntil([&] { return Parked(parked); }, 10));
  CarController* driving = lotCarWithAClearWay();
  ASSERT_NE(driving, nullptr);
  driving->OnPointerDown();
  ASSERT_TRUE(RunUntil([&] { return driving->carPlace() == CarPlace::Driving; }, 5));

  // Collected after the two drives have begun, so neither of those vehicles is in it. Three are
  // needed: one to vanish and two for the airlift.
  std::vector<CarController*> lot;
  for (CarController* car : built)
    if (car->carPlace() == CarPlace::InLot) lot.push_back(car);
  ASSERT_GE(lot.size(), 3u);
  lot[0]->VehicleDisappearance();  // vanishing, 2.04 s from now
  for (CarController* chosen : {lot[1], lot[2]}) {
    // Set before each tap and not once before the loop, so the second tap is a choice too,
    // whatever the first one did to the flag.
    slots->isChoosingCar = true;
    chosen->OnPointerDown();
  }
  world.Tick(scenetest::kFrame);

  // The restart proves something only if all six places are occupied when it comes, so that is
  // confirmed first.
  std::vector<CarPlace> places;
  for (const CarController* car : built) places.push_back(car->carPlace());
  for (CarPlace place : {CarPlace::InLot, CarPlace::InGarage, CarPlace::Driving, CarPlace::AtSlot, CarPlace::Airlift,
                         CarPlace::Leaving})
    EXPECT_NE(std::find(places.begin(), places.end(), place), places.end()) << ToString(place);
  ASSERT_EQ(slots->helicopterManager->carQueue.size(), 1u) << "the second choice waits for its helicopter";

  LogCapture log;
  game->RestartInit();
  EXPECT_FALSE(log.Contains("对象池: 对象已在池中")) << "a vehicle went back to the pool twice";
  const std::vector<CarController*>& rebuilt = levels->levelVehicles;
  for (CarController* car : built) {
    SCOPED_TRACE(car->gameObject().name);
    // The new level may take the same objects out of the pool again, so an old vehicle is either
    // in the new lot or garages, or still pooled.
    const bool handedOutAgain = std::find(rebuilt.begin(), rebuilt.end(), car) != rebuilt.end();
    if (handedOutAgain) {
      EXPECT_TRUE(car->carPlace() == CarPlace::InLot || car->carPlace() == CarPlace::InGarage);
    } else {
      EXPECT_EQ(car->carPlace(), CarPlace::Pooled);
      EXPECT_EQ(Holders(car), std::vector<std::string>{"pool"});
    }
  }
  // Nothing of the old level acts later: the vanish and the airlift are gone with it.
  Advance(4);
  // The 4 seconds outlast the 2.04 s vanish begun before the restart, so a leftover one would have
  // returned its vehicle a second time by now.
  EXPECT_FALSE(log.Contains("对象池: 对象已在池中"));
  for (CarController* car : built) {
    if (std::find(rebuilt.begin(), rebuilt.end(), car) == rebuilt.end()) {
      EXPECT_FALSE(car->gameObject().activeSelf());
    }
  }
}

}  // namespace
}  // namespace curb
