#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "economy/PlayerPrefsManager.h"
#include "platform/host/SimulatedHost.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "screens/RankingListInfo.h"
#include "screens/RankingListManager.h"
#include "rewards/ChooseRewardManager.h"
#include "rewards/RewardPanel.h"
#include "tests/run/LevelFixture.h"
#include "tests/scenes/GameSceneFixture.h"

namespace curb {
namespace {

using playtest::kFrame;
using playtest::LevelFixture;

// The level scene of the play tests with a profile on a store in memory, a
// ranking list of seven rows and a card choice of three widgets over nine
// basic cards: one, two and three passenger-refresh, vehicle-refresh and VIP props.
class GameOverTest : public ::testing::Test, public LevelFixture {
 protected:
  GameOverTest() {
    world.SetStore(store.get());
    profile = world.CreateObject("Profile")->AddComponent<PlayerPrefsManager>();
    profile->Init();

    ranking = Panel("Ranking")->AddComponent<RankingListManager>();
    for (int i = 0; i < 7; ++i) ranking->rankingListInfos.push_back(Row(i));

    rewards = world.CreateObject("Rewards")->AddComponent<ChooseRewardManager>();
    GameObject* cards = world.CreateObject("Cards", &end->winPanel->transform());
    for (RewardType type : {RewardType::VisitorRefresh, RewardType::VehicleRefresh, RewardType::VIP})
      for (int i = 0; i < 3; ++i) {
        RewardInfo card;
        card.rewardType = type;
        rewards->allRewards.push_back(card);
      }
    auto* group = cards->AddComponent<ToggleGroup>();
    for (int i = 0; i < 3; ++i) {
      GameObject* widget = world.CreateObject("Card" + std::to_string(i), &cards->transform());
      auto* panel = widget->AddComponent<RewardPanel>();
      panel->toggle = widget->AddComponent<Toggle>();
      panel->toggle->SetGroup(group);
      rewards->rewardPanels.push_back(panel);
    }
    rewards->nextLevelButton = world.CreateObject("Next", &end->winPanel->transform())->AddComponent<Button>();
    rewards->nextLevelButton->interactable = false;
    end->chooseRewardManager = rewards;
    end->rankingListManager = ranking;
    world.Tick(kFrame);  // the card choice attaches its effects
  }
  // The stores and the host are members here and go before the world does.
  ~GameOverTest() override {
    world.SetStore(nullptr);
    world.SetHost(nullptr);
  }

  RankingListInfo* Row(int index) {
    GameObject* row = world.CreateObject("Row" + std::to_string(index), &ranking->transform());
    auto* info = row->AddComponent<RankingListInfo>();
    for (Text** text : {&info->rankingListText, &info->nameText, &info->cityText, &info->currentLevelText})
      *text = world.CreateObject("Text", &row->transform())->AddComponent<Text>();
    return info;
  }
  int PropsHeld() const {
    return profile->visitorRefreshNum() + profile->vehicleRefreshNum() + profile->vipParckingNum();
  }
  void UseRealVideos() {
    world.SetHost(&host);
    Constant::instance->isTest = false;
  }

