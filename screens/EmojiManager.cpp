/*
 * Each level start restarts one routine that waits a random time, picks a passenger near the head
 * of the queue and asks the popups to show the bubble.
 */
#include "screens/EmojiManager.h"

#include <algorithm>

#include "core/PlayContext.h"
#include "platform/random/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "presentation/PopupTextManager.h"
#include "run/GameManager.h"

namespace curb {

void EmojiManager::Awake() {
  play_ = &PlayContext::Of(world());
  levelStarted_ = play_->levelStarted.Connect([this](bool) { Init(); });
}

void EmojiManager::Init() {
  StopAllCoroutines();
  StartCoroutine(ShowRandomEmoji());
}

Routine EmojiManager::ShowRandomEmoji() {
  while (true) {
    // The upper bound is exclusive, hence the + 1: whole seconds from 10 to 14.
    const int seconds = world().random().Range(kMinWaitSeconds, kMaxWaitSeconds + 1);
    co_await WaitForSeconds(static_cast<float>(seconds));
    const GameManager* game = play_ ? play_->gameManager.get() : nullptr;
    if (!game || game->QueuedCount() == 0) co_return;
    // With 40 waiting the index is drawn from 0 to 14, with 3 waiting from 0 to 2.
    const int places = std::min(game->QueuedCount(), kQueuePlaces);
    GameObject* visitor = game->QueueMember(world().random().Range(0, places));
    // The bubble's routine belongs to the popups, so a level restart here never strands one.
    PopupTextManager* popups = play_->popupTextManager.get();
    if (visitor && popups) popups->StartCoroutine(popups->ShowNPCPopup(visitor));
  }
}

}  // namespace curb
