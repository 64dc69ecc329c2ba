#include "presentation/FewTools.h"

#include "core/play/GameManager.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "presentation/AudioManager.h"

namespace curb {

void FewTools::DisableClick() {
  if (GameManager* game = GameManager::instance)
    game->SetCanClick(false);
  else
    Log::Warning("没有游戏管理, 无法禁止点击");
}

void FewTools::PlayAudio() {
  if (AudioManager* audio = AudioManager::instance) audio->PlayOneShot(audio->difficultyIncreaseClip);
}

void FewTools::PlayOut() {
  gameObject().SetActive(false);
  // A pausing panel, the VIP choice or a refresh begun meanwhile keeps taps
  // refused; whichever ends last gives them back.
  if (GameManager* game = GameManager::instance)
    game->SetCanClick(!game->TapsHeld());
  else
    Log::Warning("没有游戏管理, 无法恢复点击");
}

}  // namespace curb
