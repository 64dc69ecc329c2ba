#pragma once
// Click sound for a button: at start, a click listener on the object's
// button that plays the tap clip on the sound-effect channel.

#include "platform/scene/Component.h"

namespace curb {

class ButtonClickTools : public Component {
 public:
  void ButtonClickPlayerAudioClip();

  void Start() override;
};

}  // namespace curb
