/*
 * Keeps the static instance on one live guide: the first Awake claims it, and only the holder
 * clears it, so a destroyed duplicate leaves it alone.
 */
#include "core/play/GuideManager.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace curb {

GuideManager* GuideManager::instance = nullptr;

GuideManager::~GuideManager() {
  if (instance == this) instance = nullptr;
}

void GuideManager::Awake() {
  if (instance && instance != this) {
    world().Destroy(&gameObject());
    return;
  }
  instance = this;
}

void GuideManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

}  // namespace curb
