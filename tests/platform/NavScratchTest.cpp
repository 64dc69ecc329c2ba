/*
 * Prints measurements of the navigation code without checking them, so the figures have to be read
 * from the test's output. It covers mesh height and edge snapping, the corners and timing of a
 * walk round an L, a corridor one unit wide, braking at high speed, and how close two oncoming
 * agents get. Each set-up has a World of its own, so agents and surfaces do not mix.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "platform/navigation/NavAgent.h"
#include "platform/scene/World.h"
namespace curb {
TEST(NavScratch, Numbers) {
  World world;
  // A quad is given by its centre and its size along x and z. These cover x 0..2, z 0..10 and x
  // 0..10, z 8..10, which overlap in a corner square.
  NavMeshSource l; l.AddQuad({1, 0, 5}, {2, 10}); l.AddQuad({5, 0, 9}, {10, 2});
  world.navigation().BuildSurface("Vehicle", l);
  Vector3 n; world.navigation().SamplePosition("Vehicle", {1,0,5}, 1, n); printf("mesh y at (1,5): %f\n", n.y);
  world.navigation().SamplePosition("Vehicle", {-0.5f,0,5}, 1, n); printf("edge snap x: %f\n", n.x);
  std::vector<Vector3> c; world.navigation().FindPath("Vehicle", {1,0,1}, {9,0,9}, c);
  for (auto& p : c) printf("corner %f %f %f\n", p.x, p.y, p.z);
  auto* go = world.CreateObject("bus"); go->transform().SetPosition({1,0,1});
  auto* a = go->AddComponent<NavAgent>();
  a->SetDestination({9,0,9});
  int frame = 0; int pendingEnd = -1; float firstRem = 0;
  // The value -1 marks a path still pending, so the first remaining distance is taken once, when
  // the path is ready.
  world.RunUntil([&]{ ++frame; if (pendingEnd < 0 && !a->pathPending()) { pendingEnd = frame; firstRem = a->remainingDistance(); }
     if (frame % 30 == 0) printf("f%d pos %.3f %.3f %.3f rem %.3f v %.3f yaw %.1f\n", frame, go->transform().position().x, go->transform().position().y, go->transform().position().z, a->remainingDistance(), glm::length(a->velocity()), go->transform().eulerAngles().y);
     return !a->pathPending() && a->remainingDistance() <= 0.01f; }, 20);
  printf("pending cleared frame %d first rem %f arrived frame %d (%.2fs)\n", pendingEnd, firstRem, frame, frame/60.0);
  // corridor 1 wide
  World w2; NavMeshSource s; s.AddQuad({5,0,0},{10,1}); printf("1-wide build %d\n", w2.navigation().BuildSurface("V", s));
  // The corridor spans z -0.5..0.5. Sampling on both edges shows how much of that width the mesh
  // keeps.
  w2.navigation().SamplePosition("V", {5,0,0.5f}, 1, n); printf("1-wide snap z %f\n", n.z);
  w2.navigation().SamplePosition("V", {5,0,-0.5f}, 1, n); printf("1-wide snap z %f\n", n.z);
  // fast vehicle autoBraking off
  for (int braking = 0; braking < 2; ++braking) {
    World w3; NavMeshSource st; st.AddQuad({10,0,0},{20,3}); w3.navigation().BuildSurface("Vehicle", st);
    auto* g = w3.CreateObject("car"); g->transform().SetPosition({1,0,0}); auto* ag = g->AddComponent<NavAgent>();
    // The way from x = 1 to 19 is 18 units, or 0.9 s at a constant speed of 20. Time beyond that
    // goes into speeding up and slowing down.
    ag->speed = 20; ag->acceleration = 60; ag->radius = 1; ag->autoBraking = braking; ag->SetDestination({19,0,0});
    int f = 0; w3.RunUntil([&]{ ++f; if (braking==0 && f%6==0) printf("  f%d x %.3f v %.3f rem %.3f pend %d\n", f, g->transform().position().x, glm::length(ag->velocity()), ag->remainingDistance(), ag->pathPending()); return !ag->pathPending() && ag->remainingDistance() <= 0.01f; }, 20);
    printf("speed 20 autoBraking %d arrived in %.2fs\n", braking, f/60.0);
  }
  // avoidance distances
  for (int av = 0; av < 2; ++av) {
    World w; NavMeshSource st; st.AddQuad({10,0,0},{20,3}); w.navigation().BuildSurface("Vehicle", st);
    NavAgent* x[2]; float xs[2] = {1,19};
    for (int i=0;i<2;++i){ auto* g = w.CreateObject("c"); g->transform().SetPosition({xs[i],0,0}); x[i]=g->AddComponent<NavAgent>(); x[i]->SetObstacleAvoidance(av);}
    x[0]->SetDestination({19,0,0}); x[1]->SetDestination({1,0,0});
    // Starts above the strip's length of 20, so the first measured distance replaces it.
    float closest = 100; int f=0;
    w.RunUntil([&]{ ++f; closest = std::min(closest, glm::distance(x[0]->transform().position(), x[1]->transform().position())); return !x[0]->pathPending() && x[0]->remainingDistance()<=0.01f && !x[1]->pathPending() && x[1]->remainingDistance()<=0.01f;}, 30);
    printf("avoid %d closest %.3f time %.2f\n", av, closest, f/60.0);
  }
}
}
