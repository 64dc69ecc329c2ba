// The drive to a slot and away from it in the real level scene: a vehicle on
// its way never passes over a vehicle parked at another slot or over the lock
// badge of a locked slot. Every frame the footprints (the bodies' boxes seen
// from above, the badge's square) of each vehicle under way are checked
// against those standing still.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "platform/physics/Collider.h"
#include "presentation/GamePictures.h"
#include "tests/scenes/GameSceneFixture.h"

namespace curb {
namespace {

using scenetest::GameScene;

// A rectangle on the ground: centre, unit axes, half sizes along them.
struct Footprint {
  Vector2 centre{0}, across{1, 0}, along{0, 1};
  Vector2 half{0};
};

Vector2 Ground(const Vector3& v) { return Vector2(v.x, v.z); }

Footprint BodyOf(const CarController& car) {
  const Transform& at = car.transform();
  const Vector3 size = glm::abs(car.bodyCollider->size * at.lossyScale());
  return {Ground(at.TransformPoint(car.bodyCollider->center)), glm::normalize(Ground(at.right())),
          glm::normalize(Ground(at.forward())), Vector2(size.x, size.z) * 0.5f};
}

// Overlap by more than a graze, by the separating axis test.
bool Overlap(const Footprint& a, const Footprint& b) {
  constexpr float kGraze = 0.02f;
  const Vector2 gap = b.centre - a.centre;
  for (const Vector2& axis : {a.across, a.along, b.across, b.along}) {
    const float reachA = std::abs(glm::dot(a.across, axis)) * a.half.x + std::abs(glm::dot(a.along, axis)) * a.half.y;
    const float reachB = std::abs(glm::dot(b.across, axis)) * b.half.x + std::abs(glm::dot(b.along, axis)) * b.half.y;
    if (std::abs(glm::dot(gap, axis)) >= reachA + reachB - kGraze) return false;
  }
  return true;
}

class StopApproachTest : public ::testing::Test, public GameScene {
 protected:
  void SetUp() override {
    ExpectPlayable();
    const std::optional<Picture> lock = GamePictures::Paint("SpotLock");
    ASSERT_TRUE(lock.has_value());
    badgeSize = lock->worldSize;
  }

  // A fresh stop: every vehicle gone, the Video slots locked or open.
  void FreshStop(bool videosOpen) {
    ClearLevel();
    for (SpotParking* slot : slots->spotParkings) slot->Init();
    if (videosOpen)
      for (Slot video : {Video1, Video2}) SlotAt(video)->UnLockSpotParking();
    // The unlock's shake runs on real time; let the badges come off.
    Advance(0.5f);
    crossings.clear();
  }

  Footprint BadgeOf(const SpotParking& slot) const {
    const Transform& at = slot.spotLockSprite->transform();
    const Vector3 scale = at.lossyScale();
    return {Ground(at.position()), glm::normalize(Ground(at.right())), glm::normalize(Ground(at.forward())),
            Vector2(badgeSize.x * scale.x, badgeSize.y * scale.z) * 0.5f};
  }

  // Every vehicle on its way against every vehicle parked and every lock badge shown.
  void Look() {
    std::vector<CarController*> away, parked;
    for (CarController* car : world.FindObjectsOfType<CarController>()) {
      if (car->carPlace() == CarPlace::AtSlot && Parked(car)) parked.push_back(car);
      if (car->carPlace() == CarPlace::Driving || car->carPlace() == CarPlace::Leaving) away.push_back(car);
    }
    for (CarController* car : away) {
      const Footprint body = BodyOf(*car);
      for (CarController* still : parked)
        if (Overlap(body, BodyOf(*still))) Crossed(*car, "the vehicle parked at slot " + SlotName(still));
      for (int i = 0; i < static_cast<int>(slots->spotParkings.size()); ++i) {
        const SpotParking& slot = *slots->spotParkings[i];
        if (slot.spotLockSprite && slot.spotLockSprite->activeInHierarchy() && Overlap(body, BadgeOf(slot)))
          Crossed(*car, "the lock badge of slot " + std::to_string(i));
      }
    }
  }

  std::string SlotName(const CarController* car) const {
    for (size_t i = 0; i < slots->spotParkings.size(); ++i)
      if (slots->spotParkings[i]->currentCar == car) return std::to_string(i);
    return "?";
  }

  void Crossed(const CarController& car, const std::string& what) {
    const std::string line = std::string(car.carPlace() == CarPlace::Driving ? "arriving at slot " : "leaving slot ") +
                             (car.carPlace() == CarPlace::Driving ? SlotName(&car) : std::string("?")) + " over " +
                             what;
    if (std::find(crossings.begin(), crossings.end(), line) == crossings.end()) crossings.push_back(line);
  }

  // Runs, looking every frame, until `done`.
  bool Watch(const std::function<bool()>& done, float seconds) {
    return RunUntil(
        [&] {
          Look();
          return done();
        },
        seconds);
  }

