/*
 * Polls the manager's language every frame and changes the picture name only when the language
 * differs from the one last applied.
 */
#include "presentation/LocalizationImage.h"

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Widgets.h"
#include "presentation/LocalizationManager.h"

namespace curb {

void LocalizationImage::Start() {
  if (!gameObject().GetComponent<Image>()) Log::Warning("本地化图片没有图片组件: " + gameObject().name);
  Apply(LocalizationManager::GetInstance().language);
}

void LocalizationImage::Update() {
  const std::string& language = LocalizationManager::GetInstance().language;
  if (language != key) Apply(language);
}

void LocalizationImage::Apply(const std::string& language) {
  // Recorded before the image lookup, so an object without an Image doesn't repeat that lookup
  // every frame.
  key = language;
  Image* image = gameObject().GetComponent<Image>();
  if (!image) return;
  if (language == "zh")
    image->sprite = zh;
  else if (language == "en")
    image->sprite = en;
}

}  // namespace curb
