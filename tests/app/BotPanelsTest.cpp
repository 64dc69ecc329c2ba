// The bot at the panels of the real level scene: revive offers and the win
// panel, answered through their buttons.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/curbside/Bot.h"
#include "app/curbside/Options.h"
#include "app/curbside/Session.h"
#include "run/GameManager.h"
#include "screens/GameOverManager.h"
#include "economy/PlayerPrefsManager.h"
#include "screens/TipsManager.h"
#include "platform/log/Log.h"
#include "platform/ui/Widgets.h"
#include "rewards/ChooseRewardManager.h"
#include "rewards/RewardPanel.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

// Runs each test against the real "Game" scene in a headless session with a fixed seed and a data
// folder of its own, named after the process id. The raw pointers are taken from the managers'
// instances once the scene has loaded and run one frame, so use them only while the session lives;
// tests check them before use.
class BotPanels : public ::testing::Test {
 protected:
  BotPanels() : data(fs::temp_directory_path() / ("curbside-botpanels-" + std::to_string(::getpid()))) {
    // A folder left behind by an earlier process with the same id would bring its saved profile
    // into this run.
    fs::remove_all(data);
    options.headless = true;
    options.bot = true;
    options.seed = 7;
    options.data = data.string();
    session = std::make_unique<Session>(options, CURBSIDE_RESOURCES);
    EXPECT_TRUE(session->LoadScene("Game"));
    session->Tick();
    game = GameManager::instance;
    profile = PlayerPrefsManager::instance;
    end = GameOverManager::instance;
  }
  ~BotPanels() override {
    // The session ends before its data folder is deleted; the error code overload keeps a failed
    // delete from throwing out of the destructor.
    session.reset();
    std::error_code ignored;
    fs::remove_all(data, ignored);
  }

  LogCapture quiet;
  fs::path data;
  Options options;
  std::unique_ptr<Session> session;
  GameManager* game = nullptr;
  PlayerPrefsManager* profile = nullptr;
  GameOverManager* end = nullptr;
};

TEST_F(BotPanels, ARevivePaysWithAFreeReviveThenCoinsThenByVideoAndOnlyAsOftenAsAllowed) {
  ASSERT_TRUE(game && profile && game->tipsManager);
  TipsManager& tips = dynamic_cast<TipsManager&>(*game->tipsManager);
  Bot bot(session->world(), {.useProps = true, .revivesPerAttempt = 3});

  // With both a free revive and 250 coins at hand, the first answer must spend the revive and
  // leave the coins alone.
  profile->SetReviveNum(1);
  profile->SetMoney(250);
  tips.OpenOrCloseVisitorRevive(true);
  EXPECT_TRUE(bot.AnswerRevive(*game, tips));
  EXPECT_EQ(profile->reviveNum(), 0);
  EXPECT_EQ(profile->money(), 250);

  // No free revive is left, so this one costs coins: 250 - 200 = 50.
  tips.OpenOrCloseVisitorRevive(true);
  EXPECT_TRUE(bot.AnswerRevive(*game, tips));
  EXPECT_FALSE(tips.visitorRevivePanelIsOpened);
  EXPECT_EQ(profile->money(), 50) << "the offer's coin price, taken once";

  // The 50 coins left are below the price of 200, so the video pays; it still counts as the third
  // revive used.
  tips.OpenOrCloseVisitorRevive(true);
  EXPECT_TRUE(bot.AnswerRevive(*game, tips)) << "too few coins: the video";
  EXPECT_EQ(profile->money(), 50);
  EXPECT_EQ(bot.revivesUsed(), 3);

  tips.OpenOrCloseVisitorRevive(true);
  EXPECT_FALSE(bot.AnswerRevive(*game, tips)) << "out of revives: the offer is declined";
  EXPECT_TRUE(game->gameOver());
}

TEST_F(BotPanels, WithoutPropsEveryReviveOfferIsDeclined) {
  ASSERT_TRUE(game && profile && game->tipsManager);
  // Default bot options leave props off, so even 1000 coins buy no revive.
  Bot bot(session->world());
  profile->SetMoney(1000);
  game->tipsManager->OpenOrCloseVisitorRevive(true);
  EXPECT_FALSE(bot.AnswerRevive(*game, dynamic_cast<TipsManager&>(*game->tipsManager)));
  EXPECT_TRUE(game->gameOver());
  EXPECT_EQ(profile->money(), 1000);
  EXPECT_EQ(bot.revivesUsed(), 0);
}

TEST_F(BotPanels, AWinTakesDoubleCoinsWhenShortElseTheStrongestCard) {
  ASSERT_TRUE(game && profile && end && ChooseRewardManager::instance);
  Bot bot(session->world(), {.useProps = true});

  // 100 coins count as short, so the bot takes the doubled coins: 100 + 70 = 170.
  profile->SetMoney(100);
  const int level = game->currentLevel();
  end->Win(true);
  bot.CollectWin(*end);
  EXPECT_EQ(profile->money(), 170);
  EXPECT_FALSE(end->isWinPanelOpened);
  EXPECT_EQ(game->currentLevel(), level + 1) << "double coins go on without a card";

  // With 500 coins the bot only selects a card: the balance stays and the panel remains open until
  // NextButton is pressed below.
  profile->SetMoney(500);
  end->Win(true);
  bot.CollectWin(*end);
  EXPECT_EQ(profile->money(), 500);
  ASSERT_TRUE(end->isWinPanelOpened);
  int chosen = 0;
  for (RewardPanel* card : ChooseRewardManager::instance->rewardPanels) {
    const Toggle* toggle = card->gameObject().GetComponent<Toggle>();
    ASSERT_TRUE(toggle);
    // Each toggle that is on adds one, so the sum shows that exactly one card is selected.
    chosen += toggle->isOn();
  }
  EXPECT_EQ(chosen, 1);
  EXPECT_TRUE(Bot::Press(end->winPanel, "NextButton"));
  EXPECT_EQ(game->currentLevel(), level + 2) << "the chosen card is confirmed";
}

}  // namespace
}  // namespace curb
