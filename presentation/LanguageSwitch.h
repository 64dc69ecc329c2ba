#pragma once
// The language control: Switch() flips the language ("zh" -> "en", anything
// else -> "zh"); a button wires to the action "LanguageSwitch.Switch".

#include "platform/scene/Component.h"

namespace curb {

class LanguageSwitch : public Component {
 public:
  void Switch();
};

}  // namespace curb
