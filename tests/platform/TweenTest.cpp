/*
 * Steps a World frame by frame and compares positions, callback counts and frame numbers with
 * values worked out by hand. A frame is 1/60 s, so 30 frames are half a second and a one-second
 * tween ends on frame 60. Most tests share the fixture's world, while table-driven ones build a
 * new World for each case so that nothing carries over. Values in mid-flight are compared with a
 * tolerance, but end values mostly exactly, because a tween is expected to land on its end and not
 * just near it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/UiTweens.h"
#include "platform/ui/Widgets.h"

namespace curb {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The world must stay the first member: the other members are initialised from it in declaration
// order.
class TweenWorld : public ::testing::Test {
 protected:
  World world;
  TweenManager& tweens = world.tweens();
  GameObject* box = world.CreateObject("box");
  Transform& t = box->transform();

  float X() const { return box->transform().localPosition().x; }
  // Lets a callback record the frame it ran on.
  int Frame() const { return static_cast<int>(world.time().frameCount()); }
};

// The back and elastic curves leave the 0 to 1 range on the way, so results must not be clamped:
// InBack is about -0.088 at half time.
TEST(TweenEase, ValuesAtSamplePoints) {
  struct Case {
    Ease ease;
    float t;
    float expected;
  };
  const Case cases[] = {
      {Ease::Linear, 0.25f, 0.25f},       {Ease::InSine, 0.5f, 0.29289322f}, {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},       {Ease::InCubic, 0.5f, 0.125f},     {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InBack, 0.5f, -0.0876975f},  {Ease::OutBack, 0.5f, 1.0876975f}, {Ease::OutBounce, 0.2f, 0.3025f},
      {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::OutElastic, 0.1f, 1.25f},   {Ease::OutElastic, 0.5f, 1.015625f},
  };
  for (const Case& c : cases) EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5f) << static_cast<int>(c.ease);
  // Every curve must give exactly 0 and 1 at its ends. The loop stops at OutElastic, so an ease
  // declared after it would not be checked.
  for (int e = 0; e <= static_cast<int>(Ease::OutElastic); ++e) {
    EXPECT_EQ(EaseValue(static_cast<Ease>(e), 0.0f), 0.0f) << e;
    EXPECT_EQ(EaseValue(static_cast<Ease>(e), 1.0f), 1.0f) << e;
  }
}

TEST_F(TweenWorld, RunsForItsDurationWithOutQuadByDefaultAndLandsOnTheEnd) {
  GameObject* other = world.CreateObject("other");
  int completeFrame = 0;
  // No ease is set, so this one shows the default: out-quad at half time is 1 - 0.5 * 0.5 = 0.75,
  // where the linear one stands at 0.5.
  tweens.LocalMove(t, Vector3(1, 0, 0), 1.0f)->OnComplete([&] { completeFrame = Frame(); });
  tweens.LocalMove(other->transform(), Vector3(1, 0, 0), 1.0f)->SetEase(Ease::Linear);

  world.RunFrames(30);
  EXPECT_NEAR(X(), 0.75f, 1e-4f);  // out-quad at half time
  EXPECT_NEAR(other->transform().localPosition().x, 0.5f, 1e-4f);
  // Ten frames more than needed, so a completion that came late or twice would change the recorded
  // frame.
  world.RunFrames(40);
  EXPECT_EQ(completeFrame, 60);
  EXPECT_EQ(t.localPosition(), Vector3(1, 0, 0));
  EXPECT_EQ(tweens.activeCount(), 0);
}

// Starts one tween from its first Update, in the middle of a frame.
class MakesTweenInUpdate : public Component {
 public:
  float seen = -1;
  void Update() override {
    if (made_) return;
    made_ = true;
    // Going from 0 to 60 in one second linearly adds exactly 1 per frame, so the value seen is the
    // number of frames stepped.
    world()
        .tweens()
        .Float(
            0, 60, 1.0f, [this](float v) { seen = v; }, &gameObject())
        ->SetEase(Ease::Linear);
  }

 private:
  bool made_ = false;
};

TEST_F(TweenWorld, TweenMadeDuringAFrameMovesAtThatFramesTweenStep) {
  auto* maker = box->AddComponent<MakesTweenInUpdate>();
  world.Tick(kFrame);
  // A value of 1 means the tween was stepped in the frame that made it; -1 would mean that its
  // setter had not run.
  EXPECT_NEAR(maker->seen, 1.0f, 1e-4f);
}

TEST_F(TweenWorld, WorldAndLocalKindsReachTheirEnds) {
  GameObject* parent = world.CreateObject("parent");
  parent->transform().SetPosition(Vector3(10, 0, 0));
  parent->transform().SetRotation(Euler(0, 90, 0));
  // With false the child keeps its local pose, so it starts at the parent's position and at 90
  // degrees in the world.
  t.SetParent(&parent->transform(), false);

  tweens.Move(t, Vector3(0, 0, 3), 0.5f);
  tweens.Rotate(t, Vector3(0, 45, 0), 0.5f)->SetEase(Ease::Linear);
  tweens.Scale(t, 2.0f, 0.5f);
  world.RunFrames(15);
  EXPECT_NEAR(Angle(t.rotation(), Euler(0, 67.5f, 0)), 0.0f, 0.05f);  // the short way from 90 to 45
  world.RunFrames(15);
  // The world end is reached through the parent's rotation, so it is compared with a tolerance;
  // the local ends below are exact.
  EXPECT_TRUE(Approximately(t.position(), Vector3(0, 0, 3)));
  EXPECT_NEAR(Angle(t.rotation(), Euler(0, 45, 0)), 0.0f, 0.05f);
  EXPECT_EQ(t.localScale(), Vector3(2));

  tweens.LocalMove(t, Vector3(1, 2, 3), 0.5f);
  tweens.LocalRotate(t, Vector3(0, 0, 30), 0.5f);
  world.RunFrames(30);
  EXPECT_EQ(t.localPosition(), Vector3(1, 2, 3));
  EXPECT_NEAR(Angle(t.localRotation(), Euler(0, 0, 30)), 0.0f, 0.05f);
  EXPECT_TRUE(Approximately(t.position(), parent->transform().TransformPoint(Vector3(1, 2, 3))));
}

TEST_F(TweenWorld, TimeScaleZeroFreezesGameTimeButNotRealTime) {
  GameObject* panel = world.CreateObject("panel");
  tweens.LocalMove(t, Vector3(1, 0, 0), 1.0f)->SetEase(Ease::Linear);
  // SetUpdate(true) puts this tween on real time, so it finishes while timeScale is 0.
  tweens.LocalMove(panel->transform(), Vector3(1, 0, 0), 1.0f)->SetEase(Ease::Linear)->SetUpdate(true);
  world.time().timeScale = 0;
  world.RunFrames(60);
  EXPECT_EQ(X(), 0.0f);
  EXPECT_EQ(panel->transform().localPosition().x, 1.0f);
  world.time().timeScale = 1;
  world.RunFrames(30);
  // Only the 30 frames since the clock resumed count; the 60 frozen ones add nothing.
  EXPECT_NEAR(X(), 0.5f, 1e-4f);
}

TEST_F(TweenWorld, DelayWaitsAndStartValueIsReadWhenTheTweenStarts) {
  auto tween = tweens.LocalMove(t, Vector3(2, 0, 0), 0.5f)->SetDelay(0.5f)->SetEase(Ease::Linear);
  world.RunFrames(20);
  t.SetLocalPosition(Vector3(1, 0, 0));  // moved by someone else during the delay
  // These ten frames end the 0.5 s delay exactly, so the tween has not moved yet and Elapsed,
  // which leaves the delay out, is still 0.
  world.RunFrames(10);
  EXPECT_EQ(X(), 1.0f);
  EXPECT_NEAR(tween->Elapsed(), 0.0f, 1e-4f);
  world.RunFrames(15);
  // Had the start been read when the tween was made, x would be 1.0 here: half of the way from 0
  // to 2.
  EXPECT_NEAR(X(), 1.5f, 1e-4f);  // halfway from where it stood at the start
  EXPECT_NEAR(tween->Elapsed(), 0.25f, 1e-4f);
}

TEST_F(TweenWorld, LoopTypesAndRelativeEnds) {
  struct Case {
    const char* name;
    int loops;
    LoopType type;
    bool relative;
    float at06;  // x after 0.6 s
    float atEnd;
  };
  // From x 0.5 towards 1 in 0.5 s per loop, linear.
  const Case cases[] = {
      {"restart x2", 2, LoopType::Restart, false, 0.6f, 1.0f},
      {"yoyo x2 ends at the start", 2, LoopType::Yoyo, false, 0.9f, 0.5f},
      {"yoyo x3", 3, LoopType::Yoyo, false, 0.9f, 1.0f},
      {"incremental x2", 2, LoopType::Incremental, false, 1.1f, 1.5f},
      {"relative", 1, LoopType::Restart, true, 1.5f, 1.5f},
  };
  for (const Case& c : cases) {
    World w;
    Transform& moved = w.CreateObject("moved")->transform();
    moved.SetLocalPosition(Vector3(0.5f, 0, 0));
    auto tween = w.tweens().LocalMove(moved, Vector3(1, 0, 0), 0.5f)->SetEase(Ease::Linear)->SetLoops(c.loops, c.type);
    // Set before the first frame, while the tween has not started.
    if (c.relative) tween->SetRelative();
    w.RunFrames(36);
    EXPECT_NEAR(moved.localPosition().x, c.at06, 1e-4f) << c.name;
    // 96 frames are 1.6 s in all, enough for the longest case of three loops.
    w.RunFrames(60);
    EXPECT_EQ(moved.localPosition().x, c.atEnd) << c.name;
    EXPECT_FALSE(tween->IsActive()) << c.name;
  }
}

// Each case acts on a linear one-second tween at half time, then lets the world run well past its
// end. Ending normally counts as one completion and one kill; a plain Kill leaves x at 0.5 and
// completes nothing.
TEST_F(TweenWorld, CompleteAndKillCallbacksFireExactlyOnce) {
  struct Case {
    const char* name;
    std::function<void(const TweenPtr&)> act;  // at half time
    int completes;
    int kills;
    float x;
    bool active;
  };
  // Declared outside the loop because one case in the table captures it.
  int completes = 0;
  const Case cases[] = {
      {"runs out", [](const TweenPtr&) {}, 1, 1, 1.0f, false},
      {"Complete", [](const TweenPtr& tw) { tw->Complete(); }, 1, 1, 1.0f, false},
      {"Kill(true)", [](const TweenPtr& tw) { tw->Kill(true); }, 1, 1, 1.0f, false},
      {"Kill", [](const TweenPtr& tw) { tw->Kill(); }, 0, 1, 0.5f, false},
      {"Kill then Complete and Kill(true)",
       [](const TweenPtr& tw) {
         // Only this first Kill has an effect; the two calls after it must neither move the object
         // to its end nor fire callbacks.
         tw->Kill();
         tw->Complete();
         tw->Kill(true);
       },
       0, 1, 0.5f, false},
      {"Pause", [](const TweenPtr& tw) { tw->Pause(); }, 0, 0, 0.5f, true},
      {"Complete from its own OnUpdate",
       [](const TweenPtr& tw) { tw->OnUpdate([weak = std::weak_ptr<Tween>(tw)] { weak.lock()->Complete(); }); }, 1, 1,
       1.0f, false},
      {"Kill(true) and Complete from its own OnComplete",
       [&completes](const TweenPtr& tw) {
         // This replaces the loop's own OnComplete, so it has to count for itself; if both ran,
         // the total would be 2. The weak pointer keeps the tween from owning itself through its
         // callback.
         tw->OnComplete([&completes, weak = std::weak_ptr<Tween>(tw)] {
           ++completes;
           weak.lock()->Kill(true);
           weak.lock()->Complete();
         });
       },
       1, 1, 1.0f, false},
      {"endless loops cannot complete",
       [](const TweenPtr& tw) {
         // Without a last loop there is no end to jump to, so Complete must leave the tween
         // running. The -1 for x means the position is not checked.
         tw->SetLoops(-1);
         tw->Complete();
       },
       0, 0, -1, true},
  };
  for (const Case& c : cases) {
    completes = 0;
    int kills = 0;  // before the world: its end kills what still runs
    World w;
    Transform& moved = w.CreateObject("moved")->transform();
    auto tween = w.tweens().LocalMove(moved, Vector3(1, 0, 0), 1.0f)->SetEase(Ease::Linear);
    tween->OnComplete([&] { ++completes; })->OnKill([&] { ++kills; });
    w.RunFrames(30);
    c.act(tween);
    w.RunFrames(120);
    // Checked while the world is still alive, since its end would add a kill for the tweens still
    // active.
    EXPECT_EQ(completes, c.completes) << c.name;
    EXPECT_EQ(kills, c.kills) << c.name;
    if (c.x >= 0) {
      EXPECT_NEAR(moved.localPosition().x, c.x, 1e-4f) << c.name;
    }
    EXPECT_EQ(tween->IsActive(), c.active) << c.name;
  }
}

// The timeline: move and scale from 0 to 0.5 s, a gap to 0.75 s, the callback there, then the last
// move to 1 s. The inserted call sits at 0.25 s and does not make the sequence longer.
TEST_F(TweenWorld, SequenceOrdersAppendJoinIntervalInsertAndCallbacks) {
  GameObject* other = world.CreateObject("other");
  std::vector<std::string> events;
  // Makes a callback that logs its name and frame, such as "first@30". The name is captured by
  // copy because the callback runs long after this call returns.
  auto note = [&](std::string what) {
    return [&events, this, what] { events.push_back(what + "@" + std::to_string(Frame())); };
  };

  auto first = tweens.LocalMove(t, Vector3(1, 0, 0), 0.5f)->SetEase(Ease::Linear)->OnComplete(note("first"));
  auto seq = tweens.Sequence();
  seq->Append(first)
      ->Join(tweens.Scale(other->transform(), 2.0f, 0.5f)->OnComplete(note("joined")))
      ->AppendInterval(0.25f)
      ->AppendCallback(note("callback"))
      ->Append(tweens.LocalMove(t, Vector3(3, 0, 0), 0.25f)->SetEase(Ease::Linear)->OnComplete(note("last")))
      ->Insert(0.25f, tweens.DelayedCall(0, note("inserted")))
      ->OnComplete(note("sequence"));
  EXPECT_FLOAT_EQ(seq->Duration(), 1.0f);
  {
    LogCapture log;
    // The call is refused with one log line, and "first@30" among the events below shows that the
    // child still ran.
    first->Kill();  // a child belongs to its sequence
    EXPECT_EQ(log.lines().size(), 1u);
  }
  world.RunFrames(51);
  // Frame 51 is 6 of 15 frames into the last move: 1 + 2 * 0.4 = 1.8.
  EXPECT_NEAR(X(), 1.8f, 1e-3f);  // the last move starts where the first one ended
  world.RunFrames(21);
  // Order matters within a frame too: children finish in the order they were added, and the
  // sequence completes after its last child.
  const std::vector<std::string> expected = {"inserted@15", "first@30", "joined@30",
                                             "callback@45", "last@60",  "sequence@60"};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(X(), 3.0f);
  EXPECT_FALSE(first->IsActive());
}

// First three restarting loops, then a yoyo sequence that starts from where those left the box, at
// x 1.
TEST_F(TweenWorld, SequenceLoopsRestartOrYoyoTheWholeTimeline) {
  int calls = 0;
  int completes = 0;
  auto seq = tweens.Sequence();
  seq->Append(tweens.LocalMove(t, Vector3(1, 0, 0), 0.5f)->SetEase(Ease::Linear))
      ->AppendCallback([&] { ++calls; })
      ->SetLoops(3)
      ->OnComplete([&] { ++completes; });
  // 0.55 s is 0.05 s into the second loop, a tenth of the move.
  world.RunFrames(33);
  EXPECT_NEAR(X(), 0.1f, 1e-3f);  // the second loop started again from 0
  world.RunFrames(100);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(X(), 1.0f);

  auto yoyo = tweens.Sequence();
  yoyo->Append(tweens.LocalMove(t, Vector3(3, 0, 0), 0.5f)->SetEase(Ease::Linear))->SetLoops(2, LoopType::Yoyo);
  world.RunFrames(45);
  // At 0.75 s the way back from 3 to 1 is half done.
  EXPECT_NEAR(X(), 2.0f, 1e-3f);  // on its way back
  world.RunFrames(30);
  EXPECT_EQ(X(), 1.0f);
  EXPECT_FALSE(yoyo->IsActive());
}

TEST_F(TweenWorld, ShakeStaysWithinStrengthAndEndsExactlyAtTheStart) {
  const Vector3 home(2, 3, 4);
  const Quaternion facing = Euler(0, 30, 0);
  t.SetLocalPosition(home);
  t.SetLocalRotation(facing);
  // With no strength on z, the shake must not touch that axis at all.
  const Vector3 strength(1, 0.5f, 0);
  tweens.ShakePosition(t, 0.5f, strength);
  tweens.ShakeRotation(t, 0.5f, Vector3(0, 0, 5));
  Vector3 largest(0);
  // One frame short of the 0.5 s, so the limits are checked only while the shake runs; frame 30
  // then has to restore the start exactly.
  for (int frame = 0; frame < 29; ++frame) {
    world.Tick(kFrame);
    const Vector3 offset = glm::abs(t.localPosition() - home);
    largest = glm::max(largest, offset);
    EXPECT_LE(offset.x, strength.x + 1e-5f);
    EXPECT_LE(offset.y, strength.y + 1e-5f);
    EXPECT_EQ(offset.z, 0.0f);
    EXPECT_LE(Angle(t.localRotation(), facing), 5.0f + 1e-2f);
  }
  EXPECT_GT(glm::length(largest), 0.3f);  // it did shake
  world.RunFrames(1);
  EXPECT_EQ(t.localPosition(), home);
  EXPECT_EQ(t.localRotation(), facing);
  EXPECT_EQ(tweens.activeCount(), 0);
}

TEST_F(TweenWorld, ShakeVibratesVibratoTimesPerSecondAndFades) {
  struct Case {
    bool fadeOut;
    float peakAtLeast;  // frames sample the fading swings between their ends
    float lastSwingAtMost;
  };
  // Without fading, a swing reaches full strength; with it, the peak may be as low as 0.5 and the
  // last swing must be at most 0.2.
  for (const Case& c : {Case{false, 0.999f, 1.0f}, Case{true, 0.5f, 0.2f}}) {
    World w;
    Transform& shaken = w.CreateObject("shaken")->transform();
    // No randomness: straight back and forth along y, 10 swings in 1 s.
    w.tweens().ShakePosition(shaken, 1.0f, Vector3(0, 1, 0), 10, 0, c.fadeOut)->SetEase(Ease::Linear);
    int crossings = 0;
    float previous = 0;
    float peak = 0;
    float lastPeak = 0;
    for (int frame = 0; frame < 60; ++frame) {
      w.Tick(kFrame);
      const float y = shaken.localPosition().y;
      // The product is negative only when y changed sign. Zeros are not stored in `previous`, so a
      // frame that lands exactly on 0 does not hide a crossing.
      if (y * previous < 0) {
        ++crossings;
        // Starting over at each crossing leaves the height of the final swing here at the end.
        lastPeak = 0;
      }
      if (y != 0) previous = y;
      peak = std::max(peak, std::fabs(y));
      lastPeak = std::max(lastPeak, std::fabs(y));
    }
    // Nine swings on alternating sides change sign eight times.
    EXPECT_EQ(crossings, 8) << c.fadeOut;  // 9 swings out, then home
    EXPECT_GE(peak, c.peakAtLeast) << c.fadeOut;
    EXPECT_LE(peak, 1.0f + 1e-5f) << c.fadeOut;
    EXPECT_LE(lastPeak, c.lastSwingAtMost + 1e-3f) << c.fadeOut;
  }
}

// Each run builds its own world, so the seed is all that differs. Equal seeds must give identical
// floats, not just close ones.
TEST(TweenShake, SameSeedShakesTheSameWay) {
  auto trace = [](uint64_t seed) {
    World w(WorldOptions{seed});
    Transform& shaken = w.CreateObject("shaken")->transform();
    w.tweens().ShakePosition(shaken, 0.5f, Vector3(1, 1, 1));
    std::vector<float> xs;
    for (int frame = 0; frame < 30; ++frame) {
      w.Tick(kFrame);
      xs.push_back(shaken.localPosition().x);
    }
    return xs;
  };
  EXPECT_EQ(trace(7), trace(7));
  EXPECT_NE(trace(7), trace(8));
}

// Three tweens belong to the box: the plain move, a sequence that reaches it only through a child,
// and a sequence that names it with SetTarget. The move of the other object and the untargeted
// delayed call stay, which leaves two active.
TEST_F(TweenWorld, KillByTargetKillsItsTweensAndSequencesOnly) {
  GameObject* other = world.CreateObject("other");
  int kills = 0;
  tweens.LocalMove(t, Vector3(1, 0, 0), 1.0f)->OnKill([&] { ++kills; });
  tweens.Sequence()->AppendInterval(0.2f)->Append(tweens.Scale(t, 2.0f, 1.0f))->OnKill([&] { ++kills; });
  tweens.Sequence()->AppendCallback([] {})->AppendInterval(1.0f)->SetTarget(box)->OnKill([&] { ++kills; });
  auto spared = tweens.LocalMove(other->transform(), Vector3(1, 0, 0), 1.0f);
  tweens.DelayedCall(1.0f, [] {});
  world.RunFrames(10);

  // A sequence counts once; its child is not added to the result.
  EXPECT_EQ(tweens.Kill(box), 3);
  EXPECT_EQ(kills, 3);
  EXPECT_EQ(tweens.activeCount(), 2);
  EXPECT_TRUE(spared->IsActive());
  world.RunFrames(70);
  EXPECT_EQ(kills, 3);
  EXPECT_EQ(other->transform().localPosition().x, 1.0f);
}

// A bare value for setters to write through a raw pointer, which dangles once the object is freed.
class Gauge : public Component {
 public:
  float value = 0;
};

TEST(TweenSafety, DestroyedTargetIsNeverTouchedOrCalledBack) {
  World world;
  auto& tweens = world.tweens();
  GameObject* doomed = world.CreateObject("doomed");
  auto* gauge = doomed->AddComponent<Gauge>();
  auto* group = doomed->AddComponent<CanvasGroup>();
  bool dead = false;
  int afterDeath = 0;
  // Counts only calls made after the object was destroyed; earlier ones are normal.
  auto tally = [&] {
    if (dead) ++afterDeath;
  };
  auto touch = [&, gauge](float v) {
    tally();
    gauge->value = v;
  };
  // A mix of tween kinds, each tied to the doomed object by its transform, an explicit owner or a
  // child.
  std::vector<TweenPtr> handles = {
      tweens.Move(doomed->transform(), Vector3(5), 1.0f),
      tweens.ShakeRotation(doomed->transform(), 1.0f, Vector3(10)),
      tweens.Float(0, 1, 1.0f, touch, doomed),
      tweens.To(
          doomed,
          [&, gauge] {
            tally();
            return gauge->value;
          },
          touch, 2.0f, 1.0f),
      tweens.DelayedCall(0.5f, tally, doomed),
      FadeGroup(tweens, *group, 0, 1.0f),
      tweens.Sequence()->Append(tweens.Scale(doomed->transform(), 2.0f, 1.0f))->AppendCallback(tally),
  };
  for (const auto& handle : handles) handle->OnUpdate(tally)->OnComplete(tally)->OnKill(tally);
  world.RunFrames(10);

  world.Destroy(doomed);
  // Set after Destroy returns, so callbacks that run inside Destroy itself are not counted.
  dead = true;
  world.RunFrames(90);  // the object is freed at the end of the first of these
  // The handles outlive the object, and completing or killing through them must not bring a
  // callback back.
  for (const auto& handle : handles) {
    EXPECT_FALSE(handle->IsActive());
    handle->Complete();
    handle->Kill(true);
  }
  EXPECT_EQ(afterDeath, 0);
  EXPECT_EQ(tweens.activeCount(), 0);
}

TEST(TweenSafety, TargetDestroyedInsideACallbackStopsTheRestOfTheStep) {
  World world;
  auto& tweens = world.tweens();
  GameObject* doomed = world.CreateObject("doomed");
  int afterDeath = 0;
  bool dead = false;
  // Runs from the sequence's callback at 0.1 s, so the object goes away while tweens are being
  // stepped.
  auto destroy = [&] {
    world.Destroy(doomed);
    dead = true;
  };
  // The sequence destroys the object, then would move it in the same step.
  tweens.Sequence()
      ->AppendInterval(0.1f)
      ->AppendCallback(destroy)
      ->Insert(0.1f, tweens.LocalMove(doomed->transform(), Vector3(1), 0.5f)->OnUpdate([&] { afterDeath += dead; }))
      ->OnComplete([&] { ++afterDeath; })
      ->OnKill([&] { ++afterDeath; });
  // A second tween on the same object, outside the sequence, must stop as well. Adding `dead`
  // counts an update only once the object is gone.
  tweens.LocalMove(doomed->transform(), Vector3(1), 1.0f)->OnUpdate([&] { afterDeath += dead; })->OnComplete([&] {
    ++afterDeath;
  });
  world.RunFrames(120);
  EXPECT_TRUE(dead);
  EXPECT_EQ(afterDeath, 0);
  EXPECT_EQ(tweens.activeCount(), 0);
}

TEST_F(TweenWorld, CallbacksMayKillAndCreateTweens) {
  int steps = 0;
  int selfKills = 0;
  int completes = 0;
  int madeLater = 0;
  // Holds its own handle: the manager must break that cycle once it is done.
  TweenPtr self = tweens.Float(0, 1, 1.0f, [](float) {});
  self->OnUpdate([&, self] {
        // Kills the tween from inside its own update; the count must then stay at 10.
        if (++steps == 10) self->Kill();
      })
      ->OnKill([&] { ++selfKills; })
      ->OnComplete([&] { ++completes; });

  // Killed at 0.1 s, long before its end, so its OnComplete must not run.
  TweenPtr victim = tweens.LocalMove(t, Vector3(9), 1.0f)->OnComplete([&] { ++completes; });
  tweens.DelayedCall(0.1f, [&] {
    victim->Kill();
    // Many new tweens while the manager is stepping.
    for (int i = 0; i < 100; ++i) tweens.DelayedCall(0.1f, [&] { ++madeLater; });
    // Due about 0.6 s in, after the hundred short calls have fired, so all of those still count.
    tweens.DelayedCall(0.5f, [&] { tweens.KillAll(); });
  });
  world.RunFrames(120);
  EXPECT_EQ(steps, 10);
  // Still one, although KillAll ran after the tween had killed itself.
  EXPECT_EQ(selfKills, 1);
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(madeLater, 100);
  EXPECT_EQ(tweens.activeCount(), 0);
}

// The 30 paused frames are not made up later: 30 frames before and 15 after give 45, so x and
// Elapsed are both 0.75.
TEST_F(TweenWorld, PausedTweenHoldsItsPlaceUntilPlayed) {
  auto tween = tweens.LocalMove(t, Vector3(1, 0, 0), 1.0f)->SetEase(Ease::Linear);
  world.RunFrames(30);
  tween->Pause();
  world.RunFrames(30);
  EXPECT_FALSE(tween->IsPlaying());
  EXPECT_NEAR(X(), 0.5f, 1e-4f);
  tween->Play();
  world.RunFrames(15);
  EXPECT_NEAR(X(), 0.75f, 1e-4f);
  EXPECT_NEAR(tween->Elapsed(), 0.75f, 1e-4f);
}

TEST_F(TweenWorld, UiTweensFadeAndMoveWidgets) {
  auto* group = box->AddComponent<CanvasGroup>();
  auto* image = box->AddComponent<Image>();
  auto* rect = box->AddComponent<RectTransform>();
  image->SetColor(Color{0.2f, 0.4f, 0.6f, 1});
  rect->SetAnchoredPosition(Vector2(7, 0));
  // The only tween here on real time, so it alone finishes while timeScale is 0.
  FadeGroup(tweens, *group, 0, 0.5f)->SetUpdate(true);
  FadeGraphic(tweens, *image, 0.5f, 0.5f);
  AnchorMoveY(tweens, *rect, 60, 0.5f);
  // The 0.6 s delay lets the 0.5 s vertical move finish first, so the two do not write the
  // position in the same frames.
  AnchorMove(tweens, *rect, Vector2(7, 0), 0.5f)->SetDelay(0.6f);
  world.time().timeScale = 0;  // panels animate while the game is paused
  world.RunFrames(30);
  EXPECT_EQ(group->alpha(), 0.0f);
  EXPECT_EQ(image->color().a, 1.0f);
  world.time().timeScale = 1;
  world.RunFrames(30);
  // Only alpha changes; the colour channels must come through exactly.
  EXPECT_EQ(image->color(), (Color{0.2f, 0.4f, 0.6f, 0.5f}));
  EXPECT_EQ(rect->anchoredPosition(), Vector2(7, 60));
  // 70 frames of game time are about 1.17 s, past the 0.6 s delay plus the 0.5 s move.
  world.RunFrames(40);
  EXPECT_EQ(rect->anchoredPosition(), Vector2(7, 0));
}

}  // namespace
}  // namespace curb
