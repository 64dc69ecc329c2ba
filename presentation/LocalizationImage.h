#pragma once
// Shows the picture of the current language on an image widget: `zh` for
// "zh", `en` for "en"; any other language keeps the picture. Re-checked every frame.

#include <string>

#include "platform/scene/Component.h"

namespace curb {

class LocalizationImage : public Component {
 public:
  std::string zh;  // picture names in the resource store
  std::string en;
  // The language last applied ("" until Start).
  std::string key;

  void Start() override;
  void Update() override;

 private:
  void Apply(const std::string& language);
};

}  // namespace curb
