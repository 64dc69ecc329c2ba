/*
 * Tests the emoji bubbles over passengers in a small world built by hand. The first group starts a
 * single show directly and follows its bubble through growing, pausing, shrinking and turning, and
 * through the loss of its passenger. The second group lets the emoji manager choose passengers
 * from the queue and measures when and where bubbles appear. Game time moves only when a test
 * ticks the world, and a bubble counts as showing while it is an active child of its passenger.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/PoolMgr.h"
#include "run/GameManager.h"
#include "run/VisitorController.h"
#include "platform/log/Log.h"
#include "platform/routines/RoutineScheduler.h"
#include "platform/scene/World.h"
#include "screens/Emoji.h"
#include "screens/EmojiManager.h"
#include "presentation/PopupTextManager.h"

namespace curb {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Heading in (-180, 180] degrees.
float Heading(const Transform& transform) {
  // fmod keeps the sign, so both ends need folding: 300 becomes -60 and -180 becomes 180. A
  // heading just below 360 thus compares as close to 0.
  float y = std::fmod(transform.eulerAngles().y, 360.0f);
  if (y > 180) y -= 360;
  if (y <= -180) y += 360;
  return y;
}

// The popup manager with two emoji templates, the emoji rhythm, and a level
// controller that never starts (its object is inactive), so the queue is
// exactly the passengers a test puts there.
class EmojiTest : public ::testing::Test {
 protected:
  EmojiTest() {
    GameObject* controller = world.CreateObject("GameManager");
    // Has to come before AddComponent, so that the controller is never on an active object.
    controller->SetActive(false);
    game = controller->AddComponent<GameManager>();
    for (const char* name : {"EmojiA", "EmojiB"})
      world.templates().Add({name, [](GameObject& root) { root.AddComponent<Emoji>(); }});
    popups = world.CreateObject("PopupTextManager")->AddComponent<PopupTextManager>();
    popups->emojiTemplates = {world.templates().Find("EmojiA"), world.templates().Find("EmojiB")};
    emoji = world.CreateObject("EmojiManager")->AddComponent<EmojiManager>();
    // Runs one frame so that the new components are set up before a test uses them.
    world.Tick(kFrame);
  }

  // Creates a passenger without queueing it, which is enough for the single-bubble tests. Queue is
  // what also hands it to the controller.
  GameObject* Passenger(Vector3 position = Vector3(0), float yaw = 0) {
    GameObject* object = world.CreateObject("Passenger" + std::to_string(passengers.size()));
    object->transform().SetPositionAndRotation(position, Euler(0, yaw, 0));
    passengers.push_back(object->AddComponent<VisitorController>());
    return object;
  }
  void Queue(int count) {
    for (int i = 0; i < count; ++i) {
      Passenger();
      game->AddVisitor(passengers.back());
    }
  }

  // The active bubble on `object`, if any.
  static Emoji* BubbleOn(GameObject& object) {
    for (Transform* child : object.transform().children())
      if (auto* bubble = child->gameObject().GetComponent<Emoji>(); bubble && child->gameObject().activeSelf())
        return bubble;
    return nullptr;
  }
  // The queue place of the passenger showing a bubble, or -1.
  int Showing() const {
    // If several passengers showed bubbles, the one nearest the front would be reported.
    for (size_t i = 0; i < game->currentVisitors.size(); ++i)
      if (BubbleOn(game->currentVisitors[i]->gameObject())) return static_cast<int>(i);
    return -1;
  }

  struct Appearance {
    int place;
    double time;
  };
  // Game seconds from now on, with every bubble that appeared meanwhile.
  std::vector<Appearance> Watch(float seconds) {
    // Counts only changes from no bubble to some bubble. One already up at the start is left out,
    // and so would be one that replaced another without a free frame between them. The rhythm's
    // waits of 10 s or more outlast a bubble, which is gone after about 6.5 s.
    std::vector<Appearance> seen;
    int before = Showing();
    for (int frame = 0; frame < static_cast<int>(seconds / kFrame + 0.5f); ++frame) {
      world.Tick(kFrame);
      const int now = Showing();
      if (now >= 0 && before < 0) seen.push_back({now, world.time().time()});
      before = now;
    }
    return seen;
  }
  void Advance(float seconds) { world.RunFrames(static_cast<int>(seconds / kFrame + 0.5f), kFrame); }

  // Declared before the world, so it is destroyed after it and still exists while the world is
  // torn down.
  LogCapture log;
  World world;
  GameManager* game = nullptr;
  PopupTextManager* popups = nullptr;
  EmojiManager* emoji = nullptr;
  std::vector<VisitorController*> passengers;
};

// ---------------------------------------------------------------- one bubble

TEST_F(EmojiTest, ABubblePopsUpOverItsPassengerForSixSecondsOfGameTime) {
  // The bubble is there without a tick, since the coroutine runs to its first wait when started.
  // It sits three units above the passenger and ignores the passenger's yaw of 90.
  GameObject* passenger = Passenger(Vector3(5, 0, 2), 90);
  popups->StartCoroutine(popups->ShowNPCPopup(passenger));
  Emoji* bubble = BubbleOn(*passenger);
  ASSERT_NE(bubble, nullptr);
  Transform& t = bubble->transform();
  EXPECT_TRUE(Approximately(t.position(), Vector3(5, 3, 2)));
  EXPECT_LT(Angle(t.rotation(), Euler(40, 0, 0)), 0.01f);
  EXPECT_EQ(t.localScale(), Vector3(0));

  Advance(0.5f);
  EXPECT_NEAR(t.localScale().x, 1, 1e-3f);
  world.time().timeScale = 0;
  // Ten seconds of frames would outlast the whole show if it did not run on scaled time.
  Advance(10);
  EXPECT_TRUE(bubble->gameObject().activeSelf()) << "frozen while paused";
  world.time().timeScale = 1;
  // 0.5 + 5.6 puts the show at 6.1 s, when shrinking has begun; the next 0.45 s brings it to 6.55
  // s, when it is over.
  Advance(5.6f);
  EXPECT_TRUE(bubble->gameObject().activeSelf());
  EXPECT_LT(t.localScale().x, 1) << "shrinking after 6 s";
  Advance(0.45f);
  EXPECT_FALSE(bubble->gameObject().activeSelf());
  EXPECT_NE(t.parent(), &passenger->transform()) << "back in the pool";
}

TEST_F(EmojiTest, APassengerDestroyedUnderItsBubbleEndsTheShowQuietly) {
  GameObject* passenger = Passenger();
  popups->StartCoroutine(popups->ShowNPCPopup(passenger));
  Advance(3);
  // Destroyed 3 s into the show. The 5 s that follow run past its normal end, so the routine has
  // met every later step without its passenger.
  world.Destroy(passenger);
  Advance(5);
  EXPECT_EQ(world.routines().CountOwnedBy(*popups), 0);
  EXPECT_FALSE(log.Contains("", LogLevel::Error));
}

TEST_F(EmojiTest, TheBubbleCancelsItsPassengersHeadingEverySecondFrame) {
  GameObject* passenger = Passenger(Vector3(0), 90);
  popups->StartCoroutine(popups->ShowNPCPopup(passenger));
  Transform& bubble = BubbleOn(*passenger)->transform();
  passenger->transform().SetRotation(Euler(0, 30, 0));
  // The bubble began at world yaw 0 under a passenger at 90, a local yaw of -90. With the
  // passenger now at 30, 30 - 90 gives -60.
  EXPECT_NEAR(Heading(bubble), -60, 0.01f) << "not before the first frame";

  world.Tick(kFrame);  // first frame after activation: turned
  EXPECT_NEAR(Heading(bubble), 0, 0.01f);
  EXPECT_NEAR(bubble.localEulerAngles().x, 40, 0.01f) << "the tilt stays";

  passenger->transform().SetRotation(Euler(0, 60, 0));
  world.Tick(kFrame);  // second: left alone
  EXPECT_NEAR(Heading(bubble), 30, 0.01f);
  world.Tick(kFrame);  // third: turned again
  EXPECT_NEAR(Heading(bubble), 0, 0.01f);
}

// ---------------------------------------------------------------- the rhythm

TEST_F(EmojiTest, EveryTenToFourteenSecondsOneOfTheFirstFifteenShowsAnEmoji) {
  // Thirty passengers reach well beyond the allowed places, so a pick too far back would find
  // someone and fail the check.
  Queue(30);
  emoji->Init();
  Advance(5);
  // If the first rhythm survived, its bubble would come 5 to 9 s after this call, below the 10 s
  // lower bound.
  emoji->Init();  // a restart drops the running rhythm
  const double restart = world.time().time();
  const std::vector<Appearance> seen = Watch(200);

  // Even at the longest wait of 14 s, 200 s hold 14 appearances, so 13 leaves one to spare.
  ASSERT_GE(seen.size(), 13u);
  EXPECT_GE(seen.front().time - restart, 10 - kFrame);
  EXPECT_LE(seen.front().time - restart, 14 + 2 * kFrame);
  std::set<long> gaps;
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(seen[i].place, EmojiManager::kQueuePlaces);
    if (i == 0) continue;
    // Measured from one appearance to the next, so the time the bubble is up falls inside the
    // wait.
    const double gap = seen[i].time - seen[i - 1].time;
    EXPECT_GE(gap, 10 - 2 * kFrame);
    EXPECT_LE(gap, 14 + 2 * kFrame);
    EXPECT_NEAR(gap, std::round(gap), 2 * kFrame) << "whole seconds";
    gaps.insert(std::lround(gap));
  }
  EXPECT_GE(gaps.size(), 3u) << "the wait is drawn each time";
}

TEST_F(EmojiTest, AnEmptyQueueEndsTheRhythmUntilTheNextLevelStart) {
  emoji->Init();
  // Longer than the longest wait, so the rhythm has met the empty queue and ended before anyone
  // joins it.
  Advance(15);
  Queue(5);
  EXPECT_TRUE(Watch(60).empty());
  emoji->Init();
  // 14.1 s covers the longest wait, while a second bubble would need at least 20 s, so exactly one
  // is expected.
  EXPECT_EQ(Watch(14.1f).size(), 1u);
}

}  // namespace
}  // namespace curb
