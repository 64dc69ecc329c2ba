/*
 * Looks its key up again on every update, so a change of language or of key shows without any
 * notification.
 */
#include "presentation/LocalizationText.h"

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Widgets.h"
#include "presentation/LocalizationManager.h"

namespace curb {

void LocalizationText::Start() {
  if (!gameObject().GetComponent<Text>()) Log::Warning("本地化文本没有文本组件: " + gameObject().name);
  Apply();
}

void LocalizationText::Update() { Apply(); }

void LocalizationText::Apply() {
  Text* text = gameObject().GetComponent<Text>();
  if (!text) return;
  std::string value = Localize(key);
  // Compared first, so SetText runs only when the text really changes.
  if (text->text != value) text->SetText(std::move(value));
}

}  // namespace curb
