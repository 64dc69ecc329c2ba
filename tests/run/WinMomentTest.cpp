// The moment a level is won: in the two seconds before the win panel the
// celebration plays (the stop's name, the fanfare), and it is over when the
// panel opens; a restart in the middle ends it at once.

#include <gtest/gtest.h>

#include <algorithm>

#include "run/WinCelebration.h"
#include "screens/GameOverManager.h"
#include "presentation/AudioManager.h"
#include "platform/ui/Widgets.h"
#include "tests/scenes/GameSceneFixture.h"

namespace curb {
namespace {

class WinMoment : public ::testing::Test, public scenetest::GameScene {
 protected:
  void SetUp() override {
    ExpectPlayable();
    celebration = world.FindObjectOfType<WinCelebration>();
    ASSERT_NE(celebration, nullptr);
    ASSERT_NE(celebration->title, nullptr);
    ASSERT_NE(AudioManager::instance, nullptr);
  }
  int Celebrations() const {
    const auto& played = AudioManager::instance->playedClips();
    return static_cast<int>(std::count(played.begin(), played.end(), AudioManager::instance->celebrateClip));
  }
  WinCelebration* celebration = nullptr;
};

TEST_F(WinMoment, AWonLevelCelebratesUntilTheWinPanelOpens) {
  EXPECT_FALSE(celebration->playing());
  game->GameOver(true);
  Advance(0.5f);
  EXPECT_TRUE(celebration->playing());
  EXPECT_EQ(celebration->title->text, GameManager::LevelCaption(game->currentLevel()));
  EXPECT_EQ(Celebrations(), 1);
  ASSERT_NE(GameOverManager::instance, nullptr);
  EXPECT_FALSE(GameOverManager::instance->isWinPanelOpened);

  Advance(1.6f);
  EXPECT_FALSE(celebration->playing());
  EXPECT_TRUE(GameOverManager::instance->isWinPanelOpened);
  EXPECT_EQ(Celebrations(), 1);
}

TEST_F(WinMoment, ARestartEndsTheMomentAtOnce) {
  game->GameOver(true);
  Advance(0.3f);
  ASSERT_TRUE(celebration->playing());
  game->RestartCurrentGame();
  Advance(2 * scenetest::kFrame);
  EXPECT_FALSE(celebration->playing());
}

}  // namespace
}  // namespace curb
