// The straight drive out of the lot in the real level scene: every vehicle of
// a kind has one size, the body (not a ray from its centre) meets what stands
// ahead, and a pause holds the drive.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "level/LevelManager.h"
#include "platform/physics/Collider.h"
#include "presentation/AudioManager.h"
#include "tests/scenes/GameSceneFixture.h"
#include "vehicles/UndergroundParking.h"
#include "vehicles/UndergroundParkingManager.h"

namespace curb {
namespace {

using scenetest::GameScene;
using scenetest::kFrame;

class VehicleDriveTest : public ::testing::Test, public GameScene {
 protected:
  void SetUp() override { ExpectPlayable(); }

  // World size of the vehicle's collider box.
  static Vector3 BodySize(const CarController& car) {
    return glm::abs(car.bodyCollider->size * car.transform().lossyScale());
  }

  int HitSounds() const {
    const auto& played = AudioManager::instance->playedClips();
    return static_cast<int>(std::count(played.begin(), played.end(), AudioManager::instance->hitCarClip));
  }
};

constexpr CarType kKinds[] = {CarType::Bus, CarType::Van, CarType::Car};

// What one vehicle of a kind looks like in the lot: its scale, its body and its top seat's height.
struct Size {
  Vector3 scale{0};
  Vector3 body{0};
  float seatHeight = 0;
};

bool Same(const Size& a, const Size& b) {
  return Approximately(a.scale, b.scale, 1e-4f) && Approximately(a.body, b.body, 1e-4f) &&
         std::abs(a.seatHeight - b.seatHeight) < 1e-4f;
}

TEST_F(VehicleDriveTest, EveryVehicleOfAKindHasOneSizeFreshOrRecycledAcrossLevels) {
  LevelManager* levels = game->vehicleGroupManager->levelManager;
  ASSERT_NE(levels, nullptr);
  std::map<CarType, Size> first;
  int seen = 0;
  auto check = [&](const CarController* car, const std::string& where) {
    const Size size{car->transform().lossyScale(), BodySize(*car),
                    car->seats.back()->position().y - car->transform().position().y};
    auto [known, fresh] = first.emplace(car->carType, size);
    ++seen;
    if (!fresh) {
      EXPECT_TRUE(Same(known->second, size)) << where << ": " << ToString(car->carType) << " of scale "
                                             << size.scale.x << " beside one of " << known->second.scale.x;
    }
  };
  // Level 1's vehicles went back to the pool with the fixture's clearing: the
  // second level recycles them and makes fresh ones beyond them.
  for (const char* level : {"Hard_Common_1", "Hard_Special_2", "Simple_Common_3"}) {
    SCOPED_TRACE(level);
    ASSERT_TRUE(levels->LoadVehicleData(level));
    for (const CarController* car : game->vehicleGroupManager->totalVehicles) check(car, level);
    for (const UndergroundParking* garage : game->undergroundParkingManager->undergroundParkings)
      for (const CarController* car : garage->cars) check(car, level);
  }
  EXPECT_GT(seen, 40);
  ASSERT_EQ(first.size(), 3u);
  // Recycled copies come back at the pooled scale, so fresh ones must match it.
  for (const auto& [kind, size] : first) EXPECT_FLOAT_EQ(size.scale.x, CarController::kPooledScale) << ToString(kind);
}

// A vehicle drives north at an obstacle (a van, side by side with it) shifted
// sideways: the drive must see across the whole width of the body.
TEST_F(VehicleDriveTest, TheDriveAheadCoversTheBodysWholeWidthAndStopsAtFirstContact) {
  enum Offset { StraightAhead, HalfWidthOverlap, EdgeTouching, JustClear };
  const char* names[] = {"straight ahead", "half-width overlap", "edge touching", "just clear"};
  for (CarType kind : kKinds) {
    for (Offset offset : {StraightAhead, HalfWidthOverlap, EdgeTouching, JustClear}) {
      SCOPED_TRACE(std::string(ToString(kind)) + ", " + names[offset]);
      ClearLevel();
      for (SpotParking* slot : slots->spotParkings) slot->Initialize();
      const Vector3 start(0, 0, 8);
      CarController* tapped = Place(kind, VisitorType::Red, start, 0);
      CarController* obstacle = Place(CarType::Van, VisitorType::Green, Vector3(0, 0, 16), 0, 1);
      const float halfWidths = (BodySize(*tapped).x + BodySize(*obstacle).x) / 2;
      const float side = offset == StraightAhead      ? 0.0f
                         : offset == HalfWidthOverlap ? halfWidths - BodySize(*tapped).x / 2
                         : offset == EdgeTouching     ? halfWidths
                                                      : halfWidths + 0.05f;
      obstacle->transform().SetPosition(Vector3(side, 0, 16));
      const Quaternion obstacleTurn = obstacle->transform().rotation();
      const float obstacleBack = 16 - BodySize(*obstacle).z / 2;
      const int hitsBefore = HitSounds();

      tapped->OnPointerDown();
      ASSERT_EQ(tapped->carState(), CarState::Moving);
      float farthestFront = -1e9f, wobble = 0;
      RunUntil(
          [&] {
            farthestFront = std::max(farthestFront, tapped->transform().position().z + BodySize(*tapped).z / 2);
            wobble = std::max(wobble, Angle(obstacle->transform().rotation(), obstacleTurn));
            return tapped->carState() != CarState::Moving;
          },
          10);
      const bool blocked = offset == StraightAhead || offset == HalfWidthOverlap;
      if (blocked) {
        EXPECT_EQ(tapped->carState(), CarState::Idle);
        EXPECT_TRUE(Approximately(tapped->transform().position(), start, 1e-3f)) << "bounced back";
        // The frame of contact also starts the bounce, so the closest frame seen
        // is at most one frame's advance (0.2) short of the contact.
        EXPECT_LE(farthestFront, obstacleBack + 1e-3f) << "never inside what it met";
        EXPECT_GT(farthestFront, obstacleBack - 0.25f) << "stops at first contact";
        EXPECT_EQ(HitSounds(), hitsBefore + 1);
        EXPECT_GT(wobble, 0.5f) << "the struck van shakes";
        EXPECT_NE(tapped->currentVehicleGroup, nullptr);
        EXPECT_TRUE(SlotAt(Free1)->parkingAvailable());
      } else {
        EXPECT_EQ(tapped->carState(), CarState::PickVisitor) << "drove past to its slot";
        EXPECT_EQ(HitSounds(), hitsBefore);
        EXPECT_LT(wobble, 0.01f);
      }
    }
  }
}

// The bot plans with WayToTheRoad: it must foresee what the drive then does.
TEST_F(VehicleDriveTest, TheWayToTheRoadForeseesWhatTheDriveDoes) {
  const struct {
    const char* what;
    Vector3 at;
    float yaw;
    Vector3 blocker;  // a van heading the same way; y 100 puts it out of play
    bool reaches;
  } cases[] = {
      {"clear to the north road", {0, 0, 16}, 0, {0, 100, 0}, true},
      {"a van straight ahead", {0, 0, 12}, 0, {0, 0, 16}, false},
      {"beside the west road with a van ahead", {-12.4f, 0, 10}, 0, {-12.4f, 0, 14}, true},
      {"backing away from the north road into a van", {-9.2f, 0, 22.8f}, 180, {-9.2f, 0, 20.4f}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLevel();
    for (SpotParking* slot : slots->spotParkings) slot->Initialize();
    CarController* car = Place(CarType::Car, VisitorType::Red, c.at, c.yaw);
    CarController* van = Place(CarType::Van, VisitorType::Green, c.blocker, c.yaw, 1);
    std::vector<CarController*> inTheWay;
    const bool way = car->WayToTheRoad(&inTheWay);
    EXPECT_EQ(way && inTheWay.empty(), c.reaches);
    if (!c.reaches) {
      EXPECT_EQ(inTheWay, std::vector<CarController*>{van});
    }

    car->OnPointerDown();
    ASSERT_TRUE(RunUntil([&] { return car->carState() != CarState::Moving; }, 10));
    EXPECT_EQ(car->carState() == CarState::PickVisitor, c.reaches) << "the drive did otherwise";
  }
}

TEST_F(VehicleDriveTest, APauseHoldsTheStraightDriveAndTheBounceWhereTheyAre) {
  // A clear drive north, paused two frames after the tap.
  CarController* car = Place(CarType::Car, VisitorType::Red, {-4, 0, 8}, 0);
  car->OnPointerDown();
  world.RunFrames(2, kFrame);
  game->Hold(RunHold::Panel, game);
  Vector3 held = car->transform().position();
  Advance(1);
  EXPECT_TRUE(Approximately(car->transform().position(), held, 1e-4f)) << "the drive held";
  EXPECT_EQ(car->carState(), CarState::Moving);
  EXPECT_EQ(car->currentSpotParking, SlotAt(Free1)) << "the reservation held";
  game->Release(RunHold::Panel, game);
  ASSERT_TRUE(RunUntil([&] { return Parked(car); }, 10));
  EXPECT_EQ(car->currentSpotParking, SlotAt(Free1));

  // A blocked one, paused mid-bounce.
  CarController* blocked = Place(CarType::Car, VisitorType::Red, {4, 0, 8}, 0);
  Place(CarType::Van, VisitorType::Green, {4, 0, 12}, 0, 1);
  const int hits = HitSounds();
  blocked->OnPointerDown();
  ASSERT_TRUE(RunUntil([&] { return HitSounds() > hits; }, 2));
  world.RunFrames(3, kFrame);
  game->Hold(RunHold::Panel, game);
  held = blocked->transform().position();
  Advance(1);
  EXPECT_TRUE(Approximately(blocked->transform().position(), held, 1e-4f)) << "the bounce held";
  EXPECT_EQ(blocked->carState(), CarState::Moving);
  game->Release(RunHold::Panel, game);
  ASSERT_TRUE(RunUntil([&] { return blocked->carState() == CarState::Idle; }, 1));
  EXPECT_TRUE(Approximately(blocked->transform().position(), Vector3(4, 0, 8), 1e-3f));
}

}  // namespace
}  // namespace curb
