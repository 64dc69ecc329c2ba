#include "presentation/PopupTextManager.h"

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace curb {

PopupTextManager* PopupTextManager::instance = nullptr;

PopupTextManager::~PopupTextManager() {
  if (instance == this) instance = nullptr;
}

void PopupTextManager::Awake() {
  if (instance && instance != this) {
    world().Destroy(&gameObject());
    return;
  }
  instance = this;
}

void PopupTextManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void PopupTextManager::ShowPopup(std::string_view message) {
  Log::Info(std::string("提示: ") + std::string(message));
  shownMessages_.emplace_back(message);
}

}  // namespace curb
