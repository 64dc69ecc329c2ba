#include "presentation/GameUIManager.h"

#include "core/play/GameManager.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace curb {

GameUIManager* GameUIManager::instance = nullptr;

GameUIManager::~GameUIManager() {
  if (instance == this) instance = nullptr;
}

void GameUIManager::Awake() {
  if (instance && instance != this) {
    world().Destroy(&gameObject());
    return;
  }
  instance = this;
  if (!transform().parent()) world().DontDestroyOnLoad(&gameObject());
}

void GameUIManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void GameUIManager::ShowVisitorComingPanel(bool openOrClose) {
  if (!openOrClose) {
    if (visitorComingPanel_Normal) visitorComingPanel_Normal->SetActive(false);
    if (visitorComingPanel_Hard) visitorComingPanel_Hard->SetActive(false);
    return;
  }
  const int level = GameManager::instance ? GameManager::instance->currentLevel() : 0;
  GameObject* banner = level != 2 && currentIsNormalLevel ? visitorComingPanel_Normal : visitorComingPanel_Hard;
  if (banner) banner->SetActive(true);
}

}  // namespace curb
