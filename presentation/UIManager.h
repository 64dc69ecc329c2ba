#pragma once
// Base of every panel owner: the one way a modal panel opens and closes, with
// the pause and the state report that go with it.

#include "platform/scene/Component.h"

namespace curb {

class GameObject;
class LevelRun;

class UIManager : public Component {
 public:
  static constexpr float kPanelSeconds = 0.5f;

  // Opening reports `stateNum` (unless 0), pauses the level when `isPause`,
  // then grows and fades the panel in; closing unpauses at once when
  // `isPause`, then shrinks and fades it out and hides it. Both animations
  // run on real time, so panels move while the level is paused.
  virtual void OpenOrClosePanel(GameObject* panel, bool isopen, int stateNum, bool isPause);

 protected:
  // The level run the pause goes to; null outside the level scene.
  LevelRun* Run() const;
};

}  // namespace curb
