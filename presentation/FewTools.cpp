/*
 * Lets a banner animation block taps while it plays. DisableClick takes a hold in this component's
 * name, and OnDisable releases it, whether PlayOut or something else hid the object.
 */
#include "presentation/FewTools.h"

#include "core/LevelRun.h"
#include "core/PlayContext.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "presentation/AudioManager.h"
#include "presentation/Feedback.h"

namespace curb {

LevelRun* FewTools::Run() const { return PlayContext::RunOf(world()); }

void FewTools::DisableClick() {
  if (LevelRun* game = Run())
    game->Hold(RunHold::Banner, this);
  else
    Log::Warning("没有游戏管理, 无法禁止点击");
}

void FewTools::PlayAudio() {
  Feedback(world()).Sound(&AudioManager::difficultyIncreaseClip);
}

void FewTools::PlayOut() {
  // Deactivating the object runs OnDisable, which releases the hold, so no release is needed here.
  gameObject().SetActive(false);
  if (!Run()) Log::Warning("没有游戏管理, 无法恢复点击");
}

void FewTools::OnDisable() {
  if (LevelRun* game = Run()) game->Release(RunHold::Banner, this);
}

}  // namespace curb
