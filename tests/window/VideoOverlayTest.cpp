// The desktop's rewarded video: it takes every press while it shows, pays
// only once watched to the end, and a close gives nothing.

#include <gtest/gtest.h>

#include "platform/host/SimulatedHost.h"
#include "platform/window/VideoOverlay.h"

namespace curb {
namespace {

const Vector2 kScreen(540, 960);

Vector2 Centre(const Rect& r) { return r.center(); }

TEST(VideoOverlay, PaysOnlyAVideoWatchedToTheEnd) {
  // The host holds whether a video shows and which messages wait, so the overlay's effect is read
  // from there.
  SimulatedHost host;
  VideoOverlay overlay(host);
  EXPECT_FALSE(overlay.Press(Centre(VideoOverlay::ClaimButton(kScreen)), kScreen)) << "no video: the game gets the press";

  host.Call("openVideo");
  // Half a second short of the end, so the claim below is swallowed without paying.
  overlay.Update(VideoOverlay::kVideoSeconds - 0.5f);
  EXPECT_TRUE(overlay.Press(Centre(VideoOverlay::ClaimButton(kScreen)), kScreen));
  EXPECT_TRUE(host.videoShowing()) << "claimed before the end";
  EXPECT_EQ(host.pendingMessages(), 0);

  // Updates add up: the video is now half a second past its end.
  overlay.Update(1);
  EXPECT_TRUE(overlay.Press({10, kScreen.y - 10}, kScreen)) << "a press beside the buttons is swallowed";
  EXPECT_TRUE(host.videoShowing());
  EXPECT_TRUE(overlay.Press(Centre(VideoOverlay::ClaimButton(kScreen)), kScreen));
  EXPECT_FALSE(host.videoShowing());
  EXPECT_EQ(host.pendingMessages(), 1);
}

TEST(VideoOverlay, ClosingGivesNoRewardAndTheNextVideoStartsOver) {
  SimulatedHost host;
  VideoOverlay overlay(host);
  host.Call("openVideo");
  // Exactly the full length already counts as finished, so the close below gives up a reward that
  // could have been claimed.
  overlay.Update(VideoOverlay::kVideoSeconds);
  EXPECT_TRUE(overlay.finished());
  EXPECT_TRUE(overlay.Press(Centre(VideoOverlay::CloseButton(kScreen)), kScreen));
  EXPECT_FALSE(host.videoShowing());
  EXPECT_EQ(host.pendingMessages(), 0);

  host.Call("openVideo");
  // If the first video's time carried over, this 0.1 would still count as finished and the claim
  // below would pay at once.
  overlay.Update(0.1f);
  EXPECT_FALSE(overlay.finished()) << "a new video is watched from its start";
  overlay.Press(Centre(VideoOverlay::ClaimButton(kScreen)), kScreen);
  EXPECT_TRUE(host.videoShowing());
}

TEST(VideoOverlay, ButtonsStayOnScreenAndApart) {
  for (Vector2 screen : {Vector2(540, 960), Vector2(1080, 1920), Vector2(320, 480), Vector2(960, 540)}) {
    const Rect close = VideoOverlay::CloseButton(screen), claim = VideoOverlay::ClaimButton(screen);
    for (const Rect& r : {close, claim}) {
      EXPECT_GE(r.x, 0);
      EXPECT_GE(r.y, 0);
      EXPECT_LE(r.x + r.width, screen.x);
      EXPECT_LE(r.y + r.height, screen.y) << screen.x << " x " << screen.y;
    }
    // Only the centres are tested: a press in the middle of one button must not land in the other.
    // Buttons overlapping at their edges would still pass.
    EXPECT_FALSE(close.Contains(claim.center()));
    EXPECT_FALSE(claim.Contains(close.center()));
  }
}

}  // namespace
}  // namespace curb
