/*
 * Checks the tutorial that leads the player through a list of vehicles by showing a hand on one at
 * a time. Taps enter through the vehicle's own handler, and the guide moves on when the vehicle it
 * points at drives off. Finishing sets a profile flag that is written to a real in-memory store.
 * The tests also cover taps refused by a pause, a full stop, and a restart with recycled vehicles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "run/GuideManager.h"
#include "economy/PlayerPrefsManager.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "tests/run/LevelFixture.h"

namespace curb {
namespace {

// The level fixture with a profile over a real store, the guide, and lot
// vehicles that carry a hand. Taps go through the vehicle's own tap handler.
class GuideManagerTest : public ::testing::Test {
 protected:
  GuideManagerTest() {
    World& world = level.world;
    // The store is in place before the profile is created, so that tests can read guideLevel1
    // directly from it as well as from the profile.
    world.SetStore(store.get());
    world.BeginConstruction();
    profile = world.CreateObject("Profile")->AddComponent<PlayerPrefsManager>();
    guide = world.CreateObject("Guide")->AddComponent<GuideManager>();
    world.EndConstruction();
    profile->Init();
    // Builds a vehicle with a hidden hand as its child. The guide is expected to show and hide
    // that hand itself.
    carTemplate = world.templates().Add({"GuideCar", [](GameObject& root) {
      auto* car = root.AddComponent<CarController>();
      car->hand = root.world().CreateObject("Hand", &root.transform());
      car->hand->SetActive(false);
    }});
  }

  CarController* LotCar(float x) {
    auto* car = PoolMgr::Of(level.world).Get(*carTemplate, Vector3(x, 0, 12))->GetComponent<CarController>();
    // Puts a new or recycled vehicle into the waiting state, as the pool may hand back one that
    // was driving.
    car->SetCarState(CarState::Idle);
    return car;
  }
  std::vector<CarController*> LotCars(int count) {
    std::vector<CarController*> cars;
    for (int i = 0; i < count; ++i) cars.push_back(LotCar(3.0f * static_cast<float>(i)));
    return cars;
  }

  static bool HandShown(const CarController* car) { return car->hand->activeSelf(); }
  static int HandsShown(const std::vector<CarController*>& cars) {
    return static_cast<int>(std::count_if(cars.begin(), cars.end(), HandShown));
  }
  // Two frames follow the tap, so that the guide has time to react before a test looks at it.
  void Tap(CarController* car) {
    car->OnPointerDown();
    level.world.RunFrames(2, playtest::kFrame);
  }
  bool Finished() const { return level.log.Contains("引导完成！"); }

  // Members are destroyed in reverse order, so this has to stay declared above level, whose world
  // uses the store.
  std::unique_ptr<SqliteKeyValueStore> store = SqliteKeyValueStore::OpenInMemory();  // outlives the scene
  playtest::LevelFixture level;
  PlayerPrefsManager* profile = nullptr;
  GuideManager* guide = nullptr;
  const Template* carTemplate = nullptr;
};

TEST_F(GuideManagerTest, TheHandPointsAtEachVehicleInTurnAndOnlyItsTapMovesOn) {
  const std::vector<CarController*> cars = LotCars(3);
  guide->StartGuide(cars);
  level.world.RunFrames(2, playtest::kFrame);
  ASSERT_TRUE(guide->isGuideing);
  EXPECT_EQ(guide->currentCar, cars[0]);
  EXPECT_TRUE(HandShown(cars[0]));
  EXPECT_EQ(HandsShown(cars), 1);

  Tap(cars[1]);
  EXPECT_EQ(guide->currentCar, cars[0]) << "a tap on another vehicle does nothing";
  EXPECT_EQ(cars[1]->carState(), CarState::Idle);
  EXPECT_FALSE(cars[1]->isClicked);

  level.game->Hold(RunHold::Banner, level.game);  // a pausing panel is open
  Tap(cars[0]);
  EXPECT_EQ(guide->currentCar, cars[0]) << "refused taps leave the guide waiting";
  level.game->Release(RunHold::Banner, level.game);

  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(guide->currentCar, cars[i]);
    // The flag must still be unset before each tap; setting it early would let a player who quits
    // halfway count as finished.
    EXPECT_FALSE(profile->guideLevel1());
    Tap(cars[i]);
    EXPECT_EQ(cars[i]->carState(), CarState::Moving);
    EXPECT_FALSE(HandShown(cars[i]));
    if (i + 1 < 3) {
      EXPECT_TRUE(HandShown(cars[i + 1]));
    }
  }
  EXPECT_FALSE(guide->isGuideing);
  EXPECT_TRUE(Finished());
  EXPECT_TRUE(profile->guideLevel1());
  EXPECT_EQ(store->GetInt("guideLevel1", 0), 1) << "stored at once";
}

// With nothing to tap the guide would wait forever, so it completes inside StartGuide, without a
// frame passing, and stores the flag too.
TEST_F(GuideManagerTest, AnEmptyListFinishesAtOnce) {
  guide->StartGuide({});
  EXPECT_FALSE(guide->isGuideing);
  EXPECT_TRUE(Finished());
  EXPECT_EQ(store->GetInt("guideLevel1", 0), 1);
}

// A guided tap the stop would refuse must never happen: while every slot is
// taken the hand waits hidden, and it comes back on the same vehicle.
TEST_F(GuideManagerTest, WhileTheStopIsFullTheHandWaitsOnTheSameVehicle) {
  std::vector<CarController*> parked;
  for (auto slot : {playtest::LevelFixture::Free1, playtest::LevelFixture::Free2, playtest::LevelFixture::Free3,
                    playtest::LevelFixture::Free4})
    parked.push_back(level.Park(slot, VisitorType::Blue));
  const std::vector<CarController*> cars = LotCars(2);
  guide->StartGuide(cars);
  level.world.RunFrames(2, playtest::kFrame);
  EXPECT_EQ(HandsShown(cars), 0);
  // GuideCar names the vehicle that may be tapped now and is null while the stop is full.
  // currentCar remembers where the guide stands and does not change meanwhile.
  EXPECT_EQ(guide->GuideCar(), nullptr);

  Tap(cars[0]);
  EXPECT_EQ(cars[0]->carState(), CarState::Idle);
  EXPECT_FALSE(level.log.Contains("空余车位不足")) << "no refusal to read";
  EXPECT_EQ(guide->currentCar, cars[0]) << "the guide stays on its vehicle";

  // The vehicles were parked in slot order, so index 1 is the one in Free2.
  level.slots->spotParkings[playtest::LevelFixture::Free2]->ExitVehicle(*parked[1]);
  level.world.RunFrames(2, playtest::kFrame);
  EXPECT_TRUE(HandShown(cars[0]));
  EXPECT_EQ(guide->GuideCar(), cars[0]);
  Tap(cars[0]);
  EXPECT_EQ(cars[0]->carState(), CarState::Moving);
  EXPECT_EQ(guide->currentCar, cars[1]);
}

// A restart gives the tutorial vehicles back to the pool and takes them out
// again: the one tapped in the first attempt must be tapped again.
TEST_F(GuideManagerTest, RestartingTheTutorialLevelClearsTheEarlierTaps) {
  std::vector<CarController*> cars = LotCars(2);
  guide->StartGuide(cars);
  Tap(cars[0]);
  ASSERT_EQ(guide->currentCar, cars[1]);

  // A vehicle has to give up its slot before it goes back to the pool; otherwise the slot would
  // stay taken by a vehicle that is later handed out again.
  for (CarController* car : cars) {
    if (car->currentSpotParking) car->currentSpotParking->ExitVehicle(*car);
    car->Init();
  }
  std::vector<CarController*> again = LotCars(2);
  // Compared as a permutation because the pool may return the vehicles in a different order. The
  // earlier pointers therefore stay valid for the second guide.
  ASSERT_TRUE(std::is_permutation(again.begin(), again.end(), cars.begin())) << "the pool hands back the same vehicles";
  ASSERT_TRUE(cars[0]->isClicked) << "the pool keeps the earlier tap";

  // Starting again must clear isClicked. With the old tap still recorded, the guide could pass
  // over the first vehicle or refuse its new tap.
  guide->StartGuide(cars);
  level.world.RunFrames(3, playtest::kFrame);
  EXPECT_TRUE(guide->isGuideing);
  EXPECT_EQ(guide->currentCar, cars[0]);
  EXPECT_FALSE(cars[0]->isClicked);
  EXPECT_EQ(HandsShown(cars), 1) << "the earlier guide is gone with its hand";

  Tap(cars[0]);
  Tap(cars[1]);
  EXPECT_FALSE(guide->isGuideing);
  EXPECT_TRUE(profile->guideLevel1());
}

}  // namespace
}  // namespace curb
