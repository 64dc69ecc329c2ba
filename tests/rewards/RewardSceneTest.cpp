// The reward cards in the real level scene: the card list and widgets its
// part lays out, and taking all three cards after a won level.

#include <gtest/gtest.h>

#include <string>

#include "screens/GameOverManager.h"
#include "economy/PlayerPrefsManager.h"
#include "platform/ui/Widgets.h"
#include "rewards/ChooseRewardManager.h"
#include "rewards/RewardPanel.h"
#include "tests/scenes/GameSceneFixture.h"

namespace curb {
namespace {

using scenetest::GameScene;

// Checks the reward part as the real scene loads it, then plays it once from a won level into the
// next. SetUp waits for a playable scene and takes both managers from their instances. The first
// test compares the card list with the positions the effects rely on and follows the references
// between the objects; the second takes all three cards and uses the order of log lines as its
// timeline.
class RewardSceneTest : public ::testing::Test, public GameScene {
 protected:
  void SetUp() override {
    ExpectPlayable();
    rewards = ChooseRewardManager::instance;
    end = GameOverManager::instance;
    // A fatal failure in SetUp keeps the test body from running, so the tests use both pointers
    // unchecked.
    ASSERT_NE(rewards, nullptr);
    ASSERT_NE(end, nullptr);
  }

  // The index of the first log line from `from` on that contains `text`; -1 when none.
  int LineOf(const std::string& text, size_t from) const {
    // Indexes count from the start of the log, not from the given line, so two results can be
    // compared to see which line came first.
    for (size_t i = from; i < log.lines().size(); ++i)
      if (log.lines()[i].text.find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
  }

  ChooseRewardManager* rewards = nullptr;
  GameOverManager* end = nullptr;
};

TEST_F(RewardSceneTest, ThePartLaysOutTheCatalogueAndThreeCardWidgets) {
  // Every reference, parent and click action of the part resolved.
  for (const char* mine : {"ChooseRewardManager", "RewardPanel", "RewardCards", "RedrawButton", "TakeAllButton"})
    EXPECT_EQ(loadErrors.find(mine), std::string::npos) << loadErrors;
  EXPECT_EQ(world.FindObjectsOfType<ChooseRewardManager>().size(), 1u);
  const RewardType expected[] = {RewardType::VisitorRefresh,     RewardType::VehicleRefresh,
                                 RewardType::VIP,                RewardType::SuperReinforcement,
                                 RewardType::QueueCuttingMoment, RewardType::EfficiencyIsKing,
                                 RewardType::KingOfLuck,         RewardType::Manipulator,
                                 RewardType::TopCourtesy};
  // Fatal, as the loop below indexes this many cards; a longer list is accepted.
  ASSERT_GE(rewards->allRewards.size(), static_cast<size_t>(ChooseRewardManager::kEffectCards));
  for (int i = 0; i < ChooseRewardManager::kEffectCards; ++i) {
    const RewardInfo& card = rewards->allRewards[static_cast<size_t>(i)];
    SCOPED_TRACE(i);
    EXPECT_TRUE(card.effect);
    // Three cards per type: position 23 gives 23 / 3 = 7, the Manipulator, and tier 23 % 3 = 2.
    // Position 24 is the lone TopCourtesy card, so its tier is not checked.
    EXPECT_EQ(card.rewardType, expected[i / 3]);
    if (i < 24) {
      EXPECT_EQ(static_cast<int>(card.rewardLevel), i % 3) << "rising strength";
    }
    EXPECT_EQ(card.description, "Reward/" + std::to_string(i) + "/Desc");
  }

  ASSERT_EQ(rewards->rewardPanels.size(), 3u);
  ToggleGroup* shared = nullptr;
  for (RewardPanel* panel : rewards->rewardPanels) {
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel->titleText, nullptr);
    EXPECT_NE(panel->rewardIcon, nullptr);
    EXPECT_NE(panel->rewardInfoText, nullptr);
    EXPECT_NE(panel->rewardBG, nullptr);
    EXPECT_NE(panel->mask, nullptr);
    EXPECT_NE(panel->selectBG, nullptr);
    ASSERT_NE(panel->toggle, nullptr);
    ASSERT_NE(panel->toggle->group(), nullptr);
    // The first widget sets the group the others must share; with separate groups, picking one
    // card would not release another.
    if (!shared) shared = panel->toggle->group();
    EXPECT_EQ(panel->toggle->group(), shared);
    EXPECT_EQ(panel->chooseRewardManager, rewards);
  }
  EXPECT_NE(rewards->nextLevelButton, nullptr);
  EXPECT_EQ(rewards->tipsManager, tips);
  EXPECT_EQ(rewards->busStopStotManager, slots);
  EXPECT_NE(rewards->propManager, nullptr);
  EXPECT_EQ(rewards->gameOverManager, end);
  EXPECT_EQ(end->chooseRewardManager, rewards);
}

TEST_F(RewardSceneTest, TakingAllAppliesTheFleetCardBeforeTheNextLevelAndTheRestAbout2_05SecondsLater) {
  PlayerPrefsManager* profile = PlayerPrefsManager::instance;
  ASSERT_NE(profile, nullptr);
  end->Win(true);
  const int positions[] = {6, 15, 18};  // VIP +1, 3 fewer vehicles, luck +8/+3
  for (int i = 0; i < 3; ++i) rewards->rewardPanels[static_cast<size_t>(i)]->Init(rewards->allRewards[positions[i]]);
  const int vipBefore = profile->vipParckingNum();
  // Marks the log's end, so lines written before the cards were taken cannot satisfy a search.
  const size_t from = log.lines().size();

  rewards->OnSelectAll();
  EXPECT_EQ(game->currentLevel(), 2);
  EXPECT_FALSE(end->isWinPanelOpened);
  EXPECT_GE(LineOf("效率为王奖励效果", from), 0) << "the next level was built without 3 vehicles";
  // The reduction is used up by the level just built and must not carry over to later ones.
  EXPECT_EQ(rewards->reduceNumberOfVehicles, 0);
  // The other two cards are not even queued yet: they enter the queue only after the delay.
  EXPECT_EQ(LineOf("入队", from), -1);
  EXPECT_EQ(profile->vipParckingNum(), vipBefore);

  // 122 frames are 2.03 s: past the single card's delay, short of this one's.
  world.RunFrames(122, scenetest::kFrame);
  EXPECT_EQ(profile->vipParckingNum(), vipBefore);
  EXPECT_FLOAT_EQ(rewards->higherProbability, ChooseRewardManager::constHigherProbability);
  // Two more frames make 124, about 2.07 seconds, just past the 2.05 second mark.
  world.RunFrames(2, scenetest::kFrame);
  EXPECT_EQ(profile->vipParckingNum(), vipBefore + 1);
  // One first tier luck card on the starting chances: 18 + 8 = 26 and 3 + 3 = 6.
  EXPECT_FLOAT_EQ(rewards->higherProbability, 26);
  EXPECT_FLOAT_EQ(rewards->topLevelProbability, 6);
  // One after another in type order: luck (0) before VIP (5).
  const int luck = LineOf("执行运气王奖励", from);
  const int vip = LineOf("执行VIP奖励", from);
  // Checked first because a missing line gives -1, which the next comparison would pass. The VIP
  // card was on the first widget, so luck coming first shows the sorting.
  EXPECT_GE(luck, 0);
  EXPECT_GT(vip, luck);
  EXPECT_GT(LineOf("所有奖励执行/下发完毕", from), vip);
  EXPECT_EQ(Errors(), "");
}

}  // namespace
}  // namespace curb
