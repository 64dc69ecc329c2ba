#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/log/Log.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/Navigation.h"
#include "platform/scene/World.h"

namespace curb {
namespace {

// Distance over the ground only. Height is left out because an agent's y may differ slightly from
// the source geometry.
float Ground(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Two legs two units wide meeting in the square x 0..2, z 8..10: up along z, then along x.
NavMeshSource LCorridor() {
  NavMeshSource source;
  // Centre first, then size along x and z: this leg covers x 0..2, z 0..10, and the next one x
  // 0..10, z 8..10.
  source.AddQuad({1, 0, 5}, {2, 10});
  source.AddQuad({5, 0, 9}, {10, 2});
  return source;
}

// True over the union of both legs, with a little slack for rounding. Height is not looked at.
bool InsideL(const Vector3& p) {
  const float slack = 0.01f;
  const bool upLeg = p.x >= -slack && p.x <= 2 + slack && p.z >= -slack && p.z <= 10 + slack;
  const bool acrossLeg = p.x >= -slack && p.x <= 10 + slack && p.z >= 8 - slack && p.z <= 10 + slack;
  return upLeg || acrossLeg;
}

// A straight strip three units wide along x, from 0 to 20.
NavMeshSource Strip() {
  NavMeshSource source;
  // Covers x 0..20 and z -1.5..1.5.
  source.AddQuad({10, 0, 0}, {20, 3});
  return source;
}

// GoogleTest makes a new fixture for each test, so surfaces and agents do not carry over from one
// test to the next.
class NavigationTest : public ::testing::Test {
 protected:
  // Fields are set before the agent is enabled, as a template would.
  NavAgent* Spawn(const std::string& name, const Vector3& at, const std::string& surface = "Vehicle") {
    // Until EndConstruction the new agent is not enabled. The surface name must be in place by
    // then, because enabling is when the agent looks for its mesh and logs if it finds none.
    world.BeginConstruction();
    GameObject* object = world.CreateObject(name);
    object->transform().SetPosition(at);
    auto* agent = object->AddComponent<NavAgent>();
    agent->surface = surface;
    world.EndConstruction();
    return agent;
  }

  // A remaining distance of 0 alone does not prove a walk: an agent without a path reports 0 too.
  // The tests therefore assert that SetDestination succeeded before they wait for this.
  static bool Arrived(const NavAgent& agent) { return !agent.pathPending() && agent.remainingDistance() <= 0.01f; }

  World world;
};

TEST_F(NavigationTest, AgentFollowsLCorridorRoundTheCornerAndArrives) {
  ASSERT_TRUE(world.navigation().BuildSurface("Vehicle", LCorridor()));
  NavAgent* bus = Spawn("bus", {1, 0, 1});
  ASSERT_TRUE(bus->isOnNavMesh());
  ASSERT_TRUE(bus->SetDestination({9, 0, 9}));
  EXPECT_TRUE(bus->pathPending());
  EXPECT_EQ(bus->remainingDistance(), std::numeric_limits<float>::infinity());

  bool leftTheMesh = false;
  float longestRemaining = 0;
  const bool arrived = world.RunUntil(
      [&] {
        const Vector3 at = bus->transform().position();
        // Accumulated over the whole walk, so cutting the corner in a single sampled frame is
        // enough to fail the test.
        leftTheMesh |= !InsideL(at);
        // The distance is infinite while the path is pending and would otherwise win the maximum.
        if (!bus->pathPending()) longestRemaining = std::max(longestRemaining, bus->remainingDistance());
        return Arrived(*bus);
      },
      15);

  ASSERT_TRUE(arrived);
  EXPECT_FALSE(leftTheMesh);
  // Measured along the corridor, not straight across: about 8 up plus 8 across.
  EXPECT_GT(longestRemaining, 14.0f);
  EXPECT_LT(Ground(bus->transform().position(), {9, 0, 9}), 0.06f);
  EXPECT_FLOAT_EQ(bus->remainingDistance(), 0);
  EXPECT_FALSE(bus->hasPath());
  EXPECT_LT(glm::length(bus->velocity()), 1e-3f);
  // Turned to face the last leg (+x is heading 90).
  EXPECT_NEAR(bus->transform().eulerAngles().y, 90, 10);
  EXPECT_NEAR(bus->transform().position().y, 0, 0.15f);
}

// FartherThan answers from the straight line where it can; it must answer as
// the path's length does, round the corner too (a line shorter than the reach,
// a path longer), and from the pending ask to the arrival.
TEST_F(NavigationTest, FartherThanAnswersAsThePathLengthDoes) {
  ASSERT_TRUE(world.navigation().BuildSurface("Vehicle", LCorridor()));
  NavAgent* bus = Spawn("bus", {1, 0, 1});
  ASSERT_TRUE(bus->SetDestination({9, 0, 9}));
  int compared = 0;
  const bool arrived = world.RunUntil(
      [&] {
        for (float reach : {0.1f, 0.35f, 3.0f, 12.0f}) {
          const bool quick = bus->FartherThan(reach);
          EXPECT_EQ(quick, bus->pathPending() || bus->remainingDistance() > reach) << "reach " << reach;
          ++compared;
        }
        return Arrived(*bus);
      },
      15);
  ASSERT_TRUE(arrived);
  EXPECT_GT(compared, 200);
  EXPECT_FALSE(bus->FartherThan(0.1f));
}

TEST_F(NavigationTest, SamplePositionSnapsAndFindPathTurnsTheCorner) {
  Navigation& navigation = world.navigation();
  ASSERT_TRUE(navigation.BuildSurface("Vehicle", LCorridor()));

  Vector3 nearest;
  // The point lies half a unit outside the edge at x = 0, within the search distance of 1.
  ASSERT_TRUE(navigation.SamplePosition("Vehicle", {-0.5f, 0, 5}, 1.0f, nearest));
  EXPECT_TRUE(InsideL(nearest));
  EXPECT_GT(nearest.x, 0.2f);  // kept the agent radius clear of the edge
  EXPECT_NEAR(nearest.z, 5, 0.05f);
  // The nearest ground is 3 units away on either side, at x = 2 and at z = 8, so a search distance
  // of 1 does not reach it.
  EXPECT_FALSE(navigation.SamplePosition("Vehicle", {5, 0, 5}, 1.0f, nearest));  // inside the L's bend
  EXPECT_FALSE(navigation.SamplePosition("Vehicle", {1, 6, 5}, 1.0f, nearest));  // high above
  EXPECT_FALSE(navigation.SamplePosition("Passenger", {1, 0, 5}, 1.0f, nearest));

  // A quad turned a quarter round lies along z; wound either way it is still ground.
  NavMeshSource turned;
  // Size 10 by 2 turned by 90 degrees covers x 29..31 and z -5..5.
  turned.AddQuad({30, 0, 0}, {10, 2}, 90);
  // Swapping two corners of each triangle reverses its winding without moving it.
  for (size_t i = 0; i < turned.triangles.size(); i += 3) std::swap(turned.triangles[i + 1], turned.triangles[i + 2]);
  ASSERT_TRUE(navigation.BuildSurface("Turned", turned));
  // (30, 4) lies only on the turned quad and (34, 0) only on an unturned one, so the pair shows
  // that the angle was applied.
  EXPECT_TRUE(navigation.SamplePosition("Turned", {30, 0, 4}, 0.1f, nearest));
  EXPECT_FALSE(navigation.SamplePosition("Turned", {34, 0, 0}, 0.1f, nearest));

  std::vector<Vector3> corners;
  ASSERT_TRUE(navigation.FindPath("Vehicle", {1, 0, 1}, {9, 0, 9}, corners));
  // Start, end and at least one corner for the bend.
  ASSERT_GE(corners.size(), 3u);
  EXPECT_LT(Ground(corners.front(), {1, 0, 1}), 0.05f);
  EXPECT_LT(Ground(corners.back(), {9, 0, 9}), 0.05f);
  // A straight line from (1, 1) to (9, 9) would have its midpoint at (5, 5), outside the L, so a
  // path that ignored the bend is caught here.
  for (size_t i = 1; i < corners.size(); ++i) EXPECT_TRUE(InsideL((corners[i - 1] + corners[i]) * 0.5f));
  EXPECT_FALSE(navigation.FindPath("Vehicle", {1, 0, 1}, {30, 0, 30}, corners));
}

TEST_F(NavigationTest, OffMeshDestinationsAndAgentsAreRefused) {
  ASSERT_TRUE(world.navigation().BuildSurface("Vehicle", LCorridor()));
  NavAgent* bus = Spawn("bus", {1, 0, 1});
  LogCapture log;
  EXPECT_FALSE(bus->SetDestination({6, 0, 4}));
  EXPECT_TRUE(log.Contains("off the \"Vehicle\" navigation mesh", LogLevel::Warning));
  world.RunFrames(30);
  EXPECT_FALSE(bus->hasPath());
  EXPECT_FALSE(bus->pathPending());
  EXPECT_LT(Ground(bus->transform().position(), {1, 0, 1}), 1e-3f);

  NavAgent* lost = Spawn("lost", {20, 0, 20});
  EXPECT_TRUE(log.Contains("NavAgent lost at", LogLevel::Debug)) << "an agent enabled off the mesh is noted, as a routine line";
  EXPECT_FALSE(lost->isOnNavMesh());
  EXPECT_FALSE(lost->SetDestination({1, 0, 5}));
  EXPECT_EQ(lost->remainingDistance(), 0);

  NavAgent* walker = Spawn("walker", {1, 0, 1}, "Passenger");
  EXPECT_TRUE(log.Contains("no walkable surface \"Passenger\"", LogLevel::Warning));
  EXPECT_FALSE(walker->isOnNavMesh());
  world.RunFrames(5);
  EXPECT_LT(Ground(lost->transform().position(), {20, 0, 20}), 1e-3f);
}

TEST_F(NavigationTest, HeadOnAgentsArriveWithAvoidanceOnAndOff) {
  for (const bool avoidance : {true, false}) {
    SCOPED_TRACE(avoidance ? "avoidance on" : "avoidance off");
    // Hides the fixture's world, so the second pass does not meet the agents of the first.
    World world;
    ASSERT_TRUE(world.navigation().BuildSurface("Vehicle", Strip()));
    std::vector<NavAgent*> agents;
    for (const float x : {1.0f, 19.0f}) {
      GameObject* object = world.CreateObject("car");
      object->transform().SetPosition({x, 0, 0});
      // Added without the construction bracket, so these agents are enabled with their default
      // surface name, which is the "Vehicle" built above.
      agents.push_back(object->AddComponent<NavAgent>());
      agents.back()->SetObstacleAvoidance(avoidance);
    }
    ASSERT_TRUE(agents[0]->SetDestination({19, 0, 0}));
    ASSERT_TRUE(agents[1]->SetDestination({1, 0, 0}));
    float closest = 100;
    const bool arrived = world.RunUntil(
        [&] {
          closest = std::min(closest, Ground(agents[0]->transform().position(), agents[1]->transform().position()));
          return Arrived(*agents[0]) && Arrived(*agents[1]);
        },
        20);
    EXPECT_TRUE(arrived);
    // Both start on the line z = 0. Without avoidance their centres nearly coincide as they pass,
    // but positions are sampled once per frame, so the limit is 0.3 and not 0.
    if (avoidance)
      EXPECT_GT(closest, 0.7f);  // radii 0.5 each: they steer round each other
    else
      EXPECT_LT(closest, 0.3f);  // they walk through each other
  }
}

TEST_F(NavigationTest, StoppedAgentHaltsKeepsItsPathAndResumes) {
  ASSERT_TRUE(world.navigation().BuildSurface("Vehicle", Strip()));
  NavAgent* bus = Spawn("bus", {1, 0, 0});
  ASSERT_TRUE(bus->SetDestination({19, 0, 0}));
  world.RunFrames(60);
  bus->SetStopped(true);
  EXPECT_TRUE(bus->isStopped());
  world.RunFrames(60);
  const Vector3 held = bus->transform().position();
  world.RunFrames(60);
  EXPECT_LT(Ground(bus->transform().position(), held), 1e-3f);
  EXPECT_LT(glm::length(bus->velocity()), 1e-3f);
  EXPECT_TRUE(bus->hasPath());
  EXPECT_GT(bus->remainingDistance(), 5.0f);
  // Held still, as a passenger waiting in line is: the crowd does not step it.
  EXPECT_EQ(world.navigation().steppedAgentCount(), 0);

  bus->SetStopped(false);
  world.RunFrames(1);
  EXPECT_EQ(world.navigation().steppedAgentCount(), 1);
  EXPECT_TRUE(world.RunUntil([&] { return Arrived(*bus); }, 10));
  EXPECT_LT(Ground(bus->transform().position(), {19, 0, 0}), 0.06f);
}

// A passenger waiting in line: arrived, no new target. The crowd stops
// stepping it and it reads as a standing agent does, until something moves it.
TEST_F(NavigationTest, AnAgentStandingWhereItArrivedCostsNoCrowdStepUntilItMovesAgain) {
  Navigation& navigation = world.navigation();
  ASSERT_TRUE(navigation.BuildSurface("Vehicle", Strip()));
  NavAgent* first = Spawn("first", {1, 0, 0});
  NavAgent* second = Spawn("second", {1, 0, 1});
  ASSERT_TRUE(first->SetDestination({8, 0, 0}));
  ASSERT_TRUE(second->SetDestination({12, 0, 1}));
  world.RunFrames(5);
  EXPECT_EQ(navigation.steppedAgentCount(), 2);
  ASSERT_TRUE(world.RunUntil([&] { return Arrived(*first) && Arrived(*second); }, 10));
  world.RunFrames(2);
  EXPECT_EQ(navigation.steppedAgentCount(), 0);
  const Vector3 stood = first->transform().position();
  world.RunFrames(120);
  EXPECT_EQ(first->transform().position(), stood);
  EXPECT_TRUE(first->isOnNavMesh());
  EXPECT_FALSE(first->pathPending());
  EXPECT_LE(first->remainingDistance(), 0.01f);
  EXPECT_EQ(first->velocity(), Vector3(0));
  // Told to stand, it stands: still no step.
  first->SetVelocity(Vector3(0));
  first->ResetPath();
  world.RunFrames(2);
  EXPECT_EQ(navigation.steppedAgentCount(), 0);

  // Sent on, it walks from where it stood.
  ASSERT_TRUE(first->SetDestination({16, 0, 0}));
  world.RunFrames(2);
  EXPECT_EQ(navigation.steppedAgentCount(), 1);
  EXPECT_TRUE(world.RunUntil([&] { return Arrived(*first); }, 10));
  EXPECT_LT(Ground(first->transform().position(), {16, 0, 0}), 0.06f);
  // Moved by other code, it joins the crowd where it now stands; disabled, it leaves.
  world.RunFrames(2);
  second->transform().SetPosition({4, 0, -1});
  world.RunFrames(1);
  EXPECT_EQ(navigation.steppedAgentCount(), 1);
  EXPECT_LT(Ground(second->transform().position(), {4, 0, -1}), 1e-3f);
  second->SetEnabled(false);
  EXPECT_EQ(navigation.steppedAgentCount(), 0);

  // A walker still sees it: one with avoidance steers round it as round an agent in the crowd.
  NavAgent* walker = Spawn("walker", {1, 0, 0});
  ASSERT_TRUE(walker->SetDestination({19, 0, 0}));
  float closest = 100;
  EXPECT_TRUE(world.RunUntil(
      [&] {
        closest = std::min(closest, Ground(walker->transform().position(), first->transform().position()));
        return Arrived(*walker);
      },
      20));
  EXPECT_GT(closest, 0.7f);  // radii 0.5 each
}

TEST_F(NavigationTest, TwoSurfacesKeepTheirOwnMeshAndCrowd) {
  Navigation& navigation = world.navigation();
  NavMeshSource road = Strip();
  // The bay covers x 30..34 and the strip ends at x = 20, so the two are separate pieces of one
  // surface.
  road.AddQuad({32, 0, 0}, {4, 4});  // a bay only vehicles reach
  ASSERT_TRUE(navigation.BuildSurface("Vehicle", road));
  ASSERT_TRUE(navigation.BuildSurface("Passenger", Strip()));

  NavAgent* bus = Spawn("bus", {10, 0, 0});
  NavAgent* walker = Spawn("walker", {1, 0, 0}, "Passenger");
  ASSERT_TRUE(bus->isOnNavMesh());
  ASSERT_TRUE(walker->isOnNavMesh());
  // The bay exists on the "Vehicle" mesh only, and a walker's destination is looked up on its own
  // surface.
  EXPECT_FALSE(walker->SetDestination({32, 0, 0}));

  // Both stand on the same line; in one crowd the walker would have to go round the bus.
  ASSERT_TRUE(walker->SetDestination({19, 0, 0}));
  float widest = 0;
  ASSERT_TRUE(world.RunUntil(
      [&] {
        // The bus stands at x = 10 on the walker's way from 1 to 19, so any sidestep would show in
        // z.
        widest = std::max(widest, std::fabs(walker->transform().position().z));
        return Arrived(*walker);
      },
      10));
  EXPECT_LT(widest, 0.05f);
  EXPECT_LT(Ground(bus->transform().position(), {10, 0, 0}), 1e-3f);
}

// Each case spoils one thing in a source or its settings. A failed build must log an error, must
// not create a surface under a new name, and must leave a surface already built under that name
// usable.
TEST_F(NavigationTest, BrokenSourcesLogAndFailKeepingTheOldSurface) {
  struct Case {
    const char* name;
    NavMeshSource source;
    NavBuildSettings settings;
  };
  NavMeshSource good = Strip();
  NavMeshSource ragged = good;
  // Leaves a number of indices that is not a multiple of three.
  ragged.triangles.pop_back();
  NavMeshSource outOfRange = good;
  // Refers to a vertex past the end of the list.
  outOfRange.triangles[4] = 99;
  NavMeshSource negative = good;
  negative.triangles[0] = -1;
  NavMeshSource notFinite = good;
  notFinite.vertices[2].y = std::numeric_limits<float>::quiet_NaN();
  NavMeshSource wall;
  // All four corners have z = 0, so the rectangle stands upright and offers no ground to walk on.
  wall.vertices = {{0, 0, 0}, {0, 3, 0}, {4, 3, 0}, {4, 0, 0}};
  wall.triangles = {0, 1, 2, 0, 2, 3};
  NavMeshSource collapsed;
  // Three equal corners make a triangle without area.
  collapsed.vertices = {{1, 0, 1}, {1, 0, 1}, {1, 0, 1}};
  collapsed.triangles = {0, 1, 2};
  NavMeshSource tooNarrow;
  // Valid ground, but the margin kept clear of the edges uses up a width of 0.5.
  tooNarrow.AddQuad({5, 0, 0}, {10, 0.5f});
  NavBuildSettings noCells;
  noCells.cellSize = 0;
  NavBuildSettings tinyCells;
  // On the 20 by 3 strip this would mean 200,000 by 30,000 cells, or six billion.
  tinyCells.cellSize = 0.0001f;

  const std::vector<Case> cases = {
      {"empty", NavMeshSource{}, {}},
      {"ragged", ragged, {}},
      {"out of range", outOfRange, {}},
      {"negative", negative, {}},
      {"not finite", notFinite, {}},
      {"wall", wall, {}},
      {"collapsed", collapsed, {}},
      {"too narrow", tooNarrow, {}},
      {"no cells", good, noCells},
      {"tiny cells", good, tinyCells},
  };
  Navigation& navigation = world.navigation();
  ASSERT_TRUE(navigation.BuildSurface("Kept", good));
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    LogCapture log;
    EXPECT_FALSE(navigation.BuildSurface("Broken", test.source, test.settings));
    EXPECT_TRUE(log.Contains("navigation surface \"Broken\" not built", LogLevel::Error));
    EXPECT_FALSE(navigation.HasSurface("Broken"));
    EXPECT_FALSE(navigation.BuildSurface("Kept", test.source, test.settings));
    Vector3 nearest;
    // Asked after each failed rebuild, so every case has to leave the old mesh answering.
    EXPECT_TRUE(navigation.SamplePosition("Kept", {10, 0, 0}, 0.5f, nearest));
  }
}

TEST_F(NavigationTest, RebuiltSurfaceCarriesWalkersOnAndClearedOneLeavesThemOff) {
  Navigation& navigation = world.navigation();
  ASSERT_TRUE(navigation.BuildSurface("Vehicle", Strip()));
  NavAgent* bus = Spawn("bus", {1, 0, 0});
  ASSERT_TRUE(bus->SetDestination({19, 0, 0}));
  world.RunFrames(60);

  // Replaces the surface under a walking agent. No new destination is set, so arriving shows that
  // the old one was carried over.
  ASSERT_TRUE(navigation.BuildSurface("Vehicle", Strip()));
  EXPECT_TRUE(bus->isOnNavMesh());
  EXPECT_TRUE(world.RunUntil([&] { return Arrived(*bus); }, 10));
  EXPECT_LT(Ground(bus->transform().position(), {19, 0, 0}), 0.06f);

  ASSERT_TRUE(bus->SetDestination({1, 0, 0}));
  world.RunFrames(30);
  // Unlike a rebuild, clearing takes away the path as well as the mesh, and the bus stays where it
  // was.
  navigation.ClearSurfaces();
  EXPECT_FALSE(bus->isOnNavMesh());
  EXPECT_FALSE(bus->hasPath());
  const Vector3 left = bus->transform().position();
  world.RunFrames(30);
  EXPECT_LT(Ground(bus->transform().position(), left), 1e-3f);

  // Waiting off the mesh, it joins the surface once one of its name is built.
  ASSERT_TRUE(navigation.BuildSurface("Vehicle", Strip()));
  // No frame runs between the build and this check, so joining happens during the build. The
  // destination has to be set again because the path was lost.
  EXPECT_TRUE(bus->isOnNavMesh());
  EXPECT_TRUE(bus->SetDestination({1, 0, 0}));
}

TEST_F(NavigationTest, WarpAndOutsideMovesTeleportTheAgent) {
  ASSERT_TRUE(world.navigation().BuildSurface("Vehicle", Strip()));
  NavAgent* bus = Spawn("bus", {1, 0, 0});
  ASSERT_TRUE(bus->SetDestination({19, 0, 0}));
  world.RunFrames(10);

  ASSERT_TRUE(bus->Warp({15, 0, 1}));
  EXPECT_LT(Ground(bus->transform().position(), {15, 0, 1}), 1e-3f);
  EXPECT_FALSE(bus->hasPath());
  // z = 30 is far off the strip. A refused warp leaves the agent where the successful one put it.
  EXPECT_FALSE(bus->Warp({15, 0, 30}));
  EXPECT_LT(Ground(bus->transform().position(), {15, 0, 1}), 1e-3f);

  // A transform moved by other code takes the agent along, still heading for its destination.
  ASSERT_TRUE(bus->SetDestination({19, 0, 0}));
  world.RunFrames(2);
  bus->transform().SetPosition({5, 0, -1});
  world.RunFrames(1);
  // The slack of 0.2 allows for the step the agent walks in the frame that follows the move.
  EXPECT_LT(Ground(bus->transform().position(), {5, 0, -1}), 0.2f);
  EXPECT_TRUE(world.RunUntil([&] { return Arrived(*bus); }, 10));
}

TEST_F(NavigationTest, DestroyingAgentsMidPathIsClean) {
  Navigation& navigation = world.navigation();
  ASSERT_TRUE(navigation.BuildSurface("Vehicle", Strip()));
  std::vector<NavAgent*> agents;
  for (int i = 0; i < 4; ++i) {
    // The cars start at x = 1, 2, 3 and 4, all on the line z = 0.
    agents.push_back(Spawn("car" + std::to_string(i), {1.0f + i, 0, 0}));
    ASSERT_TRUE(agents.back()->SetDestination({19, 0, 0}));
  }
  world.Destroy(&agents[0]->gameObject());  // before its path is even taken
  world.RunFrames(30);
  world.Destroy(&agents[1]->gameObject());  // mid-path
  agents[2]->SetEnabled(false);
  world.RunFrames(1);
  // The rebuild comes after two agents were destroyed and one disabled, so only the last car is
  // left to be carried over, and it must still arrive.
  ASSERT_TRUE(navigation.BuildSurface("Vehicle", Strip()));
  EXPECT_TRUE(world.RunUntil([&] { return Arrived(*agents[3]); }, 10));
  // The surface was replaced while this agent was disabled. Enabling it joins the mesh that exists
  // now.
  agents[2]->SetEnabled(true);
  EXPECT_TRUE(agents[2]->isOnNavMesh());
  EXPECT_TRUE(agents[2]->SetDestination({1, 0, 0}));
  world.RunFrames(10);
  world.Destroy(&agents[3]->gameObject());
  world.RunFrames(1);
  // The world goes with agents still walking.
}

}  // namespace
}  // namespace curb
