#include "screens/EmojiManager.h"

#include <algorithm>

#include "core/LevelRun.h"
#include "core/PlayContext.h"
#include "platform/random/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "presentation/PopupTextManager.h"

namespace curb {

void EmojiManager::Awake() {
  levelStarted_ = PlayContext::Of(world()).levelStarted.Connect([this](bool) { Init(); });
}

void EmojiManager::Init() {
  StopAllCoroutines();
  StartCoroutine(ShowRandomEmoji());
}

Routine EmojiManager::ShowRandomEmoji() {
  while (true) {
    const int seconds = world().random().Range(kMinWaitSeconds, kMaxWaitSeconds + 1);
    co_await WaitForSeconds(static_cast<float>(seconds));
    PlayContext* play = PlayContext::Find(world());
    const LevelRun* game = play ? play->levelRun.get() : nullptr;
    if (!game || game->QueuedCount() == 0) co_return;
    const int places = std::min(game->QueuedCount(), kQueuePlaces);
    GameObject* visitor = game->QueueMember(world().random().Range(0, places));
    // The bubble's routine belongs to the popups, so a level restart here never strands one.
    PopupTextManager* popups = play->popupTextManager.get();
    if (visitor && popups) popups->StartCoroutine(popups->ShowNPCPopup(visitor));
  }
}

}  // namespace curb
