/*
 * Writes the stored best run into the Text on the same object, on each enable and each language
 * change. Both paths go through Show, which reads the store afresh.
 */
#include "screens/BestRunLabel.h"

#include <string>

#include "economy/PlayerPrefsManager.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/ui/Widgets.h"
#include "presentation/LocalizationManager.h"

namespace curb {

void BestRunLabel::Awake() {
  if (!gameObject().GetComponent<Text>()) Log::Warning("最佳记录标签没有文本组件: " + gameObject().name);
  languageShown_ = LocalizationManager::languageChanged().Connect([this](const std::string&) { Show(); });
}

void BestRunLabel::OnEnable() { Show(); }

// The language signal's handler holds this label, so it must be cut off before the label goes.
void BestRunLabel::OnDestroy() { languageShown_.Disconnect(); }

void BestRunLabel::Show() {
  Text* text = gameObject().GetComponent<Text>();
  if (!text) return;
  const int best = PlayerPrefsManager::ReadBestRun(world().store());
  text->SetText(best > 0 ? LocalizeFormat("Run/Best", {std::to_string(best)}) : "");
}

}  // namespace curb
