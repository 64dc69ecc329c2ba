#pragma once
// Base of every panel owner: the one way a modal panel opens and closes, with
// the pause and the state report that go with it.

#include "core/HostState.h"
#include "platform/scene/Component.h"

namespace curb {

class GameObject;
class LevelRun;
class PlayContext;

class UIManager : public Component {
 public:
  static constexpr float kPanelSeconds = 0.5f;

  // Opening reports `stateNum` (unless None), holds the level paused when
  // `isPause`, then grows and fades the panel in; closing ends that hold at
  // once when `isPause` (the level stays held by anything else that holds
  // it), then shrinks and fades it out and hides it. Both animations
  // run on real time, so panels move while the level is paused.
  virtual void OpenOrClosePanel(GameObject* panel, bool isopen, HostState stateNum, bool isPause);

  // Keeps the world's play context; an owner with an Awake of its own calls this first.
  void Awake() override;

 protected:
  // The level run the pause goes to; null outside the level scene.
  LevelRun* Run() const;
  PlayContext* play_ = nullptr;
  // A HUD button (settings, restart, shop) opens its panel: always outside a
  // level, never once the level has ended (the win delay, the end panels).
  bool HudActs() const;
};

}  // namespace curb
