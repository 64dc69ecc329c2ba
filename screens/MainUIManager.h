#pragma once
// The title scene: reports the title state, then passes straight on to the
// level scene through the loading screen. GameStart is the title screen's
// start control.

#include "platform/scene/Component.h"

namespace curb {

class MainUIManager : public Component {
 public:
  static constexpr const char* kGameScene = "Game";

  void Start() override;
  void GameStart();
};

}  // namespace curb
