#pragma once
// Operations that scene animations call at their key frames; no game code calls them.

#include "platform/scene/Component.h"

namespace curb {

class LevelRun;

class FewTools : public Component {
 public:
  // Taps are refused until PlayOut.
  void DisableClick();
  // The difficulty-increase clip on the sound-effect channel.
  void PlayAudio();
  // Hides this object and allows taps again, unless something else holds them.
  void PlayOut();

 private:
  LevelRun* Run() const;
};

}  // namespace curb
