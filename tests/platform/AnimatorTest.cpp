/*
 * Runs an Animator inside a World frame by frame and checks which state its triggers lead to and
 * how far its clip time has moved. Setting a trigger only stores it; the state changes when a
 * frame runs, so the checks sit on both sides of the RunFrames calls.
 */
#include <gtest/gtest.h>

#include "platform/animation/Animator.h"
#include "platform/scene/World.h"

namespace curb {
namespace {

TEST(AnimatorTriggers, TriggerEntersItsStateAtTheNextUpdate) {
  World world;
  auto* animator = world.CreateObject("Passenger")->AddComponent<Animator>();
  world.RunFrames(3);
  EXPECT_EQ(animator->currentState(), "Idle");
  animator->SetTrigger("Walk");
  EXPECT_EQ(animator->currentState(), "Idle");
  world.RunFrames(1);
  EXPECT_EQ(animator->currentState(), "Walk");
  EXPECT_FLOAT_EQ(animator->normalizedTime(), 0);
  EXPECT_FALSE(animator->IsTriggerSet("Walk"));  // consumed
  EXPECT_EQ(animator->triggerHistory(), (std::vector<std::string>{"Walk"}));
}

// One frame consumes one trigger, Walk before Ride, as they were set. The reset withdrew Idle, so
// the third frame finds nothing waiting and stays in Ride.
TEST(AnimatorTriggers, UnconsumedTriggersWaitUntilReset) {
  World world;
  auto* animator = world.CreateObject("Passenger")->AddComponent<Animator>();
  animator->SetTrigger("Walk");
  animator->SetTrigger("Ride");
  animator->SetTrigger("Idle");
  animator->ResetTrigger("Idle");
  world.RunFrames(1);
  EXPECT_EQ(animator->currentState(), "Walk");
  world.RunFrames(1);
  EXPECT_EQ(animator->currentState(), "Ride");
  world.RunFrames(1);
  EXPECT_EQ(animator->currentState(), "Ride");
}

TEST(AnimatorTime, ClipTimeFollowsSpeedAndTimeScaleAndLoops) {
  World world;
  auto* animator = world.CreateObject("Passenger")->AddComponent<Animator>();
  animator->SetClipLength("Idle", 2);
  animator->speed = 0.5f;
  world.RunFrames(10, 0.1f);  // 1 s at half speed over a 2 s clip
  EXPECT_NEAR(animator->normalizedTime(), 0.25f, 1e-4f);
  world.time().timeScale = 0;
  world.RunFrames(10, 0.1f);
  EXPECT_NEAR(animator->normalizedTime(), 0.25f, 1e-4f);
  world.time().timeScale = 2;
  animator->speed = 1;
  world.RunFrames(8, 0.1f);  // 1.6 s of game time: 0.8 of the clip, past its end
  // 0.25 + 0.8 = 1.05, which wraps round to 0.05.
  EXPECT_NEAR(animator->normalizedTime(), 0.05f, 1e-4f);
}

}  // namespace
}  // namespace curb