  std::unique_ptr<SqliteKeyValueStore> store = SqliteKeyValueStore::OpenInMemory();
  SimulatedHost host;
  PlayerPrefsManager* profile = nullptr;
  RankingListManager* ranking = nullptr;
  ChooseRewardManager* rewards = nullptr;
};

TEST_F(GameOverTest, TheWinPanelOpensPausedWithThreeNewCardsOfDistinctTypes) {
  end->Win(true);
  EXPECT_TRUE(end->isWinPanelOpened);
  EXPECT_TRUE(end->winPanel->activeSelf());
  EXPECT_TRUE(game->isPause());
  EXPECT_TRUE(rewards->nextLevelButton->interactable);
  std::set<RewardType> types;
  for (RewardPanel* panel : rewards->rewardPanels) types.insert(panel->GetRewardInfo().rewardType);
  EXPECT_EQ(types.size(), 3u);
  EXPECT_FALSE(log.Contains("上报状态(未发出): 0")) << "the end panels report nothing";
}

// The level ends while the VIP choice panel is still fading out: the choice
// is dropped at once and its animation does not hand taps back.
TEST_F(GameOverTest, WinningDuringTheVipChoiceEndsTheChoiceBeforeThePanelOpens) {
  slots->isChoosingCar = true;
  tips->OpenOrCloseVipSpotParkingTipsPanel(true);
  Advance(0.55f);
  tips->OpenOrCloseVipSpotParkingTipsPanel(false);
  Advance(0.1f);

  end->Win(true);
  EXPECT_FALSE(slots->isChoosingCar);
  EXPECT_FALSE(tips->vipPanel->activeSelf());
  Advance(0.6f);
  EXPECT_FALSE(game->canClick());
  EXPECT_TRUE(end->winPanel->activeSelf());
}

TEST_F(GameOverTest, WinningATutorialLevelRecordsItsStep) {
  struct Case {
    int level;
    bool guide2, guide3, guide4;
  };
  const Case cases[] = {{1, false, false, false},
                        {2, true, false, false},
                        {3, false, true, false},
                        {4, false, false, true},
                        {5, false, false, false}};
  for (const Case& won : cases) {
    SCOPED_TRACE("level " + std::to_string(won.level));
    profile->SetGuideLevel2(false);
    profile->SetGuideLevel3(false);
    profile->SetGuideLevel4(false);
    game->SetCurrentLevel(won.level);
    end->Win(true);
    end->Win(false);
    EXPECT_EQ(game->currentLevel(), won.level + 1);
    EXPECT_EQ(profile->guideLevel2(), won.guide2);
    EXPECT_EQ(profile->guideLevel3(), won.guide3);
    EXPECT_EQ(profile->guideLevel4(), won.guide4);
    EXPECT_EQ(store->GetInt("guideLevel" + std::to_string(won.level), 0), won.guide2 || won.guide3 || won.guide4);
  }
}

TEST_F(GameOverTest, MovingOnStartsTheNextLevelOnceAndUnpauses) {
  game->SetCurrentLevel(6);
  end->Win(true);
  log.Clear();
  end->Win(false);
  EXPECT_EQ(game->currentLevel(), 7);
  EXPECT_FALSE(end->isWinPanelOpened);
  EXPECT_FALSE(game->isPause());
  EXPECT_FALSE(rewards->nextLevelButton->interactable);
  EXPECT_TRUE(log.Contains("上报状态(未发出): 2"));
  Advance(0.55f);
  EXPECT_FALSE(end->winPanel->activeSelf());

  end->Win(false);  // a second press while the panel closes
  EXPECT_EQ(game->currentLevel(), 7);
}

TEST_F(GameOverTest, DoubleCoinsPaySeventyOnceAndMoveOnWithoutTheCards) {
  game->SetCurrentLevel(3);
  end->Win(true);
  rewards->rewardPanels[0]->toggle->SetIsOn(true);
  auto coinSounds = [&] {
    int plays = 0;
    for (const std::string& clip : audio->playedClips()) plays += clip == audio->coinClip;
    return plays;
  };

  end->GetDoubleMoney();
  EXPECT_EQ(profile->money(), 170);
  EXPECT_EQ(popups->shownMessages().back(), "恭喜获得双倍奖励");
  EXPECT_EQ(coinSounds(), 1);
  EXPECT_EQ(game->currentLevel(), 4);
  EXPECT_FALSE(end->isWinPanelOpened);

  end->GetDoubleMoney();
  Advance(2.2f);
  EXPECT_EQ(profile->money(), 170);
  EXPECT_EQ(game->currentLevel(), 4);
  EXPECT_EQ(PropsHeld(), 0) << "the selected card was not applied";
}

// The player confirms a card while the double-coin video still runs.
TEST_F(GameOverTest, ADoubleCoinVideoFinishedAfterTheCardsMovedOnPaysNothing) {
  UseRealVideos();
  game->SetCurrentLevel(3);
  end->Win(true);
  end->GetDoubleMoney();
  host.CloseVideo();
  host.Pump(world);
  EXPECT_EQ(profile->money(), 100);
  EXPECT_TRUE(end->isWinPanelOpened) << "a closed video leaves the panel open";

  end->GetDoubleMoney();
  rewards->rewardPanels[0]->toggle->SetIsOn(true);
  rewards->OnConfirmSelection();
  ASSERT_EQ(game->currentLevel(), 4);
  host.FinishVideo();
  host.Pump(world);
  EXPECT_EQ(profile->money(), 100);
  EXPECT_EQ(game->currentLevel(), 4);
}

TEST_F(GameOverTest, TheLossPanelShowsTheRankingListOfTheLevelLost) {
  game->SetCurrentLevel(10);
  end->Lose(true);
  EXPECT_TRUE(end->isLosePanelOpend);
  EXPECT_TRUE(end->losePanel->activeSelf());
  EXPECT_TRUE(game->isPause());
  ASSERT_EQ(ranking->rankingList.size(), 7u);
  EXPECT_EQ(ranking->rankingList[2].name, "我");
  EXPECT_EQ(ranking->rankingList[2].rank, 70501);
  EXPECT_EQ(ranking->rankingList[2].level, 9);

  end->Lose(false);
  EXPECT_FALSE(end->isLosePanelOpend);
  EXPECT_FALSE(game->isPause());
  Advance(0.55f);
  EXPECT_FALSE(end->losePanel->activeSelf());
}

// The run reaches the level end, the profile and the cards only through the
// play context: each leaves it with its manager, and a run left without them
// still starts and ends its levels.
TEST_F(GameOverTest, TheRunReachesTheLevelEndTheProfileAndTheCardsOnlyWhileTheyLive) {
  game->GameOver(false);
  EXPECT_TRUE(end->isLosePanelOpend);
  end->Lose(false);
  game->StartAtLevel(3);
  EXPECT_TRUE(profile->guideLevel1() && profile->guideLevel2());

  for (Component* gone : std::vector<Component*>{end, profile, rewards}) world.Destroy(&gone->gameObject());
  world.Tick(kFrame);
  PlayContext& play = PlayContext::Of(world);
  EXPECT_FALSE(play.profile);
  EXPECT_FALSE(play.rewardHooks);
  EXPECT_TRUE(play.levelEnded.empty());

  game->StartAtLevel(5);
  EXPECT_EQ(game->currentLevel(), 5);
  game->GameOver(false);
  EXPECT_TRUE(game->gameOver());
}

TEST_F(GameOverTest, InitPropNumEmptiesEveryProp) {
  profile->SetVisitorRefreshNum(2);
  profile->SetVehicleRefreshNum(1);
  profile->SetVipParckingNum(3);
  end->InitPropNum();
  EXPECT_EQ(PropsHeld(), 0);
  EXPECT_EQ(store->GetInt("VipParckingNum", -1), 0);
}

// The real level scene: the super prop start reloads it.
class SuperPropStartTest : public ::testing::Test, public scenetest::GameScene {};

TEST_F(SuperPropStartTest, AfterTheVideoTheGameStartsAnewAtLevelOneWithOneOfEachProp) {
  ExpectPlayable();
  ASSERT_NE(GameOverManager::instance, nullptr);
  ASSERT_NE(PlayerPrefsManager::instance, nullptr);
  game->SetCurrentLevel(5);
  // The old controller's life, not its address: a new one may reuse it.
  const std::weak_ptr<GameObject> old = game->gameObject().weak();

  GameOverManager::instance->GetSuperPropOpening();
  EXPECT_EQ(store->GetInt("superPropOpening", 0), 1);
  world.Tick(kFrame);  // the scene is rebuilt at the start of the next frame
  world.Tick(kFrame);  // and the new controller starts

  GameManager* fresh = GameManager::instance;
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(World::Alive(old)) << "a new scene, not the old one";
  EXPECT_EQ(fresh->currentLevel(), 1);
  PlayerPrefsManager* profile = PlayerPrefsManager::instance;
  EXPECT_EQ(profile->visitorRefreshNum(), 1);
  EXPECT_EQ(profile->vehicleRefreshNum(), 1);
  EXPECT_EQ(profile->vipParckingNum(), 1);
  EXPECT_FALSE(profile->superPropOpening());
  EXPECT_EQ(store->GetInt("superPropOpening", -1), 0);
}

}  // namespace
}  // namespace curb
