/*
 * Makes a waiting passenger near the front of the queue show an emoji bubble at random intervals.
 * Init restarts the loop, and the loop ends by itself when it wakes to find no game or no
 * visitors, until Init is called again.
 */
#include "presentation/EmojiManager.h"

#include <algorithm>

#include "core/play/GameManager.h"
#include "core/play/VisitorController.h"
#include "platform/random/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "presentation/PopupTextManager.h"

namespace curb {

void EmojiManager::Init() {
  StopAllCoroutines();
  StartCoroutine(ShowRandomEmoji());
}

Routine EmojiManager::ShowRandomEmoji() {
  while (true) {
    const int seconds = world().random().Range(kMinWaitSeconds, kMaxWaitSeconds + 1);
    co_await WaitForSeconds(static_cast<float>(seconds));
    GameManager* game = GameManager::instance;
    if (!game || game->currentVisitors.empty()) co_return;
    // Only the first kQueuePlaces visitors can be picked; a shorter queue lowers the bound so the
    // index stays inside the list.
    const int places = std::min(static_cast<int>(game->currentVisitors.size()), kQueuePlaces);
    VisitorController* visitor = game->currentVisitors[world().random().Range(0, places)];
    // The bubble's routine belongs to the popups, so a level restart here never strands one.
    PopupTextManager* popups = PopupTextManager::instance;
    if (visitor && popups) popups->StartCoroutine(popups->ShowNPCPopup(&visitor->gameObject()));
  }
}

}  // namespace curb
