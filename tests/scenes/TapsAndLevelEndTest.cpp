// What holds taps and what ends a level, in the real level scene: nothing
// boards once the level is over, the level-start banner and a pausing panel
// hand taps back only when nothing else holds them, the HUD's buttons rest
// once the level has ended, and a locked slot answers a tap.
#include <gtest/gtest.h>

#include <string>

#include "screens/GameOverManager.h"
#include "economy/PropManager.h"
#include "screens/StoreManager.h"
#include "platform/render/Renderers.h"
#include "platform/ui/Widgets.h"
#include "screens/SettingManager.h"
#include "screens/GameUIManager.h"
#include "tests/scenes/GameSceneFixture.h"

namespace curb {
namespace {

using scenetest::GameScene;
using scenetest::kFrame;

class TapsAndLevelEndTest : public ::testing::Test, public GameScene {
 protected:
  void SetUp() override {
    ExpectPlayable();
    props = world.FindObjectOfType<PropManager>();
    ASSERT_NE(props, nullptr);
  }
  PropManager* props = nullptr;
};

TEST_F(TapsAndLevelEndTest, NothingBoardsAfterTheLevelIsWonAndItIsWonOnce) {
  ParkAt(Free1, VisitorType::Red);
  Queue(VisitorType::Red);
  ASSERT_TRUE(RunUntil([&] { return game->gameOver(); }, 8));

  // A passenger who joins after the win, with a vehicle of its colour waiting.
  CarController* blue = ParkAt(Free2, VisitorType::Blue);
  VisitorController* late = Queue(VisitorType::Blue);
  const int picked = game->pickedUpVisitors();
  Advance(3);
  EXPECT_TRUE(blue->visitors.empty());
  EXPECT_TRUE(game->IsCurrentVisitor(late));
  EXPECT_EQ(game->pickedUpVisitors(), picked);

  // Nor out of turn: a landing helicopter's fill finds nobody to board or make.
  const int spawned = game->totalSpawnVisitor();
  props->QueueCuttingMoment(blue);
  Advance(3);
  EXPECT_TRUE(blue->visitors.empty());
  EXPECT_EQ(game->totalSpawnVisitor(), spawned);
  EXPECT_TRUE(game->IsCurrentVisitor(late));

  EXPECT_EQ(log.Count("游戏胜利！"), 1);
  EXPECT_EQ(log.Count("上报状态(未发出): 3"), 1) << "one win panel, one state report";
  EXPECT_TRUE(GameOverManager::instance->isWinPanelOpened);

  // A declined revive arriving after the win ends nothing more: no loss panel over the cards.
  game->GameOver(false);
  Advance(0.6f);
  EXPECT_FALSE(GameOverManager::instance->isLosePanelOpend);
  EXPECT_EQ(log.Count("游戏失败！"), 0);
  EXPECT_EQ(game->phase().state(), RunState::Won);
}

TEST_F(TapsAndLevelEndTest, TheLevelStartBannerGivesTapsBackOnlyWhenNothingElseHoldsThem) {
  ASSERT_NE(GameUIManager::instance, nullptr);
  GameObject* banner = GameUIManager::instance->visitorComingPanel_Hard.get();
  ASSERT_NE(banner, nullptr);
  const struct {
    const char* hold;
    std::function<void()> take;
    std::function<void()> release;
  } cases[] = {
      {"a pausing panel", [&] { game->Hold(RunHold::Panel, game); }, [&] { game->Release(RunHold::Panel, game); }},
      {"the VIP choice", [&] { props->VipParckingByReward(); },
       [&] { Place(CarType::Car, VisitorType::Red, {0, 0, 6}, 0)->OnPointerDown(); }},
      {"a vehicle refresh", [&] { game->vehicleGroupManager->VehicleRefresh(); }, [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hold);
    ClearLevel();
    game->Release(RunHold::Banner, game);
    // The banner refuses taps at once and hands them back at 2.5 s.
    banner->SetActive(true);
    world.Tick(kFrame);
    EXPECT_FALSE(game->canClick());
    Advance(2.0f);
    c.take();
    Advance(1.0f);
    EXPECT_FALSE(banner->activeSelf()) << "the banner has played out";
    EXPECT_FALSE(game->canClick()) << "still held";
    c.release();
    ASSERT_TRUE(RunUntil([&] { return game->canClick(); }, 2)) << "given back once the hold ends";
  }
}

// A pausing panel that opens and closes during a hold returns the lot to that
// hold, never straight to "taps on".
TEST_F(TapsAndLevelEndTest, APausingPanelClosingReturnsToWhatHeldBeforeItOpened) {
  const PropButton& vehicleRefresh = GameUIManager::instance->vehicleRefreshPanel;
  ASSERT_NE(vehicleRefresh.propButton, nullptr);
  const struct {
    const char* hold;
    std::function<void()> take;
    bool lotTakesTaps;  // while the hold lasts, after the panel has gone
  } cases[] = {
      {"the VIP choice", [&] { props->VipParckingByReward(); }, false},
      {"a vehicle refresh", [&] { game->vehicleGroupManager->VehicleRefresh(); }, false},
      {"the win delay", [&] {
         ParkAt(Free1, VisitorType::Red);
         Queue(VisitorType::Red);
         ASSERT_TRUE(RunUntil([&] { return game->gameOver(); }, 2));
       }, false},
      {"the last chance", [&] {
         for (Slot slot : {Free1, Free2, Free3, Free4}) ParkAt(slot, VisitorType::Blue);
         Queue(VisitorType::Red);  // nothing fits: the level stays stuck
         game->SetIsWaittingUsePropRevive(true);
       }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hold);
    game->RestartInit();
    ClearLevel();
    Advance(3.0f);  // the level-start banner has played out
    ASSERT_TRUE(game->canClick());
    c.take();
    world.Tick(kFrame);
    tips->OpenOrCloseUseVisitorRefreshProp(true);
    Advance(0.6f);
    ASSERT_TRUE(game->isPause());
    tips->OpenOrCloseUseVisitorRefreshProp(false);
    Advance(0.6f);
    EXPECT_FALSE(game->isPause());
    EXPECT_EQ(game->canClick(), c.lotTakesTaps);
    EXPECT_FALSE(vehicleRefresh.propButton->interactable) << "the vehicle refresh stays unusable";
    EXPECT_FALSE(game->phase().VehicleRefreshActs());
    int greyIcons = 0;
    for (SpotParking* slot : slots->spotParkings) {
      if (!slot->spotVideoSprite) continue;
      EXPECT_FLOAT_EQ(slot->spotVideoSprite->color.a, SpotParking::kGreyAlpha) << "the slot icons stay grey";
      ++greyIcons;
    }
    EXPECT_EQ(greyIcons, 2) << "both Video slots carry an icon";
  }
}

TEST_F(TapsAndLevelEndTest, ARefreshThatEndsAfterAWinLeavesTheLotHeld) {
  game->vehicleGroupManager->VehicleRefresh();
  ParkAt(Free1, VisitorType::Red);
  Queue(VisitorType::Red);
  ASSERT_TRUE(RunUntil([&] { return game->gameOver(); }, 2));
  ASSERT_TRUE(game->vehicleGroupManager->isRefreshing);
  ASSERT_TRUE(RunUntil([&] { return !game->vehicleGroupManager->isRefreshing; }, 5));
  EXPECT_TRUE(game->gameOver());
  EXPECT_FALSE(game->canClick()) << "a level that has ended takes no tap";
}

// The HUD's settings, restart and shop buttons do nothing from the win until
// the next level, nor once a level is lost.
TEST_F(TapsAndLevelEndTest, TheHudButtonsRestOnceTheLevelHasEnded) {
  auto* store = world.FindObjectOfType<StoreManager>();
  auto* settings = world.FindObjectOfType<SettingManager>();
  ASSERT_NE(store, nullptr);
  ASSERT_NE(settings, nullptr);
  const struct {
    const char* button;
    std::function<void(bool)> press;
    GameObject* panel;
  } buttons[] = {
      {"restart", [&](bool open) { tips->OpenOrCloseRestart(open); }, tips->restartPanel},
      {"shop", [&](bool open) { store->OpenOrClosePanel(open); }, store->storePanel},
      {"settings", [&](bool open) { settings->OpenOrCloseSettingPanel(open); }, settings->settingPanel},
  };
  const struct {
    const char* moment;
    std::function<void()> reach;
  } moments[] = {
      {"the win delay", [&] {
         ParkAt(Free1, VisitorType::Red);
         Queue(VisitorType::Red);
         ASSERT_TRUE(RunUntil([&] { return game->gameOver(); }, 2));
       }},
      {"a lost level", [&] { game->GameOver(false); }},
  };
  for (const auto& moment : moments) {
    for (const auto& b : buttons) {
      SCOPED_TRACE(std::string(moment.moment) + ": " + b.button);
      ASSERT_NE(b.panel, nullptr);
      game->RestartInit();
      ClearLevel();
      Advance(3.0f);
      b.press(true);  // before the end the button works
      Advance(0.6f);
      EXPECT_TRUE(b.panel->activeSelf());
      b.press(false);
      Advance(0.6f);
      ASSERT_FALSE(b.panel->activeSelf());
      moment.reach();
      const bool paused = game->isPause();
      b.press(true);
      Advance(0.3f);
      EXPECT_FALSE(b.panel->activeSelf());
      EXPECT_EQ(game->isPause(), paused) << "nor does it pause or unpause the level";
    }
  }
}

TEST_F(TapsAndLevelEndTest, ATapOnALockedSlotWobblesItsLockIcon) {
  SpotParking* slot = SlotAt(Video1);
  GameObject* lock = slot->spotLockSprite;
  ASSERT_NE(lock, nullptr);
  // Taps are refused (the last chance, say): no video opens, the icon still answers.
  game->Hold(RunHold::Banner, game);
  ASSERT_TRUE(world.ui().TapScreen(ScreenPoint(slot->transform().position())));
  float wobble = 0;
  for (int frame = 0; frame < 30; ++frame) {
    world.Tick(kFrame);
    wobble = std::max(wobble, Angle(lock->transform().localRotation(), Identity()));
  }
  EXPECT_GT(wobble, 1.0f);
  EXPECT_FALSE(slot->isUnlocked);
  Advance(2);
  EXPECT_LT(Angle(lock->transform().localRotation(), Identity()), 0.01f) << "settles back";
}

}  // namespace
}  // namespace curb
