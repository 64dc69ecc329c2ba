#pragma once
// The in-game display. One for the process: the first one created becomes
// `instance` and its root object (the HUD canvas) survives scene loads. A
// later one, brought by the next load of the level scene, hands the live
// display the references it got from the new scene (the loss panel's
// caption, the revive panels, the passengers-left label) and removes its
// own root. Every widget reference is set in the scene; the level manager
// is looked up at creation and again after each reload.

#include <functional>
#include <vector>

#include "economy/PropButton.h"
#include "economy/RevivePanel.h"
#include "platform/scene/Component.h"

namespace curb {

class GameObject;
class LevelManager;
class Text;
class TextLabel;

class GameUIManager : public Component {
 public:
  static GameUIManager* instance;

  LevelManager* levelManager = nullptr;
  TextLabel* surplusVisitorText = nullptr;  // passengers still to carry
  Text* gameMoneyText = nullptr;
  Text* gameCurrentLevelText = nullptr;
  Text* gameOverCurrentLevelText = nullptr;
  PropButton visitorRefreshPanel;
  PropButton vehicleRefreshPanel;
  PropButton vipParckingPanel;
  GameObject* visitorComingPanel_Normal = nullptr;
  GameObject* visitorComingPanel_Hard = nullptr;
  RevivePanel spotParkingRevivePanel;
  RevivePanel visitorRefreshRevivePanel;

  // Shows the level-start banner (the hard one on level 2 and on hard
  // layouts), or hides both.
  void ShowVisitorComingPanel(bool openOrClose);

  ~GameUIManager() override;
  void Awake() override;
  void OnDestroy() override;

 private:
  // Takes the copy's references that outlive the copy's own tree.
  void Adopt(GameUIManager& copy);
  // Remembers which object each reference lives on, so a reference whose
  // scene has gone reads as null instead of dangling.
  void TrackReferences();
  void DropDeadReferences();

  std::vector<std::function<void()>> referenceChecks_;
  // The scene being loaded brought a display of its own (the first, or a copy).
  bool displayInThisScene_ = true;
};

}  // namespace curb