  // A bus from `entry` of the lot drives to the slot the stop gives it and parks.
  CarController* Arrive(const Vector3& entry, float yaw) {
    CarController* car = Place(CarType::Bus, VisitorType::Red, entry, yaw);
    car->OnPointerDown();
    EXPECT_EQ(car->carState(), CarState::Moving) << "the tap is taken";
    EXPECT_TRUE(Watch([&] { return Parked(car); }, 20)) << "parks";
    return car;
  }

  // A parked vehicle, full, drives off to the exit.
  void Leave(CarController* car) {
    car->StartCoroutine(car->LeaveToDestory());
    auto gone = [car] { return !car->gameObject().activeInHierarchy(); };
    EXPECT_TRUE(Watch(gone, 20)) << "reaches the exit";
  }

  std::string Crossings() const {
    return std::accumulate(crossings.begin(), crossings.end(), std::string(),
                           [](std::string all, const std::string& one) { return all + one + "\n"; });
  }

  Vector2 badgeSize{0};
  std::vector<std::string> crossings;
};

// Where the vehicle leaves the lot: by each of the four roads.
const struct {
  const char* road;
  Vector3 at;
  float yaw;
} kEntries[] = {
    {"the south road, west end", {-10, 0, 3}, 180}, {"the south road, east end", {10, 0, 3}, 180},
    {"the north road", {0, 0, 20}, 0},              {"the west road", {-10, 0, 12}, 270},
    {"the east road", {10, 0, 12}, 90},
};

// Each slot taken with every other slot of the stop holding a bus, and left
// again: whatever the order the stop fills and empties in, a vehicle meets
// at most these neighbours.
TEST_F(StopApproachTest, EachSlotIsReachedAndLeftPastItsParkedNeighboursFromEveryRoad) {
  const struct {
    const char* what;
    bool videosOpen;
    std::vector<Slot> targets;
  } stops[] = {
      {"the Video slots locked", false, {Free1, Free2, Free3, Free4}},
      {"every slot open", true, {Free1, Free2, Free3, Free4, Video1, Video2}},
  };
  for (const auto& stop : stops) {
    for (Slot target : stop.targets) {
      for (const auto& entry : kEntries) {
        SCOPED_TRACE(std::string(stop.what) + ", slot " + std::to_string(target) + ", from " + entry.road);
        FreshStop(stop.videosOpen);
        for (int i = 0; i < static_cast<int>(slots->spotParkings.size()); ++i) {
          SpotParking* slot = slots->spotParkings[i];
          if (i != target && (i == Vip || slot->parkingAvailable())) ParkAt(static_cast<Slot>(i), VisitorType::Blue, CarType::Bus);
        }
        CarController* car = Arrive(entry.at, entry.yaw);
        EXPECT_EQ(car->currentSpotParking, SlotAt(target));
        Leave(car);
        EXPECT_TRUE(crossings.empty()) << Crossings();
      }
    }
  }
}

// The stop fills slot after slot, then its vehicles leave in every order of
// the four Free slots, each hole taken again by a new bus at once; the VIP
// slot's vehicle leaves last.
TEST_F(StopApproachTest, TheStopFillsAndEmptiesInEveryOrderWithoutADriveThrough) {
  std::vector<int> order = {0, 1, 2, 3};
  const Slot frees[] = {Free1, Free2, Free3, Free4};
  do {
    SCOPED_TRACE("leaving in the order " + std::to_string(order[0] + 1) + std::to_string(order[1] + 1) +
                 std::to_string(order[2] + 1) + std::to_string(order[3] + 1));
    FreshStop(false);
    CarController* vip = ParkAt(Vip, VisitorType::Blue, CarType::Bus);
    std::vector<CarController*> atSlot;
    for (int i = 0; i < 4; ++i) {
      const auto& entry = kEntries[i % std::size(kEntries)];
      atSlot.push_back(Arrive(entry.at, entry.yaw));
      ASSERT_EQ(atSlot.back()->currentSpotParking, SlotAt(frees[i]));
    }
    for (int turn = 0; turn < 4; ++turn) {
      CarController* leaving = atSlot[order[turn]];
      leaving->StartCoroutine(leaving->LeaveToDestory());
      ASSERT_TRUE(Watch([&] { return !leaving->currentSpotParking; }, 5));
      const auto& entry = kEntries[(turn + 2) % std::size(kEntries)];
      atSlot[order[turn]] = Arrive(entry.at, entry.yaw);
      EXPECT_EQ(atSlot[order[turn]]->currentSpotParking, SlotAt(frees[order[turn]])) << "the hole is taken again";
    }
    Leave(vip);
    for (CarController* car : atSlot) Leave(car);
    EXPECT_TRUE(crossings.empty()) << Crossings();
  } while (std::next_permutation(order.begin(), order.end()));
}

}  // namespace
}  // namespace curb
