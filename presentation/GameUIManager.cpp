#include "presentation/GameUIManager.h"

#include <string>

#include "core/play/GameManager.h"
#include "level/LevelManager.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/scenes/SceneManager.h"
#include "platform/ui/Widgets.h"
#include "presentation/LocalizationManager.h"

namespace curb {

GameUIManager* GameUIManager::instance = nullptr;

GameUIManager::~GameUIManager() {
  if (instance == this) instance = nullptr;
}

void GameUIManager::Awake() {
  GameObject& root = transform().root().gameObject();
  if (instance && instance != this) {
    world().Destroy(&root);
    instance->Adopt(*this);
    return;
  }
  instance = this;
  world().DontDestroyOnLoad(&root);
  levelManager = world().FindObjectOfType<LevelManager>();
  // A scene without a display of its own (the title scene) leaves the old
  // scene's references dead: hide the display until a scene that has one (a
  // reload of the level scene) comes again.
  if (SceneManager* scenes = world().scenes()) {
    scenes->sceneLoaded.push_back([self = Ref<GameUIManager>(this)](const std::string&) {
      if (!self) return;
      self->transform().root().gameObject().SetActive(self->displayInThisScene_);
      self->displayInThisScene_ = false;
    });
  }
}

void GameUIManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void GameUIManager::Adopt(GameUIManager& copy) {
  displayInThisScene_ = true;
  // The copy's references into its own tree read as null now; the rest
  // point into the new scene.
  auto take = [](auto& mine, const auto& theirs) {
    if (theirs) mine = theirs;
  };
  auto takeProp = [&take](PropButton& mine, const PropButton& theirs) {
    take(mine.propButton, theirs.propButton);
    take(mine.propNumText, theirs.propNumText);
    take(mine.videoIcon, theirs.videoIcon);
    take(mine.propLockPanel, theirs.propLockPanel);
    take(mine.propUnLockPanel, theirs.propUnLockPanel);
    take(mine.useButton, theirs.useButton);
  };
  auto takeRevive = [&take](RevivePanel& mine, const RevivePanel& theirs) {
    take(mine.closeButton, theirs.closeButton);
    take(mine.videoReviveButton, theirs.videoReviveButton);
    take(mine.useRevivePropButton, theirs.useRevivePropButton);
    take(mine.reviveNumText, theirs.reviveNumText);
  };
  take(surplusVisitorText, copy.surplusVisitorText);
  take(gameMoneyText, copy.gameMoneyText);
  take(gameCurrentLevelText, copy.gameCurrentLevelText);
  take(gameOverCurrentLevelText, copy.gameOverCurrentLevelText);
  takeProp(visitorRefreshPanel, copy.visitorRefreshPanel);
  takeProp(vehicleRefreshPanel, copy.vehicleRefreshPanel);
  takeProp(vipParckingPanel, copy.vipParckingPanel);
  take(visitorComingPanel_Normal, copy.visitorComingPanel_Normal);
  take(visitorComingPanel_Hard, copy.visitorComingPanel_Hard);
  takeRevive(spotParkingRevivePanel, copy.spotParkingRevivePanel);
  takeRevive(visitorRefreshRevivePanel, copy.visitorRefreshRevivePanel);
  // The copy did not get as far as looking the level manager up.
  levelManager = world().FindObjectOfType<LevelManager>();
}

void GameUIManager::ShowLevelCaptions(int level) {
  const std::string caption = GameManager::LevelCaption(level);
  if (gameCurrentLevelText) gameCurrentLevelText->SetText(caption);
  if (gameOverCurrentLevelText) gameOverCurrentLevelText->SetText(caption);
  captionLevel_ = level;
  captionLanguage_ = LocalizationManager::GetInstance().language;
}

void GameUIManager::Update() {
  // No table yet means no texts to follow (a scene built without one).
  if (!GameManager::instance || !LocalizationManager::HasInstance()) return;
  const int level = GameManager::instance->currentLevel();
  if (level == captionLevel_ && LocalizationManager::GetInstance().language == captionLanguage_) return;
  ShowLevelCaptions(level);
}

void GameUIManager::ShowVisitorComingPanel(bool openOrClose) {
  if (!openOrClose) {
    if (visitorComingPanel_Normal) visitorComingPanel_Normal->SetActive(false);
    if (visitorComingPanel_Hard) visitorComingPanel_Hard->SetActive(false);
    return;
  }
  const int level = GameManager::instance ? GameManager::instance->currentLevel() : 0;
  // Without a level manager every layout counts as a normal one.
  const bool normalLayout = !levelManager || levelManager->currentIsNormalLevel;
  GameObject* banner = (level != 2 && normalLayout ? visitorComingPanel_Normal : visitorComingPanel_Hard).get();
  if (banner) banner->SetActive(true);
}

}  // namespace curb
