#pragma once
// The end of a level: the win panel and the loss panel, and the move to the
// next level. The first live one is `instance`; a later copy removes its own
// object. Still to come with the level-end work: the reward cards drawn on
// the win panel, the ranking list on the loss panel, the tutorial flags
// recorded by NextLevel, double coins, the super prop start and InitPropNum.

#include "presentation/UIManager.h"

namespace curb {

class BusStopStotManager;
class GameObject;
class GameUIManager;
class TipsManager;

class GameOverManager : public UIManager {
 public:
  static GameOverManager* instance;

  GameObject* winPanel = nullptr;
  GameObject* losePanel = nullptr;
  bool isWinPanelOpened = false;
  bool isLosePanelOpend = false;

  GameUIManager* gameUIManager = nullptr;
  TipsManager* tipsManager = nullptr;
  BusStopStotManager* busStopStotManager = nullptr;

  // Opens the win panel (pausing), or closes it and starts the next level.
  void Win(bool b);
  // Opens the loss panel (pausing), or closes it.
  void Lose(bool b);
  void NextLevel();

  ~GameOverManager() override;
  void Awake() override;
  void OnDestroy() override;

 private:
  void LeaveVipChoosing();
};

}  // namespace curb
