#pragma once
// The widgets of one prop on the display; references only, set in the scene.

namespace curb {

class Button;
class GameObject;
class Text;

struct PropButton {
  Button* propButton = nullptr;  // usable or not is driven by the level controller
  Text* propNumText = nullptr;
  GameObject* videoIcon = nullptr;
  GameObject* propLockPanel = nullptr;
  GameObject* propUnLockPanel = nullptr;
  GameObject* useButton = nullptr;
};

}  // namespace curb
