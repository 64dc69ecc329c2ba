#pragma once
// The contents of one revive panel; references only, set in the scene.

#include "platform/scene/Ref.h"

namespace curb {

class Text;

struct RevivePanel {
  Ref<GameObject> closeButton;
  Ref<GameObject> videoReviveButton;
  Ref<GameObject> useRevivePropButton;
  Ref<Text> reviveNumText;
};

}  // namespace curb
