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
  // Hides this object and ends its hold on taps (anything else that holds them still does).
  void PlayOut();
  // A banner hidden mid-animation lets go as well.
  void OnDisable() override;

 private:
  LevelRun* Run() const;
};

}  // namespace curb
