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
  // Components stay with their object to its end, so the one found is kept.
  if (!text_) text_ = gameObject().GetComponent<Text>();
  Text* text = text_;
  if (!text) return;
  if (!asked_ || askedVersion_ != LocalizationManager::textsVersion() || askedKey_ != key) {
    shown_ = Localize(key);
    askedKey_ = key;
    askedVersion_ = LocalizationManager::textsVersion();
    asked_ = true;
  }
  if (text->text != shown_) text->SetText(shown_);
}

}  // namespace curb
