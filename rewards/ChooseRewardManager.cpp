#include "rewards/ChooseRewardManager.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace curb {

ChooseRewardManager* ChooseRewardManager::instance = nullptr;

ChooseRewardManager::~ChooseRewardManager() {
  if (instance == this) instance = nullptr;
}

void ChooseRewardManager::Awake() {
  if (instance && instance != this) {
    world().Destroy(&gameObject());
    return;
  }
  instance = this;
}

void ChooseRewardManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

}  // namespace curb
