#pragma once
// The in-game display. One for the process: the first one created becomes
// `instance` and survives scene loads; a later one removes its own object.
// Every widget reference is set in the scene.

#include "economy/PropButton.h"
#include "economy/RevivePanel.h"
#include "platform/scene/Component.h"

namespace curb {

class GameObject;
class Text;
class TextLabel;

class GameUIManager : public Component {
 public:
  static GameUIManager* instance;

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
  // Whether the layout in play is a normal one. The level manager owns this
  // answer once layouts are loaded from files; until then every layout is normal.
  bool currentIsNormalLevel = true;

  // Shows the level-start banner (the hard one on level 2 and on hard
  // layouts), or hides both.
  void ShowVisitorComingPanel(bool openOrClose);

  ~GameUIManager() override;
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace curb
