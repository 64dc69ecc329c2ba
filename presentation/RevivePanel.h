#pragma once
// The contents of one revive panel; references only, set in the scene.

namespace curb {

class GameObject;
class Text;

struct RevivePanel {
  GameObject* closeButton = nullptr;
  GameObject* videoReviveButton = nullptr;
  GameObject* useRevivePropButton = nullptr;
  Text* reviveNumText = nullptr;
};

}  // namespace curb
