/*
 * Opens and closes the win and lose panels and moves the game on to the next level. Win and Lose
 * share one pattern: true drops a running VIP choice and opens the panel, false lifts the pause
 * and closes it. Closing the win panel also runs NextLevel, while closing the lose panel leaves
 * the level number alone. The panel flags record which result is on screen.
 */
#include "economy/GameOverManager.h"

#include "core/play/BusStopStotManager.h"
#include "core/play/GameManager.h"
#include "economy/Constant.h"
#include "economy/PlayerPrefsManager.h"
#include "economy/TipsManager.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "presentation/GameUIManager.h"

namespace curb {

GameOverManager* GameOverManager::instance = nullptr;

GameOverManager::~GameOverManager() {
  if (instance == this) instance = nullptr;
}

void GameOverManager::Awake() {
  if (instance && instance != this) {
    // A duplicate removes its object and returns before the lookups, so the first instance stays
    // in charge.
    world().Destroy(&gameObject());
    return;
  }
  instance = this;
  gameUIManager = world().FindObjectOfType<GameUIManager>();
  tipsManager = world().FindObjectOfType<TipsManager>();
  busStopStotManager = world().FindObjectOfType<BusStopStotManager>();
}

void GameOverManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

// A level that ends while the player is picking a vehicle for the VIP slot
// drops the choice at once.
void GameOverManager::LeaveVipChoosing() {
  // An inactive VIP panel means no choice is running, so isChoosingCar is left untouched.
  if (!tipsManager || !tipsManager->vipPanel || !tipsManager->vipPanel->activeSelf()) return;
  if (busStopStotManager) busStopStotManager->isChoosingCar = false;
  tipsManager->vipPanel->SetActive(false);
}

void GameOverManager::Win(bool b) {
  if (b) {
    LeaveVipChoosing();
    OpenOrClosePanel(winPanel, true, 0, true);
    isWinPanelOpened = true;
    return;
  }
  isWinPanelOpened = false;
  if (GameManager::instance) GameManager::instance->SetIsPause(false);
  NextLevel();
  OpenOrClosePanel(winPanel, false, 0, true);
}

void GameOverManager::Lose(bool b) {
  if (b) {
    LeaveVipChoosing();
    OpenOrClosePanel(losePanel, true, 0, true);
    isLosePanelOpend = true;
    return;
  }
  isLosePanelOpend = false;
  if (GameManager::instance) GameManager::instance->SetIsPause(false);
  OpenOrClosePanel(losePanel, false, 0, true);
}

void GameOverManager::NextLevel() {
  if (gameUIManager) gameUIManager->ShowVisitorComingPanel(false);
  if (GameManager* game = GameManager::instance) {
    // The tutorial advances with the level just won.
    if (PlayerPrefsManager* profile = PlayerPrefsManager::instance) {
      // Read before the level number goes up: after winning level 2, SetGuideLevel2 is called and
      // the game then moves to level 3. Levels other than 2, 3 and 4 change no guide flag.
      switch (game->currentLevel()) {
        case 2: profile->SetGuideLevel2(true); break;
        case 3: profile->SetGuideLevel3(true); break;
        case 4: profile->SetGuideLevel4(true); break;
        default: break;
      }
    }
    game->SetCurrentLevel(game->currentLevel() + 1);
    // Runs after the new number is stored, so Init already sees the next level as current.
    game->Init();
  }
  if (gameUIManager) gameUIManager->ShowVisitorComingPanel(true);
  // State 2 reports a level start.
  if (Constant::instance) Constant::instance->changeState(2);
}

}  // namespace curb
