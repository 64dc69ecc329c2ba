/*
 * Registers three component names whose readers ignore the scene data: each only adds its
 * component to the object, so the fields keep the defaults set in the class and nothing is wired
 * from JSON.
 */
#include "presentation/PopupComponents.h"

#include <string>

#include "platform/json/Json.h"
#include "platform/scene/GameObject.h"
#include "platform/scenes/ComponentRegistry.h"
#include "presentation/EmojiManager.h"
#include "presentation/PopupTextManager.h"
#include "presentation/RankingListManager.h"

namespace curb {

void RegisterPopupComponents(ComponentRegistry& registry) {
  registry.Add("EmojiManager", [](GameObject& object, const Json&, SceneContext&) {
    object.AddComponent<EmojiManager>();
  });
  registry.Add("PopupTextManager", [](GameObject& object, const Json&, SceneContext&) {
    object.AddComponent<PopupTextManager>();
  });
  registry.Add("RankingListManager", [](GameObject& object, const Json&, SceneContext&) {
    object.AddComponent<RankingListManager>();
  });
}

}  // namespace curb
