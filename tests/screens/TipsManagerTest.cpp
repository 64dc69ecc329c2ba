/*
 * Plays the prompts of TipsManager in the play tests' level: the prop and revive panels, the ways
 * to pay for a revive, the tutorial gifts, the last-chance countdown, the reward banner and the
 * VIP choice. A typical path fills the slots, lets the countdown run out, pays on the revive panel
 * that opens, and then checks slots or queue, profile, popup and pause. The log shows the state
 * number that a panel reports, so tests clear it before the step they want to observe. Closing
 * takes effect on the game at once, but the panel object is switched off only after its animation.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "economy/PlayerPrefsManager.h"
#include "platform/host/SimulatedHost.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "presentation/LocalizationManager.h"
#include "tests/run/LevelFixture.h"

namespace curb {
namespace {

using playtest::kFrame;
using playtest::LevelFixture;

// A text the language table gets with this work; kept if the table has it.
void AddMissingText(std::string_view line) {
  // The key is the part before the first '='. An entry that is already there is left alone, so a
  // test then sees the real text and not this copy.
  LocalizationManager& texts = LocalizationManager::GetInstance();
  if (!texts.HasKey(line.substr(0, line.find('=')))) texts.Load(line, "test");
}

// More than the 100 coins of a new profile, so the coin payment is refused unless a test raises
// the balance first.
constexpr int kPrice = 150;

// The level scene of the play tests with a profile (100 coins, 3 free
// revives), the revive panels' buttons on the display and every prompt panel.
class TipsTest : public ::testing::Test, public LevelFixture {
 protected:
  TipsTest() {
    AddMissingText("Popup/NoSlotToUnlock=没有可以解锁的车位=No parking space left to unlock");
    world.SetStore(store.get());
    // Both revive panels get the full set of objects, because one revive count controls the
    // buttons and the text on both.
    for (RevivePanel* panel : {&hud->spotParkingRevivePanel, &hud->visitorRefreshRevivePanel}) {
      panel->closeButton = world.CreateObject("Close");
      panel->videoReviveButton = world.CreateObject("Video");
      panel->useRevivePropButton = world.CreateObject("UseRevive");
      panel->reviveNumText = world.CreateObject("ReviveNum")->AddComponent<Text>();
    }
    tips->visitorRefreshUsePanel = Panel("VisitorRefreshUse");
    tips->vehicleRefreshUsePanel = Panel("VehicleRefreshUse");
    tips->vipSpotParkingUsePanel = Panel("VipUse");
    // The gift button is a child of its panel but has its own active flag. A panel can therefore
    // be open while its button is hidden.
    tips->visitorRefreshGiftButton = world.CreateObject("Gift", &tips->visitorRefreshUsePanel->transform());
    tips->vehicleRefreshGiftButton = world.CreateObject("Gift", &tips->vehicleRefreshUsePanel->transform());
    tips->vipSpotParkingGiftButton = world.CreateObject("Gift", &tips->vipSpotParkingUsePanel->transform());
    tips->currentRewardPanel = Panel("CurrentReward");
    tips->currentRewardText = tips->currentRewardPanel->AddComponent<Text>();
    profile = world.CreateObject("Profile")->AddComponent<PlayerPrefsManager>();
    profile->Init();
  }
  // The stores and the host are members here and go before the world does.
  ~TipsTest() override {
    world.SetStore(nullptr);
    world.SetHost(nullptr);
  }
  int CoinSounds() const {
    int plays = 0;
    for (const std::string& clip : audio->playedClips()) plays += clip == audio->coinClip;
    return plays;
  }
  std::string LastPopup() const { return popups->shownMessages().empty() ? "" : popups->shownMessages().back(); }
  SpotParking* SlotAt(Slot slot) const { return slots->spotParkings[slot]; }
  // Every open slot holds a green vehicle and a red passenger heads the queue.
  void GetStuck(bool videoSlotsOpen) {
    // The Video slots must be unlocked before vehicles can be parked there. Passing false leaves
    // them locked, so a slot revive is still possible; passing true fills all six, and only the
    // passenger revive can help.
    if (videoSlotsOpen) {
      SlotAt(Video1)->UnLockSpotParking();
      SlotAt(Video2)->UnLockSpotParking();
    }
    for (Slot slot : {Free1, Free2, Free3, Free4}) Park(slot, VisitorType::Green);
    if (videoSlotsOpen)
      for (Slot slot : {Video1, Video2}) Park(slot, VisitorType::Green);
    // The queue is all red and every parked vehicle is green, so nobody can board.
    Queue(VisitorType::Red);
    Queue(VisitorType::Red);
  }
  // The countdown has run out and the revive offer is open.
  void RunOutTheLastChance() {
    // First the loss monitor has to notice the stuck level, then the countdown of six seconds has
    // to run out; 6.2 s leaves a little room. A failed ASSERT ends only this helper, so callers
    // that depend on a certain panel check it again.
    ASSERT_TRUE(RunUntil([&] { return game->isWaittingUsePropRevive(); }, 1.6f));
    ASSERT_TRUE(RunUntil([&] { return tips->spotParkingRevivePanelIsOpened || tips->visitorRevivePanelIsOpened; },
                         6.2f));
  }
  // A simulated host whose videos stay open until finished or closed.
  void UseRealVideos() {
    // Both steps are needed to keep the result open. The tests that skip them get the reward
    // within the call itself.
    world.SetHost(&host);
    Constant::instance->isTest = false;
  }
  // Passes the host's result to the world and then runs one frame, so that what follows from it
  // has happened before the checks.
  void Deliver() {
    host.Pump(world);
    world.Tick(kFrame);
  }

  std::unique_ptr<SqliteKeyValueStore> store = SqliteKeyValueStore::OpenInMemory();
  SimulatedHost host;
  PlayerPrefsManager* profile = nullptr;
};

// ---------------------------------------------------------------- panel switches

TEST_F(TipsTest, EachPanelSwitchReportsItsStateAndPauses) {
  struct Switch {
    const char* name;
    std::function<void(bool)> openOrClose;
    GameObject* panel;
    int state;
  };
  // The three prop-use panels all report 6, so the log cannot tell them apart. The panel pointer
  // in each row shows that the right one opened.
  const Switch switches[] = {
      {"restart", [&](bool b) { tips->OpenOrCloseRestart(b); }, tips->restartPanel, 5},
      {"passenger refresh", [&](bool b) { tips->OpenOrCloseUseVisitorRefreshProp(b); }, tips->visitorRefreshUsePanel,
       6},
      {"vehicle refresh", [&](bool b) { tips->OpenOrCloseUseVehicleRefreshProp(b); }, tips->vehicleRefreshUsePanel, 6},
      {"VIP slot", [&](bool b) { tips->OpenOrCloseUseVipSpotParkingProp(b); }, tips->vipSpotParkingUsePanel, 6},
      {"slot revive", [&](bool b) { tips->OpenOrCloseSpotParkingRevive(b); }, tips->spotParkingRevivePanel, 7},
      {"passenger revive", [&](bool b) { tips->OpenOrCloseVisitorRevive(b); }, tips->visitorRevivePanel, 8},
  };
  for (const Switch& entry : switches) {
    SCOPED_TRACE(entry.name);
    log.Clear();
    entry.openOrClose(true);
    EXPECT_TRUE(log.Contains("上报状态(未发出): " + std::to_string(entry.state)));
    EXPECT_TRUE(game->isPause());
    EXPECT_TRUE(entry.panel->activeSelf());
    entry.openOrClose(false);
    // Checked before any time passes: play resumes while the panel is still closing.
    EXPECT_FALSE(game->isPause());
    Advance(0.55f);
    EXPECT_FALSE(entry.panel->activeSelf());
  }
  // Opens both revive panels together to show that each has its own flag and that opening one does
  // not clear the other.
  tips->OpenOrCloseSpotParkingRevive(true);
  tips->OpenOrCloseVisitorRevive(true);
  EXPECT_TRUE(tips->spotParkingRevivePanelIsOpened);
  EXPECT_TRUE(tips->visitorRevivePanelIsOpened);
  tips->OpenOrCloseSpotParkingRevive(false);
  tips->OpenOrCloseVisitorRevive(false);
  EXPECT_FALSE(tips->spotParkingRevivePanelIsOpened);
  EXPECT_FALSE(tips->visitorRevivePanelIsOpened);
}

// ---------------------------------------------------------------- slot unlock

struct Payment {
  const char* way;
  // The manager is passed in instead of captured, so a table of payments can be made outside the
  // fixture and used by several tests.
  std::function<void(TipsManager&)> choose;
  // Both results assume a start with 200 coins and 3 free revives, which the loops set before each
  // payment.
  int moneyAfter;
  int revivesAfter;
};

std::vector<Payment> UnlockPayments() {
  return {
      {"coins", [](TipsManager& tips) { tips.UnLockSpotParkingByMoney(kPrice); }, 200 - kPrice, 3},
      {"video", [](TipsManager& tips) { tips.UnLockSpotParkingByVideo(); }, 200, 3},
      {"free revive", [](TipsManager& tips) { tips.UnLockSpotParkingByUse(); }, 200, 2},
  };
}

TEST_F(TipsTest, EachWayOfPayingUnlocksTheNextLockedSlotAndClosesThePanel) {
  for (const Payment& pay : UnlockPayments()) {
    SCOPED_TRACE(pay.way);
    game->Init();  // locks both Video slots again
    profile->SetMoney(200);
    profile->SetReviveNum(3);
    const int coinSounds = CoinSounds();
    tips->OpenOrCloseSpotParkingRevive(true);

    pay.choose(*tips);

    // Slots are unlocked in order, Video1 before Video2.
    EXPECT_TRUE(SlotAt(Video1)->isUnlocked);
    EXPECT_TRUE(SlotAt(Video1)->parkingAvailable());
    EXPECT_FALSE(SlotAt(Video2)->isUnlocked) << "one slot per revive";
    EXPECT_EQ(LastPopup(), "车位解锁成功");
    EXPECT_FALSE(tips->spotParkingRevivePanelIsOpened);
    EXPECT_FALSE(game->isPause());
    EXPECT_EQ(profile->money(), pay.moneyAfter);
    EXPECT_EQ(profile->reviveNum(), pay.revivesAfter);
    // Derived from the table: only the coin row changes the balance, from 200 to 50.
    const bool paidCoins = pay.moneyAfter != 200;
    EXPECT_EQ(CoinSounds() - coinSounds, paidCoins ? 1 : 0)
        << "the coin sound goes with coins only";
  }
}

TEST_F(TipsTest, TheLastFreeReviveUnlocksASlotAndSwapsThePanelsToCloseAndVideo) {
  // Setting the count updates the panels straight away; the checks that follow run before any
  // panel is opened.
  profile->SetReviveNum(1);
  EXPECT_TRUE(hud->spotParkingRevivePanel.useRevivePropButton->activeSelf());
  EXPECT_EQ(hud->spotParkingRevivePanel.reviveNumText->text, "（免费复活次数剩余1次）");
  tips->OpenOrCloseSpotParkingRevive(true);

  tips->UnLockSpotParkingByUse();

  EXPECT_EQ(profile->reviveNum(), 0);
  EXPECT_TRUE(SlotAt(Video1)->isUnlocked);
  EXPECT_EQ(LastPopup(), "车位解锁成功");
  EXPECT_FALSE(tips->spotParkingRevivePanelIsOpened);
  // Only the slot panel was used, yet both must change, since the count they show has dropped to 0
  // for both.
  for (RevivePanel* panel : {&hud->spotParkingRevivePanel, &hud->visitorRefreshRevivePanel}) {
    EXPECT_TRUE(panel->closeButton->activeSelf());
    EXPECT_TRUE(panel->videoReviveButton->activeSelf());
    EXPECT_FALSE(panel->useRevivePropButton->activeSelf());
    EXPECT_FALSE(panel->reviveNumText->gameObject().activeSelf());
  }

  // With none left the free revive does nothing and says nothing.
  const size_t shown = popups->shownMessages().size();
  tips->OpenOrCloseSpotParkingRevive(true);
  tips->UnLockSpotParkingByUse();
  EXPECT_FALSE(SlotAt(Video2)->isUnlocked);
  EXPECT_EQ(popups->shownMessages().size(), shown);
  EXPECT_TRUE(tips->spotParkingRevivePanelIsOpened);
}

TEST_F(TipsTest, TooFewCoinsLeaveTheSlotLockedAndThePanelOpen) {
  // One coin below the price, the closest balance that must still be refused.
  profile->SetMoney(kPrice - 1);
  tips->OpenOrCloseSpotParkingRevive(true);
  tips->UnLockSpotParkingByMoney(kPrice);
  EXPECT_EQ(LastPopup(), "金币不足，解锁失败");
  EXPECT_EQ(profile->money(), kPrice - 1);
  EXPECT_FALSE(SlotAt(Video1)->isUnlocked);
  EXPECT_TRUE(tips->spotParkingRevivePanelIsOpened);
  // A refusal does not resume play: the player can still choose another way to pay or close the
  // panel.
  EXPECT_TRUE(game->isPause());
}

// Nothing is paid for a slot that is not there; the full bus stop gets the
// passenger revive instead.
TEST_F(TipsTest, WithNoSlotLeftToUnlockNothingIsPaidAndThePassengerReviveIsOffered) {
  for (const Payment& pay : UnlockPayments()) {
    SCOPED_TRACE(pay.way);
    game->Init();
    log.Clear();
    GetStuck(true);
    profile->SetMoney(200);
    profile->SetReviveNum(3);
    // The previous pass ends with the passenger revive open. Closing it first means that its flag
    // and the report of 8 must come from this payment.
    tips->OpenOrCloseVisitorRevive(false);
    tips->OpenOrCloseSpotParkingRevive(true);

    pay.choose(*tips);

    // A slot has to be found before anything is taken. Paying first would cost coins or a revive
    // for nothing.
    EXPECT_EQ(profile->money(), 200);
    EXPECT_EQ(profile->reviveNum(), 3);
    EXPECT_EQ(LastPopup(), "没有可以解锁的车位");
    EXPECT_FALSE(tips->spotParkingRevivePanelIsOpened);
    EXPECT_TRUE(tips->visitorRevivePanelIsOpened);
    EXPECT_TRUE(log.Contains("上报状态(未发出): 8"));
  }
}

TEST_F(TipsTest, AnUnlockVideoClosedEarlyChangesNothing) {
  UseRealVideos();
  tips->OpenOrCloseSpotParkingRevive(true);
  tips->UnLockSpotParkingByVideo();
  host.CloseVideo();
  Deliver();
  EXPECT_FALSE(SlotAt(Video1)->isUnlocked);
  EXPECT_TRUE(tips->spotParkingRevivePanelIsOpened);

  // The panel stayed open after the abandoned video, so a second one can be started from it and
  // still counts.
  tips->UnLockSpotParkingByVideo();
  host.FinishVideo();
  Deliver();
  EXPECT_TRUE(SlotAt(Video1)->isUnlocked);
  EXPECT_FALSE(tips->spotParkingRevivePanelIsOpened);
}

// The whole revive: stuck, countdown, offer, unlock, and play goes on with
// the loss monitor watching again.
TEST_F(TipsTest, AStuckLevelRevivedByUnlockingASlotPlaysOnAndCanGetStuckAgain) {
  // The Video slots stay locked, which is why the countdown ends with the slot offer and not with
  // the passenger revive.
  GetStuck(false);
  RunOutTheLastChance();
  ASSERT_TRUE(tips->spotParkingRevivePanelIsOpened);
  EXPECT_TRUE(game->isPause());

  // 150 against a balance of 100: the refusal costs nothing and leaves the offer usable for the
  // free revive that follows.
  tips->UnLockSpotParkingByMoney(kPrice);
  EXPECT_EQ(profile->money(), 100) << "a price above the balance";
  // Cleared after the refusal, so the monitor's message can only come from the revive that worked.
  log.Clear();
  tips->UnLockSpotParkingByUse();
  EXPECT_FALSE(game->isPause());
  EXPECT_TRUE(RunUntil([&] { return log.Contains("开始更新游戏状态"); }, 0.2f)) << "the loss monitor runs again";

  // Takes the slot that was just gained with another green vehicle while red still heads the
  // queue, so the level is stuck once more.
  Park(Video1, VisitorType::Green);
  EXPECT_TRUE(RunUntil([&] { return game->isWaittingUsePropRevive(); }, 1.6f)) << "stuck again";
}

// ---------------------------------------------------------------- passenger revive

TEST_F(TipsTest, EachWayOfPayingRefreshesTheQueueToFitTheParkedVehicles) {
  const Payment payments[] = {
      {"coins", [](TipsManager& tips) { tips.UsingVisitorReviveByMoney(kPrice); }, 200 - kPrice, 3},
      {"video", [](TipsManager& tips) { tips.UsingVisitorReviveByVideo(); }, 200, 3},
      {"free revive", [](TipsManager& tips) { tips.UsingVisitorReviveByUse(); }, 200, 2},
  };
  for (const Payment& pay : payments) {
    SCOPED_TRACE(pay.way);
    // Starts the level afresh for each payment. The previous pass ended with the queue boarding,
    // and GetStuck needs its slots and queue again.
    game->Init();
    GetStuck(true);
    profile->SetMoney(200);
    profile->SetReviveNum(3);
    RunOutTheLastChance();
    ASSERT_TRUE(tips->visitorRevivePanelIsOpened);

    pay.choose(*tips);

    // The refresh keeps the number of passengers and changes their colours to suit the parked
    // vehicles, here from red to green.
    ASSERT_EQ(game->currentVisitors.size(), 2u);
    EXPECT_EQ(game->currentVisitors[0]->visitorType, VisitorType::Green);
    EXPECT_EQ(LastPopup(), "游客刷新成功");
    EXPECT_FALSE(tips->visitorRevivePanelIsOpened);
    EXPECT_EQ(profile->money(), pay.moneyAfter);
    EXPECT_EQ(profile->reviveNum(), pay.revivesAfter);
    EXPECT_TRUE(RunUntil([&] { return game->pickedUpVisitors() == 2; }, 1.0f)) << "the queue boards again";
  }
}

TEST_F(TipsTest, APassengerReviveWithoutCoinsOrRevivesLeavesTheQueueAsItWas) {
  GetStuck(true);
  RunOutTheLastChance();
  // Set once the offer is open, so the balance and the revive count are low at the moment of
  // payment.
  profile->SetMoney(kPrice - 1);
  profile->SetReviveNum(0);
  const size_t shown = popups->shownMessages().size();

  // The silent way is tried first, while the message count still tells whether it said anything;
  // the coin refusal then adds its popup.
  tips->UsingVisitorReviveByUse();
  EXPECT_EQ(popups->shownMessages().size(), shown) << "no free revive: silent";
  tips->UsingVisitorReviveByMoney(kPrice);
  EXPECT_EQ(LastPopup(), "金币不足，解锁失败");

  EXPECT_EQ(game->currentVisitors[0]->visitorType, VisitorType::Red);
  EXPECT_EQ(profile->money(), kPrice - 1);
  EXPECT_TRUE(tips->visitorRevivePanelIsOpened);
}

// ---------------------------------------------------------------- tutorial gifts

// The gift button shows on a prop-use panel until its gift is taken.
TEST_F(TipsTest, ATutorialGiftIsGivenOnceAndClosesItsPanelEveryTime) {
  struct Gift {
    const char* name;
    std::function<void(bool)> openPanel;
    std::function<void(int)> give;
    std::function<int()> count;
    // The tutorial flag that records the gift as taken. Each gift has its own, so taking one
    // leaves the others available.
    std::function<bool()> flag;
    GameObject* panel;
    GameObject* button;
    std::string popup;
  };
  const Gift gifts[] = {
      {"passenger refresh", [&](bool b) { tips->OpenOrCloseUseVisitorRefreshProp(b); },
       [&](int n) { tips->GetVisitorRefreshReward(n); }, [&] { return profile->visitorRefreshNum(); },
       [&] { return profile->guideLevel2(); }, tips->visitorRefreshUsePanel, tips->visitorRefreshGiftButton,
       "获得人物排队刷新道具*2"},
      {"vehicle refresh", [&](bool b) { tips->OpenOrCloseUseVehicleRefreshProp(b); },
       [&](int n) { tips->GetVehicleRefreshReward(n); }, [&] { return profile->vehicleRefreshNum(); },
       [&] { return profile->guideLevel3(); }, tips->vehicleRefreshUsePanel, tips->vehicleRefreshGiftButton,
       "获得车辆位置刷新道具*2"},
      {"VIP slot", [&](bool b) { tips->OpenOrCloseUseVipSpotParkingProp(b); },
       [&](int n) { tips->GetVipSpotParkingReward(n); }, [&] { return profile->vipParckingNum(); },
       [&] { return profile->guideLevel4(); }, tips->vipSpotParkingUsePanel, tips->vipSpotParkingGiftButton,
       "获得VIP车位道具*2"},
  };
  for (const Gift& gift : gifts) {
    SCOPED_TRACE(gift.name);
    // The second pass asks for the same gift again. The count must stay at 2 instead of reaching 4
    // and no popup may appear, but the panel still has to close, or the player would be left in a
    // paused game.
    for (int call = 0; call < 2; ++call) {
      gift.openPanel(true);
      EXPECT_EQ(gift.button->activeSelf(), call == 0);
      const size_t shown = popups->shownMessages().size();
      gift.give(2);
      EXPECT_EQ(gift.count(), 2);
      EXPECT_TRUE(gift.flag());
      EXPECT_EQ(popups->shownMessages().size(), shown + (call == 0 ? 1 : 0));
      if (call == 0) {
        EXPECT_EQ(LastPopup(), gift.popup);
      }
      EXPECT_FALSE(game->isPause());
      Advance(0.55f);
      EXPECT_FALSE(gift.panel->activeSelf());
    }
  }
}

// ---------------------------------------------------------------- last chance

TEST_F(TipsTest, TheCountdownShowsFiveToZeroAndFiresAfterSixSecondsOfUnpausedTime) {
  int fired = 0;
  // The first part of the coroutine runs inside StartCoroutine, so the report, the panel and the
  // first text are there before any frame.
  tips->StartCoroutine(tips->OpenOrCloseWaittingUsePropRevive(true, [&] { ++fired; }));
  EXPECT_TRUE(log.Contains("上报状态(未发出): 10"));
  // The countdown leaves the game running: the player is meant to use a prop during these seconds.
  EXPECT_FALSE(game->isPause());
  EXPECT_TRUE(tips->waittingUsePropRevivePanel->activeSelf());
  EXPECT_EQ(tips->waittingUsePropReviveCountDownText->text, "即将失败:5");
  // Half a second of offset puts each check in the middle of a second, away from the moment the
  // text changes: 5 at 0.5 s, 4 at 1.5 s, down to 0 at 5.5 s.
  Advance(0.5f);
  for (int shown = 5; shown >= 1; --shown) {
    EXPECT_EQ(tips->waittingUsePropReviveCountDownText->text, "即将失败:" + std::to_string(shown));
    Advance(1.0f);
  }
  EXPECT_EQ(tips->waittingUsePropReviveCountDownText->text, "即将失败:0");

  // 5.5 s in: a 3 s pause holds the countdown.
  game->Hold(RunHold::Panel, game);
  // If the pause counted, 8.5 s would have passed and the action would have fired already.
  Advance(3.0f);
  game->Release(RunHold::Panel, game);
  EXPECT_EQ(fired, 0);
  Advance(0.4f);
  EXPECT_EQ(fired, 0) << "5.9 s of play";
  // This makes 6.2 s of play, just past the limit of six.
  Advance(0.3f);
  EXPECT_EQ(fired, 1);
  // Goes on well after the end to show that the action runs only once.
  Advance(2.0f);
  EXPECT_EQ(fired, 1);
}

TEST_F(TipsTest, StoppingTheCountdownCancelsItsAction) {
  int fired = 0;
  tips->StartCoroutine(tips->OpenOrCloseWaittingUsePropRevive(true, [&] { ++fired; }));
  Advance(3.0f);
  tips->StopAllCoroutines();
  // Seven seconds in total, past the point where the action would have run if the coroutine had
  // not been stopped.
  Advance(4.0f);
  EXPECT_EQ(fired, 0);
}

// ---------------------------------------------------------------- reward banner

TEST_F(TipsTest, TheRewardBannerShowsTheRunningEffectAndHidesWhenTheQueueIsDone) {
  GameObject* banner = tips->currentRewardPanel;
  tips->ShowCurrentReward("", false);
  Advance(0.55f);
  EXPECT_FALSE(banner->activeSelf());
  EXPECT_EQ(tips->currentRewardText->text, "功能正在进行中...");

  tips->ShowCurrentReward("插队时刻", true);
  EXPECT_TRUE(banner->activeSelf());
  // Unlike the prompts, the banner accompanies play and must not pause it.
  EXPECT_FALSE(game->isPause());
  EXPECT_EQ(tips->currentRewardText->text, "插队时刻功能正在进行中...");
  Advance(0.55f);
  // A new effect replaces the name while the banner is open, with no closing in between.
  tips->ShowCurrentReward("呼朋唤友", true);
  EXPECT_EQ(tips->currentRewardText->text, "呼朋唤友功能正在进行中...");

  tips->ShowCurrentReward("", false);
  EXPECT_EQ(tips->currentRewardText->text, "呼朋唤友功能正在进行中...") << "closing keeps the text";
  // A reward that starts while the banner fades out brings it back.
  Advance(0.2f);
  tips->ShowCurrentReward("VIP", true);
  // By the end of this wait the interrupted closing would have finished too. If it were still
  // running, it would hide the banner or leave it shrunk, which the scale check would catch.
  Advance(0.55f);
  EXPECT_TRUE(banner->activeSelf());
  EXPECT_TRUE(Approximately(banner->transform().localScale(), Vector3(1)));
  EXPECT_EQ(tips->currentRewardText->text, "VIP功能正在进行中...");
}

// ---------------------------------------------------------------- VIP choice

TEST_F(TipsTest, TheVipChoiceClosingUnderAPausingPanelKeepsTapsRefused) {
  tips->OpenOrCloseVipSpotParkingTipsPanel(true);
  // The same number as the restart prompt, so this check has to come before that prompt opens.
  EXPECT_TRUE(log.Contains("上报状态(未发出): 5"));
  Advance(0.55f);
  tips->OpenOrCloseVipSpotParkingTipsPanel(false);
  // Opened before the VIP choice has finished closing, so the end of that animation falls under
  // the restart prompt. It must not allow taps again on its own, as the newer panel still refuses
  // them.
  tips->OpenOrCloseRestart(true);
  Advance(0.55f);
  EXPECT_FALSE(tips->vipPanel->activeSelf());
  EXPECT_FALSE(game->canClick()) << "the restart prompt is still open";
  tips->OpenOrCloseRestart(false);
  // With the last panel closing, taps are accepted at once, without waiting for its animation.
  EXPECT_TRUE(game->canClick());
}

}  // namespace
}  // namespace curb
