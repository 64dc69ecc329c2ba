// What holds taps and what ends a level, in the real level scene: nothing
// boards once the level is over, the level-start banner hands taps back only
// when nothing else holds them, and a locked slot answers a tap.
#include <gtest/gtest.h>

#include <string>

#include "economy/GameOverManager.h"
#include "economy/PropManager.h"
#include "presentation/GameUIManager.h"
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
  ASSERT_TRUE(RunUntil([&] { return game->gameOver; }, 8));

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
      {"a pausing panel", [&] { game->SetIsPause(true); }, [&] { game->SetIsPause(false); }},
      {"the VIP choice", [&] { props->VipParckingByReward(); },
       [&] { Place(CarType::Car, VisitorType::Red, {0, 0, 6}, 0)->OnPointerDown(); }},
      {"a vehicle refresh", [&] { game->vehicleGroupManager->VehicleRefresh(); }, [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hold);
    ClearLevel();
    game->SetCanClick(true);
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

TEST_F(TapsAndLevelEndTest, ATapOnALockedSlotWobblesItsLockIcon) {
  SpotParking* slot = SlotAt(Video1);
  GameObject* lock = slot->spotLockSprite;
  ASSERT_NE(lock, nullptr);
  // Taps are refused (the last chance, say): no video opens, the icon still answers.
  game->SetCanClick(false);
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
