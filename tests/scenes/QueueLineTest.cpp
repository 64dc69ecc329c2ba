// The queue reads as one line: while it closes up after a boarding, every
// waiting passenger stays on the line through the queue places, round its
// corners too, and none bunches up behind another; once it stands, each is on
// its own place, evenly spaced.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/scenes/GameSceneFixture.h"

namespace curb {
namespace {

using scenetest::GameScene;
using scenetest::kFrame;

float Ground(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

float ToSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
  const float dx = b.x - a.x, dz = b.z - a.z, length = dx * dx + dz * dz;
  const float t = length > 0 ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / length, 0.0f, 1.0f) : 0.0f;
  return std::hypot(p.x - (a.x + t * dx), p.z - (a.z + t * dz));
}

class QueueLine : public ::testing::Test, public GameScene {
 protected:
  void SetUp() override { ExpectPlayable(); }

  Vector3 Place(int index) const { return points->lineUpPositions[index]->position(); }

  // How far the passenger stands from the line through the queue's places.
  float OffTheLine(const Vector3& at) const {
    float nearest = 1e9f;
    for (size_t i = 0; i + 1 < points->lineUpPositions.size(); ++i)
      nearest = std::min(nearest, ToSegment(at, Place(static_cast<int>(i)), Place(static_cast<int>(i) + 1)));
    return nearest;
  }

  bool Standing() const {
    const auto& queue = game->currentVisitors;
    for (size_t i = 0; i < queue.size(); ++i)
      if (Ground(queue[i]->transform().position(), Place(static_cast<int>(i))) > 0.15f) return false;
    return true;
  }
};

TEST_F(QueueLine, ClosesUpAlongTheLineWithoutBunchingAfterABoarding) {
  // Sixteen: the line turns its first corner between places 6 and 7.
  for (int i = 0; i < 4; ++i) Queue(VisitorType::Red);
  for (int i = 0; i < 12; ++i) Queue(i % 2 ? VisitorType::Blue : VisitorType::Green);
  ASSERT_TRUE(RunUntil([&] { return Standing(); }, 20)) << "the queue never formed";

  ParkAt(Free1, VisitorType::Red);  // four seats: the four at the head board at once
  float worstOff = 0, closest = 1e9f;
  std::string where;
  for (int frame = 0; frame < 8 * 60; ++frame) {
    world.RunFrames(1, kFrame);
    const auto& queue = game->currentVisitors;
    for (size_t i = 0; i < queue.size(); ++i) {
      const Vector3 at = queue[i]->transform().position();
      if (const float off = OffTheLine(at); off > worstOff) {
        worstOff = off;
        where = "passenger " + std::to_string(i) + " at frame " + std::to_string(frame);
      }
      if (i > 0) closest = std::min(closest, Ground(at, queue[i - 1]->transform().position()));
    }
  }
  ASSERT_EQ(game->currentVisitors.size(), 12u);
  EXPECT_LE(worstOff, 0.3f) << where << " left the line";
  EXPECT_GE(closest, 0.6f) << "two passengers bunched up";
  EXPECT_TRUE(Standing()) << "each passenger on its own place";
  const auto& queue = game->currentVisitors;
  for (size_t i = 1; i < queue.size(); ++i)
    EXPECT_NEAR(Ground(queue[i]->transform().position(), queue[i - 1]->transform().position()), 1.2f, 0.2f)
        << "between " << i - 1 << " and " << i;
}

}  // namespace
}  // namespace curb
