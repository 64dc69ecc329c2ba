/*
 * Follows single passengers through their life: walking to a place in the queue, moving up,
 * boarding, riding, and coming back from the pool. The fixture adds a navigation surface and a
 * passenger with agent, animator and body, and Arrive queues one through the game controller. The
 * tests then step frames until a flag on the passenger changes and compare its position, parent,
 * triggers and flags. Positions are compared with small tolerances because an agent stops near its
 * target, not exactly on it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/NavMeshSurface.h"
#include "platform/render/Material.h"
#include "presentation/MaterialManager.h"
#include "tests/run/LevelFixture.h"

namespace curb {
namespace {

using playtest::kFrame;
using playtest::LevelFixture;

// Height is left out, so a difference in y between an agent and its target does not count as
// distance.
float GroundDistance(const Vector3& a, const Vector3& b) { return glm::length(Vector2(a.x - b.x, a.z - b.z)); }

// The level fixture with a walkway for passengers over the spawn point, the
// queue and the boarding point; the parked vehicles stand beyond its edge.
class VisitorControllerTest : public ::testing::Test, public LevelFixture {
 protected:
  VisitorControllerTest() {
    // Initialize depends on this manager for the body's material. The base constructor has already
    // run the first frame by now, so everything here joins a running level.
    materials = world.CreateObject("Materials")->AddComponent<MaterialManager>();

    GameObject* walkway = world.CreateObject("Walkway");
    auto* surface = walkway->AddComponent<NavMeshSurface>();
    // The name must equal the agent's surface in the template below, or the passengers have no
    // mesh to walk on.
    surface->surface = "Passenger";
    surface->quads.push_back({.center = {2, 0, -6.5f}, .size = {10, 9}});  // x -3..7, z -11..-2
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_TRUE(surface->Build());

    // Where boarding passengers walk before they hop in. It lies inside the walkway, while the
    // slots at z 0 are past its edge at z -2.
    points->carPoint = &world.CreateObject("CarPoint")->transform();
    points->carPoint->SetPosition({4, 0, -3});

    passengerTemplate = world.templates().Add({"Passenger", [](GameObject& root) {
                                                 auto* agent = root.AddComponent<NavAgent>();
                                                 agent->surface = "Passenger";
                                                 agent->radius = 0.3f;
                                                 root.AddComponent<Animator>();
                                                 auto* body = root.world().CreateObject("Body", &root.transform());
                                                 auto* render = body->AddComponent<MeshRenderer>();
                                                 // A recognisable starting material, which shows
                                                 // whether Initialize replaced it.
                                                 render->SetMaterial(std::make_shared<Material>("Plain"));
                                                 root.AddComponent<VisitorController>()->visitorRender = render;
                                               }});
  }

  // A passenger made and queued the way passenger generation does it.
  VisitorController* Arrive(VisitorType colour, const Vector3& at) {
    // Differs from the base class's Queue in using the full template and in calling Initialize,
    // which sets the colour and the material together. That happens before AddVisitor, which sends
    // the passenger walking.
    auto* visitor =
        PoolMgr::Of(world).Get(*passengerTemplate, at, Identity())->GetComponent<VisitorController>();
    visitor->Initialize(colour);
    game->AddVisitor(visitor);
    return visitor;
  }
  VisitorController* Arrive(VisitorType colour) { return Arrive(colour, points->visitorSpawnPoint->position()); }

  // The flag is also false for a passenger that never set out, so a test that needs a real walk
  // should check isMovingToQueue first.
  bool WalkEnds(VisitorController* visitor) {
    return RunUntil([&] { return !visitor->isMovingToQueue; }, 10.0f);
  }

  Vector3 QueuePosition(int index) const { return points->lineUpPositions[index]->position(); }

  MaterialManager* materials = nullptr;
  const Template* passengerTemplate = nullptr;
};

TEST_F(VisitorControllerTest, AQueuedPassengerWalksToItsPlaceAndStandsInLine) {
  VisitorController* visitor = Arrive(VisitorType::Red);
  EXPECT_FALSE(visitor->agent->obstacleAvoidance());
  Advance(0.3f);
  EXPECT_TRUE(visitor->isMovingToQueue);
  EXPECT_EQ(visitor->animator->currentState(), "Walk");

  ASSERT_TRUE(WalkEnds(visitor));
  EXPECT_LE(GroundDistance(visitor->transform().position(), QueuePosition(0)), 0.15f);
  EXPECT_FALSE(visitor->moveToQueueCoroutine);
  EXPECT_TRUE(visitor->agent->isStopped());
  // A further second of standing shows that the passenger settles into Idle and does not drift
  // from its place.
  Advance(1.0f);
  EXPECT_EQ(visitor->animator->currentState(), "Idle");
  EXPECT_EQ(visitor->animator->triggerHistory().back(), "Idle");
  EXPECT_LE(GroundDistance(visitor->transform().position(), QueuePosition(0)), 0.15f);
}

TEST_F(VisitorControllerTest, InitializeGivesTheBodyThePassengerMaterialOfItsColour) {
  struct Case {
    VisitorType colour;
    const char* material;  // null: the body keeps its material
  };
  // None and 42, a value with no colour of its own, cover the path where no material is found and
  // the body is left alone.
  const Case cases[] = {{VisitorType::Red, "ManRed"},
                        {VisitorType::DarkBlue, "ManDarkBlue"},
                        {VisitorType::Black, "ManBlack"},
                        {VisitorType::None, nullptr},
                        {static_cast<VisitorType>(42), nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.colour));
    auto* visitor = PoolMgr::Of(world)
                        .Get(*passengerTemplate, points->visitorSpawnPoint->position())
                        ->GetComponent<VisitorController>();
    // The pool may hand back the passenger from the previous case, still in its colour, so the
    // body is reset before each one.
    visitor->SetMaterial(std::make_shared<Material>("Plain"));
    visitor->Initialize(c.colour);
    EXPECT_EQ(visitor->visitorType, c.colour);
    if (c.material)
      EXPECT_EQ(visitor->visitorRender->sharedMaterial(), materials->GetMaterial(c.material));
    else
      EXPECT_EQ(visitor->visitorRender->material()->name, "Plain");
    // Returns the passenger to the pool for the next case.
    visitor->Init();
  }
}

TEST_F(VisitorControllerTest, APassengerMovedUpTwiceInQuickSuccessionEndsAtTheSecondPosition) {
  VisitorController* first = Arrive(VisitorType::Blue);
  VisitorController* second = Arrive(VisitorType::Blue);
  VisitorController* third = Arrive(VisitorType::Blue);
  Advance(0.5f);
  // The third passenger starts out for position 2. Each removal moves it up one, to 1 and then 0,
  // and the 0.15 s between them is 9 frames, so the second move arrives while it is still walking.
  for (VisitorController* gone : {first, second}) {
    ASSERT_TRUE(third->isMovingToQueue);
    // The passenger leaves the queue before it is recycled, and the positions are updated last, so
    // the remaining ones are placed without it.
    game->RemoveVisitor(gone);
    gone->Init();
    game->UpdateQueuePositions();
    Advance(0.15f);
  }
  ASSERT_TRUE(WalkEnds(third));
  EXPECT_LE(GroundDistance(third->transform().position(), QueuePosition(0)), 0.15f);
}

TEST_F(VisitorControllerTest, ANewTargetWithoutAStopLeavesTheRunningWalkOnItsWay) {
  VisitorController* visitor = Arrive(VisitorType::Blue);
  Advance(0.3f);
  // Only the stored target changes. The walk in progress keeps the destination it began with, so
  // redirecting a passenger means stopping its walk first.
  visitor->SetTargetPosition(QueuePosition(2));
  ASSERT_TRUE(WalkEnds(visitor));
  EXPECT_LE(GroundDistance(visitor->transform().position(), QueuePosition(0)), 0.15f);
  EXPECT_EQ(visitor->targetPosition, QueuePosition(2));
}

TEST_F(VisitorControllerTest, ABoardingPassengerWalksToTheBoardingPointAndHopsIntoItsSeat) {
  CarController* car = Park(Free1, VisitorType::Red);
  VisitorController* rider = Arrive(VisitorType::Red);
  Arrive(VisitorType::Blue);  // keeps the queue from emptying into a win
  // It boards at the first boarding step, still on its way to the queue.
  ASSERT_TRUE(RunUntil([&] { return rider->currentCar != nullptr; }, 0.2f));
  EXPECT_FALSE(rider->isMovingToQueue);
  EXPECT_FALSE(rider->moveToQueueCoroutine);

  // Tracks the last position on foot. Becoming a child of the vehicle marks the start of the hop,
  // and the check returns before the update, so the value kept is from the frame before.
  Vector3 lastWalked = rider->transform().position();
  ASSERT_TRUE(RunUntil(
      [&] {
        if (rider->transform().parent() == &car->transform()) return true;
        lastWalked = rider->transform().position();
        return false;
      },
      10.0f));
  EXPECT_EQ(rider->currentCar, car);
  // The walk ended at the boarding point, not at the queue position the passenger was first sent
  // to.
  EXPECT_LE(GroundDistance(lastWalked, points->carPoint->position()), 0.25f);
  EXPECT_FALSE(rider->rided);

  const int64_t hopStart = world.time().frameCount();
  ASSERT_TRUE(RunUntil([&] { return rider->rided; }, 0.5f));
  // About 12 frames, or 0.2 s at 60 frames a second, with one frame of slack either way.
  const int64_t hopFrames = world.time().frameCount() - hopStart;
  EXPECT_GE(hopFrames, 11);
  EXPECT_LE(hopFrames, 13);

  EXPECT_TRUE(Approximately(rider->transform().position(), car->seats[0]->position()));
  EXPECT_EQ(rider->transform().parent(), &car->transform());
  EXPECT_TRUE(Approximately(rider->transform().localScale(), Vector3(VisitorController::kSeatedScale)));
  // A quaternion and its negative describe the same rotation, so the absolute dot product is
  // compared: 1 means no rotation relative to the vehicle.
  EXPECT_GT(std::abs(glm::dot(rider->transform().localRotation(), Identity())), 0.9999f);
  EXPECT_FALSE(rider->agent->enabled());
  EXPECT_EQ(rider->animator->triggerHistory().back(), "Idle");
  EXPECT_FALSE(log.Contains("not on a navigation mesh", LogLevel::Warning));
  ASSERT_FALSE(audio->playedClips().empty());
  EXPECT_EQ(audio->playedClips().back(), audio->passengerGetInCarClip);

  // Seated, it moves with its vehicle.
  car->transform().SetPosition(car->transform().position() + Vector3(5, 0, 0));
  Advance(0.2f);
  EXPECT_TRUE(Approximately(rider->transform().position(), car->seats[0]->position()));
}

TEST_F(VisitorControllerTest, APassengerOffTheWalkwayStandsStillAndHopsStraightIntoItsSeat) {
  // x 20 is well beyond the walkway's edge at x 7, so the agent has no mesh under it.
  const Vector3 stand{20, 0, -5};
  VisitorController* stray = Arrive(VisitorType::Red, stand);
  Arrive(VisitorType::Blue);
  EXPECT_FALSE(stray->isMovingToQueue);
  EXPECT_FALSE(stray->moveToQueueCoroutine);
  Advance(0.3f);
  EXPECT_TRUE(Approximately(stray->transform().position(), stand));

  CarController* car = Park(Free1, VisitorType::Red);
  ASSERT_TRUE(RunUntil([&] { return stray->currentCar != nullptr; }, 0.2f));
  // There is no walk to the boarding point, so the passenger is already attached to the vehicle
  // when its assignment is first seen.
  EXPECT_EQ(stray->transform().parent(), &car->transform());
  // 15 frames, enough for the hop of about 12 but not for a walk as well.
  ASSERT_TRUE(RunUntil([&] { return stray->rided; }, 0.25f));
  EXPECT_TRUE(Approximately(stray->transform().position(), car->seats[0]->position()));
}

TEST_F(VisitorControllerTest, ARecycledSeatedPassengerComesBackStandingWithItsAgent) {
  CarController* car = Park(Free1, VisitorType::Red);
  VisitorController* rider = Arrive(VisitorType::Red);
  Arrive(VisitorType::Blue);
  ASSERT_TRUE(RunUntil([&] { return rider->rided; }, 10.0f));

  // Recycling has to detach the rider from the vehicle; otherwise it would keep following it and
  // inherit its scale.
  rider->Init();
  EXPECT_FALSE(rider->gameObject().activeSelf());
  EXPECT_FALSE(rider->transform().IsChildOf(car->transform()));

  VisitorController* again = Arrive(VisitorType::Green);
  // Everything below is about reuse, so it means something only if the pool returned the same
  // object.
  ASSERT_EQ(again, rider);
  EXPECT_FALSE(again->rided);
  EXPECT_EQ(again->currentCar, nullptr);
  // The world scale is checked rather than the local one, so a scale left over from a parent would
  // show too.
  EXPECT_TRUE(Approximately(again->transform().lossyScale(), Vector3(VisitorController::kStandingScale)));
  EXPECT_TRUE(again->agent->enabled());
  ASSERT_TRUE(WalkEnds(again));
  // The blue passenger still holds position 0, so this one lines up at 1.
  EXPECT_LE(GroundDistance(again->transform().position(), QueuePosition(1)), 0.15f);
}

TEST_F(VisitorControllerTest, EveryTriggerDrawsANewAnimationSpeed) {
  VisitorController* visitor = Arrive(VisitorType::Blue);
  Animator* animator = visitor->animator;
  // Walking appears twice in a row on purpose: setting the state it already has must still fire a
  // trigger and draw a speed.
  const VisitorState states[] = {VisitorState::LineUp, VisitorState::Walking, VisitorState::Riding,
                                 VisitorState::Walking, VisitorState::Walking};
  std::vector<float> speeds;
  for (int round = 0; round < 10; ++round) {
    for (VisitorState state : states) {
      // Ten rounds of five states give 50 draws, and each must add exactly one trigger to the
      // history.
      const size_t fired = animator->triggerHistory().size();
      visitor->SetVisitorState(state);
      ASSERT_EQ(animator->triggerHistory().size(), fired + 1);
      EXPECT_EQ(animator->triggerHistory().back(), state == VisitorState::Walking ? "Walk" : "Idle");
      EXPECT_GE(animator->speed, VisitorController::kMinAnimationSpeed);
      EXPECT_LE(animator->speed, VisitorController::kMaxAnimationSpeed);
      if (!speeds.empty()) {
        // Neighbouring speeds must differ, so a draw that repeats the previous value fails here.
        // Earlier values may come up again.
        EXPECT_NE(animator->speed, speeds.back());
      }
      speeds.push_back(animator->speed);
    }
  }

  // Without a usable agent the triggers are only cleared.
  animator->SetTrigger("Ride");
  visitor->agent->SetEnabled(false);
  // Counted after Ride was set by hand, so that trigger is not mistaken for one fired by
  // SetVisitorState.
  const size_t fired = animator->triggerHistory().size();
  visitor->SetVisitorState(VisitorState::Walking);
  EXPECT_EQ(animator->triggerHistory().size(), fired);
  EXPECT_FALSE(animator->IsTriggerSet("Ride"));
  EXPECT_EQ(animator->speed, speeds.back());
}

TEST_F(VisitorControllerTest, PausingFreezesTheWalk) {
  VisitorController* visitor = Arrive(VisitorType::Blue);
  Advance(0.3f);
  // Release below is given the same reason and owner as this hold.
  game->Hold(RunHold::Panel, game);
  const size_t fired = visitor->animator->triggerHistory().size();
  const Vector3 at = visitor->transform().position();
  Advance(1.0f);
  EXPECT_EQ(visitor->animator->triggerHistory().size(), fired);
  EXPECT_TRUE(Approximately(visitor->transform().position(), at));
  // The walk is suspended, not ended: the flag stays up for the whole pause, and after the release
  // the passenger goes on to its place without being sent again.
  EXPECT_TRUE(visitor->isMovingToQueue);

  game->Release(RunHold::Panel, game);
  ASSERT_TRUE(WalkEnds(visitor));
  EXPECT_LE(GroundDistance(visitor->transform().position(), QueuePosition(0)), 0.15f);
}

}  // namespace
}  // namespace curb
