#pragma once
// The widgets of one prop on the display; references only, set in the scene.

#include "platform/scene/Ref.h"

namespace curb {

class Button;
class Text;

struct PropButton {
  Ref<Button> propButton;  // usable or not is driven by the level controller
  Ref<Text> propNumText;
  Ref<GameObject> videoIcon;
  Ref<GameObject> propLockPanel;
  Ref<GameObject> propUnLockPanel;
  Ref<GameObject> useButton;
};

}  // namespace curb
