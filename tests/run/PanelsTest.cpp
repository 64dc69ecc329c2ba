/*
 * Opens and closes the tips panels on the hand-built level and checks the panel's own state, the
 * game's pause and tap flags, and the status lines in the log. Pausing follows the call at once,
 * while hiding waits for the closing animation, so the tests advance frames between the two. The
 * last-chance tests fill the slots instead and let the level reach that state by itself.
 */
#include <gtest/gtest.h>

#include "platform/ui/Widgets.h"
#include "tests/run/LevelFixture.h"

namespace curb {
namespace {

using playtest::kFrame;
using playtest::LevelFixture;

class PanelsTest : public ::testing::Test, public LevelFixture {};

TEST_F(PanelsTest, APausingPanelReportsItsStateOpensOnRealTimeAndUnpausesAtOnceWhenClosed) {
  GameObject* panel = tips->restartPanel;
  tips->OpenOrCloseRestart(true);
  EXPECT_TRUE(log.Contains("上报状态(未发出): 5"));
  EXPECT_TRUE(game->isPause());
  EXPECT_FALSE(game->canClick());
  EXPECT_TRUE(panel->activeSelf());
  // 33 frames, enough for the animation to finish. It has to advance although the game is paused.
  Advance(0.55f);
  EXPECT_TRUE(Approximately(panel->transform().localScale(), Vector3(1)));
  EXPECT_FLOAT_EQ(panel->GetComponent<CanvasGroup>()->alpha(), 1.0f);

  // Drops the line logged by opening, so the last check covers closing alone.
  log.Clear();
  tips->OpenOrCloseRestart(false);
  EXPECT_FALSE(game->isPause());
  EXPECT_TRUE(panel->activeSelf()) << "hidden only when the animation ends";
  Advance(0.55f);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(log.Contains("上报状态"));
}

TEST_F(PanelsTest, ClosingAPausingPanelLeavesTheLevelPausedWhileAnotherPausingPanelIsOpen) {
  tips->OpenOrCloseRestart(true);
  tips->OpenOrCloseVisitorRevive(true);
  tips->OpenOrCloseRestart(false);
  EXPECT_TRUE(game->isPause()) << "the revive offer still holds the level";
  EXPECT_FALSE(game->canClick());
  Advance(0.55f);
  EXPECT_TRUE(tips->visitorRevivePanel->activeSelf());
  EXPECT_FALSE(tips->restartPanel->activeSelf());
  // The last holder goes, so play resumes in this call, before any frame has run.
  tips->OpenOrCloseVisitorRevive(false);
  EXPECT_FALSE(game->isPause());
  EXPECT_TRUE(game->canClick());
}

TEST_F(PanelsTest, OpeningAgainReplaysTheOpeningFromZeroAndOutlivesAnEarlierClose) {
  GameObject* panel = tips->restartPanel;
  tips->OpenOrCloseRestart(true);
  Advance(0.55f);
  tips->OpenOrCloseRestart(true);
  EXPECT_TRUE(Approximately(panel->transform().localScale(), Vector3(0)));
  EXPECT_FLOAT_EQ(panel->GetComponent<CanvasGroup>()->alpha(), 0.0f);

  // A close cut short by an opening must not hide the panel when it would have ended.
  tips->OpenOrCloseRestart(false);
  // 12 frames, so the close is still under way when the panel is reopened.
  Advance(0.2f);
  tips->OpenOrCloseRestart(true);
  Advance(0.55f);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_TRUE(Approximately(panel->transform().localScale(), Vector3(1)));
}

TEST_F(PanelsTest, TheLastChancePanelReportsTenAndDoesNotPause) {
  // With the free slots full of green vehicles, the red passenger at the head has nowhere to
  // board.
  for (Slot slot : {Free1, Free2, Free3, Free4}) Park(slot, VisitorType::Green);
  Queue(VisitorType::Red);
  ASSERT_TRUE(RunUntil([&] { return game->isWaittingUsePropRevive(); }, 1.6f));
  EXPECT_TRUE(log.Contains("上报状态(未发出): 10"));
  EXPECT_FALSE(game->isPause());
  EXPECT_TRUE(tips->waittingUsePropRevivePanel->activeSelf());
}

TEST_F(PanelsTest, ClosingTheVipChoiceGivesTapsBackWhenItsAnimationEnds) {
  tips->OpenOrCloseVipSpotParkingTipsPanel(true);
  EXPECT_FALSE(game->canClick());
  EXPECT_FALSE(game->isPause()) << "the VIP choice does not pause";
  tips->OpenOrCloseVipSpotParkingTipsPanel(false);
  // Unlike the pausing panels, this one returns taps only after its closing animation.
  EXPECT_FALSE(game->canClick());
  Advance(0.55f);
  EXPECT_TRUE(game->canClick());
  EXPECT_FALSE(tips->vipPanel->activeSelf());
}

TEST_F(PanelsTest, ResumingPlayCancelsTheLastChanceCountdown) {
  for (Slot slot : {Free1, Free2, Free3, Free4}) Park(slot, VisitorType::Green);
  Queue(VisitorType::Red);
  ASSERT_TRUE(RunUntil([&] { return game->isWaittingUsePropRevive(); }, 1.6f));
  Advance(2.0f);
  EXPECT_EQ(tips->waittingUsePropReviveCountDownText->text, "即将失败:3");

  // Recycles the vehicle, then resets its slot, which leaves room in the lot again.
  slots->spotParkings[Free1]->currentCar->Init();
  slots->spotParkings[Free1]->Initialize();
  // Together with the 2 s above this passes the 6.1 s after which the next test sees an offer, so
  // a countdown still running would show up.
  Advance(6.5f);
  EXPECT_FALSE(tips->spotParkingRevivePanelIsOpened);
  EXPECT_FALSE(tips->visitorRevivePanelIsOpened);
  EXPECT_FALSE(game->isPause());
}

TEST_F(PanelsTest, WithNoSlotLeftToUnlockTheCountdownOffersThePassengerRefresh) {
  // Both video slots must be unlocked and then filled too; otherwise unlocking one would still be
  // on offer. The VIP slot stays empty and does not count as room.
  slots->spotParkings[Video1]->UnLockSpotParking();
  slots->spotParkings[Video2]->UnLockSpotParking();
  for (Slot slot : {Free1, Free2, Free3, Free4, Video1, Video2}) Park(slot, VisitorType::Green);
  Queue(VisitorType::Red);
  ASSERT_TRUE(RunUntil([&] { return game->isWaittingUsePropRevive(); }, 1.6f));
  Advance(6.1f);
  EXPECT_TRUE(tips->visitorRevivePanelIsOpened);
  EXPECT_FALSE(tips->spotParkingRevivePanelIsOpened);
  EXPECT_TRUE(log.Contains("上报状态(未发出): 8"));
}

}  // namespace
}  // namespace curb
