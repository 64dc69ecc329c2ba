/*
 * Checks coroutines that belong to a component: how long each wait lasts, when a routine resumes,
 * and what ends it early. StartCoroutine runs a routine up to its first wait, and later frames of
 * the World resume it. Owner holds the routines under test and records their progress in steps and
 * finished, which the tests read between frames. Stopping, deactivating or destroying the owner
 * must leave nothing behind in the scheduler.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/routines/RoutineScheduler.h"
#include "platform/scene/World.h"

namespace curb {
namespace {

class Owner : public Component {
 public:
  int steps = 0;
  bool finished = false;

  Routine GameWait(float seconds) {
    co_await WaitForSeconds(seconds);
    finished = true;
  }
  Routine RealWait(float seconds) {
    co_await WaitForSecondsRealtime(seconds);
    finished = true;
  }
  Routine FrameWait() {
    ++steps;
    co_await WaitForFrame();
    ++steps;
  }
  // The routine keeps only the pointer and reads it at each check, so the flag has to outlive the
  // wait.
  Routine Condition(const bool* flag) {
    co_await WaitUntil([flag] { return *flag; });
    finished = true;
  }
  // Has no end of its own, so it goes away only when something stops it.
  Routine Forever() {
    for (;;) {
      ++steps;
      co_await WaitForSeconds(0.1f);
    }
  }
  Routine Nested() {
    co_await Child();
    ++steps;
  }
  Routine Child() {
    co_await WaitForSeconds(0.5f);
    steps += 10;
  }
  // Stops the owner's routines while it is itself running, so the body still goes on as far as the
  // co_await and ends there.
  Routine StopsItself() {
    ++steps;
    StopAllCoroutines();
    co_await WaitForFrame();
    ++steps;  // never reached
  }
  Routine DestroysOwner() {
    co_await WaitForFrame();
    world().Destroy(&gameObject());
    // Touching steps is still valid here, because the object is removed only at the end of the
    // frame.
    ++steps;  // runs to the next suspension, then the frame dies
    co_await WaitForFrame();
    ++steps;
  }
  // The by-value pointer lives in the coroutine frame, so its use count tells whether that frame
  // still exists.
  Routine HoldsMemory(std::shared_ptr<int> held) {
    co_await WaitForSeconds(100);
    ++*held;
  }
};

// Frames of 1/60 s until `owner.finished`, or -1 after 600.
int FramesUntilFinished(World& world, Owner& owner) {
  for (int frame = 1; frame <= 600; ++frame) {
    world.Tick(1.0f / 60.0f);
    if (owner.finished) return frame;
  }
  return -1;
}

TEST(Routines, TheFourWaitsUnderTimeScaleOneAndZero) {
  struct Case {
    const char* name;
    float timeScale;
    int expectedFrames;  // -1: never within 10 s
  };
  // At 1/60 s a frame, 0.1 s takes 6 frames. At half speed each frame adds 1/120 s of game time,
  // so it takes 12; at scale 0 game time stands still and the wait never ends. Real time ignores
  // the scale and stays at 6.
  const Case cases[] = {{"game 0.1 s", 1, 6}, {"game 0.1 s paused", 0, -1}, {"game 0.1 s half speed", 0.5f, 12},
                        {"real 0.1 s", 1, 6}, {"real 0.1 s paused", 0, 6},  {"frame", 1, 1},
                        {"frame paused", 0, 1}};
  for (const Case& c : cases) {
    World world;
    world.time().timeScale = c.timeScale;
    auto* owner = world.CreateObject("o")->AddComponent<Owner>();
    const std::string name = c.name;
    // The first word of the name picks the routine, so renaming a case changes what it runs.
    if (name.starts_with("game")) owner->StartCoroutine(owner->GameWait(0.1f));
    if (name.starts_with("real")) owner->StartCoroutine(owner->RealWait(0.1f));
    if (name.starts_with("frame")) {
      owner->StartCoroutine(owner->FrameWait());
      EXPECT_EQ(owner->steps, 1) << "a routine runs at once up to its first wait";
      world.Tick(1.0f / 60.0f);
      EXPECT_EQ(owner->steps, 2) << c.name;
      continue;
    }
    EXPECT_EQ(FramesUntilFinished(world, *owner), c.expectedFrames) << c.name;
  }
}

TEST(Routines, WaitUntilChecksEveryFrameAndResumesWhenTheConditionHolds) {
  World world;
  world.time().timeScale = 0;  // conditions are not game time
  auto* owner = world.CreateObject("o")->AddComponent<Owner>();
  bool flag = false;
  owner->StartCoroutine(owner->Condition(&flag));
  world.RunFrames(5);
  EXPECT_FALSE(owner->finished);
  flag = true;
  world.RunFrames(1);
  EXPECT_TRUE(owner->finished);
}

TEST(Routines, StopOneStopAllAndDeactivationStopRoutines) {
  World world;
  auto* owner = world.CreateObject("o")->AddComponent<Owner>();
  RoutineHandle first = owner->StartCoroutine(owner->Forever());
  owner->StartCoroutine(owner->Forever());
  EXPECT_EQ(world.routines().CountOwnedBy(*owner), 2);
  owner->StopCoroutine(first);
  // Stopping through the handle also empties it, and the other routine of the same owner goes on.
  EXPECT_FALSE(first);
  EXPECT_EQ(world.routines().CountOwnedBy(*owner), 1);
  owner->StopAllCoroutines();
  EXPECT_EQ(world.routines().CountOwnedBy(*owner), 0);

  owner->StartCoroutine(owner->Forever());
  owner->gameObject().SetActive(false);
  // Deactivation ends the routine rather than pausing it, so nothing is left to resume.
  EXPECT_EQ(world.routines().size(), 0);
  EXPECT_FALSE(owner->StartCoroutine(owner->Forever())) << "inactive objects cannot start routines";
}

TEST(Routines, NestedRoutineRunsToItsEndBeforeTheParentGoesOn) {
  World world;
  auto* owner = world.CreateObject("o")->AddComponent<Owner>();
  owner->StartCoroutine(owner->Nested());
  // The child's 0.5 s takes 30 frames. After 29 nothing has changed; in the 30th the child adds 10
  // and the parent 1, so the parent resumes in the very frame in which the child ends.
  world.RunFrames(29);
  EXPECT_EQ(owner->steps, 0);
  world.RunFrames(1);
  EXPECT_EQ(owner->steps, 11);
  EXPECT_EQ(world.routines().size(), 0);
}

TEST(Routines, ARoutineThatStopsItselfOrDestroysItsOwnerEndsSafely) {
  World world;
  auto* owner = world.CreateObject("o")->AddComponent<Owner>();
  owner->StartCoroutine(owner->StopsItself());
  world.RunFrames(2);
  EXPECT_EQ(owner->steps, 1);

  auto* doomed = world.CreateObject("d")->AddComponent<Owner>();
  // Taken while the object lives, because doomed itself must not be used after the next frame.
  auto weak = doomed->gameObject().weak();
  doomed->StartCoroutine(doomed->DestroysOwner());
  world.RunFrames(1);  // destroys, and the object is gone at the end of the frame
  EXPECT_TRUE(weak.expired());
  // Further frames would resume a routine that had been left behind.
  world.RunFrames(3);
  EXPECT_EQ(world.routines().size(), 0);
}

TEST(Routines, DestroyingTheOwnerWhileARoutineWaitsFreesTheFrame) {
  World world;
  auto held = std::make_shared<int>(0);
  auto* owner = world.CreateObject("o")->AddComponent<Owner>();
  owner->StartCoroutine(owner->HoldsMemory(held));
  owner->StartCoroutine(owner->Nested());
  // One reference is the local, the other the parameter inside the suspended frame.
  EXPECT_EQ(held.use_count(), 2);
  world.Destroy(&owner->gameObject());
  world.RunFrames(1);
  EXPECT_EQ(held.use_count(), 1) << "the suspended frame was destroyed with its owner";
  // Still 0: the routine was dropped in mid-wait, not run on to its increment.
  EXPECT_EQ(*held, 0);
}

}  // namespace
}  // namespace curb
