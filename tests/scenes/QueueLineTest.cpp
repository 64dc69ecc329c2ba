// The queue reads as one line: while it closes up after a boarding, every
// waiting passenger stays on the line through the queue places, round its
// corners too, and none bunches up behind another; once it stands, each is on
// its own place, evenly spaced.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/render/Material.h"
#include "platform/render/Renderers.h"
#include "presentation/MaterialManager.h"
#include "run/QueueLooks.h"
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

// Beside the head, the next three groups of one colour with their sizes,
// following the queue as it boards.
TEST_F(QueueLine, TheStripShowsTheNextThreeGroupsAndFollowsTheQueue) {
  NextColours* strip = world.FindObjectOfType<NextColours>();
  ASSERT_NE(strip, nullptr);
  world.onDraw = [] {};  // the strip follows the queue in a world that is drawn
  ASSERT_EQ(strip->chips.size(), 3u);
  ASSERT_EQ(strip->counts.size(), 3u);
  using V = VisitorType;
  auto shows = [&](std::vector<std::pair<V, int>> groups) {
    std::string seen;
    for (size_t i = 0; i < 3; ++i) {
      if (!strip->chips[i]->enabled()) continue;
      seen += strip->counts[i]->text + " ";
      const Color want = MaterialManager::instance->GetMaterial(MaterialManager::MaterialName("Man", groups[i].first))->color;
      const Color got = strip->chips[i]->color;
      EXPECT_TRUE(std::fabs(got.r - want.r) + std::fabs(got.g - want.g) + std::fabs(got.b - want.b) < 1e-3f)
          << "chip " << i;
    }
    std::string want;
    for (const auto& group : groups) want += std::to_string(group.second) + " ";
    EXPECT_EQ(seen, want);
  };
  world.RunFrames(1, kFrame);
  EXPECT_FALSE(strip->chips[0]->enabled()) << "an empty queue shows nothing";
  for (V colour : {V::Red, V::Red, V::Blue, V::Green, V::Green, V::Green, V::Red, V::Yellow}) Queue(colour);
  world.RunFrames(1, kFrame);
  {
    SCOPED_TRACE("as queued");
    shows({{V::Red, 2}, {V::Blue, 1}, {V::Green, 3}});
  }
  ParkAt(Free1, V::Red);
  ASSERT_TRUE(RunUntil([&] { return game->currentVisitors.size() == 6; }, 3));
  world.RunFrames(1, kFrame);
  {
    SCOPED_TRACE("after the reds boarded");
    shows({{V::Blue, 1}, {V::Green, 3}, {V::Red, 1}});
  }
  const std::vector<NextColours::Group> two = NextColours::NextGroups(game->currentVisitors, 2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].colour, V::Green);
  EXPECT_EQ(two[1].count, 3);
}

}  // namespace
}  // namespace curb
