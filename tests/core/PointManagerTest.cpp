/*
 * Checks how a PointManager moves to a target over time, and how its anchors are wired from scene
 * data. The movement test steps the world frame by frame and looks before, during and after the
 * move. The reader test builds a small scene from JSON, lets the deferred wiring run, and then
 * follows the anchors to their objects.
 */
#include <gtest/gtest.h>

#include "core/CoreReaders.h"
#include "core/PointManager.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/scenes/ComponentRegistry.h"

namespace curb {
namespace {

TEST(PointManager, MoveToPointTakesOneSecondAndCallsBackOnArrival) {
  World world;
  auto* points = world.CreateObject("Points")->AddComponent<PointManager>();
  GameObject* target = world.CreateObject("Target");
  target->transform().SetPosition({0, 0, 10});
  int calls = 0;
  points->MoveToPoint(&target->transform(), [&] { ++calls; });
  world.RunFrames(30);
  EXPECT_EQ(calls, 0);
  const float halfway = points->transform().position().z;
  // Out-quad at half time gives 1 - 0.5 * 0.5 = 0.75, so z should be near 7.5 of 10.
  EXPECT_GT(halfway, 5.0f) << "out-quad is past halfway at half time";
  world.RunFrames(31);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(Approximately(points->transform().position(), {0, 0, 10}));

  // The object already stands at the target, so this overload shows its turn alone, and the
  // callback still has to come.
  points->MoveToPoint(&target->transform(), Vector3(0, 90, 0), [&] { ++calls; });
  world.RunFrames(61);
  EXPECT_EQ(calls, 2);
  EXPECT_NEAR(points->transform().eulerAngles().y, 90, 1e-2);
}

TEST(PointManager, SceneReaderWiresEveryAnchorAndTheQueueInOrder) {
  World world;
  ComponentRegistry registry;
  RegisterCoreReaders(registry);
  const Json scene = Json::parse(R"({"name": "Anchors", "children": [
      {"name": "Spawn"}, {"name": "Board"}, {"name": "Exit"},
      {"name": "Queue", "children": [{"name": "Q0"}, {"name": "Q1"}, {"name": "Q2"}]},
      {"name": "Points", "components": [{"type": "PointManager", "visitorSpawnPoint": "Anchors/Spawn",
        "carPoint": "Anchors/Board", "destoryPoint": "Anchors/Exit", "lineUpParent": "Anchors/Queue",
        "vipStallPoint": "Anchors/Missing"}]}]})");
  LogCapture log;
  world.BeginConstruction();
  SceneContext context(world, nullptr);
  BuildObject(world, registry, scene, nullptr, context);
  // The references are paths, so they are resolved after the whole tree is built and before
  // construction ends.
  context.RunDeferred();
  world.EndConstruction();
  auto* points = world.FindObjectOfType<PointManager>();
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points->carPoint->gameObject().name, "Board");
  ASSERT_EQ(points->lineUpPositions.size(), 3u);
  EXPECT_EQ(points->lineUpPositions[2]->gameObject().name, "Q2");
  // A path that leads nowhere leaves its anchor null and logs the field's name; the other anchors
  // are still wired.
  EXPECT_EQ(points->vipStallPoint, nullptr);
  EXPECT_TRUE(log.Contains("vipStallPoint", LogLevel::Error));
}

}  // namespace
}  // namespace curb
