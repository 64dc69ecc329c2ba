/*
 * Teaches a ComponentRegistry to build the popup manager from scene data. The reader adds the
 * component, wires its templates by name and reads its timing and placement numbers. The list of
 * emoji templates is resolved in a deferred step, after the reader itself has returned.
 */
#include "presentation/PresentationReaders.h"

#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "platform/scene/GameObject.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneReferences.h"
#include "platform/ui/Widgets.h"
#include "presentation/PopupTextManager.h"

namespace curb {

namespace {

// A list of template names wired in order; a name that finds nothing is logged and left out.
void TemplateListRef(SceneContext& context, const Json& data, const char* key, std::vector<const Template*>* list) {
  // With no names read, nothing is deferred and the list stays as it was.
  std::vector<std::string> names = ReadPaths(data, key);
  if (names.empty()) return;
  // The deferred step holds `context` by reference and `list` and `key` as bare pointers, so all
  // three must still exist when it runs. `names` is moved in because the local vector ends with
  // this call.
  context.Defer([&context, names = std::move(names), key, list] {
    for (const std::string& name : names) {
      // Found templates close up: names A, B, C with B unknown give a list of A, C. An index in
      // the list therefore need not match the index in the scene data.
      if (const Template* found = context.FindTemplate(name))
        list->push_back(found);
      else
        LogMissingReference(key, name);
    }
  });
}

void ReadPopupTextManager(GameObject& object, const Json& data, SceneContext& context) {
  auto* popups = object.AddComponent<PopupTextManager>();
  TemplateRef(context, data, "toastTemplate", &popups->toastTemplate);
  TemplateRef(context, data, "floatingTextTemplate", &popups->floatingTextTemplate);
  TemplateRef(context, data, "persistentPopupTemplate", &popups->persistentPopupTemplate);
  TemplateListRef(context, data, "emojiTemplates", &popups->emojiTemplates);
  // Each number passes its field's present value as the fallback, so the defaults are kept in the
  // class alone, such as 1 for `duration` and 3 for `maxSpeedMultiplier`.
  popups->duration = ReadFloat(data, "duration", popups->duration);
  popups->offset = ReadVector3(data, "offset", popups->offset);
  popups->maxSpeedMultiplier = ReadFloat(data, "maxSpeedMultiplier", popups->maxSpeedMultiplier);
  popups->minSpeedMultiplier = ReadFloat(data, "minSpeedMultiplier", popups->minSpeedMultiplier);
}

}  // namespace

void RegisterPopupReaders(ComponentRegistry& registry) {
  registry.Add("PopupTextManager", ReadPopupTextManager);
}

}  // namespace curb
