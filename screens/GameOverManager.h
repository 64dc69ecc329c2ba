#pragma once
// The end of a level: the win panel with the reward cards and the loss panel
// with the ranking list, the move to the next level, and three extras:
// double coins by video, a super prop start by video and a reset of the
// prop counts. The first live one is `instance`; a later copy removes its
// own object.

#include "core/PlayContext.h"
#include "core/LevelEnd.h"
#include "platform/scene/Ref.h"
#include "screens/UIManager.h"

namespace curb {

class BusStopStotManager;
class GameObject;
class RankingListManager;
class RewardHooks;
class TipsManager;
class Text;

class GameOverManager : public UIManager, public LevelEnd {
 public:
  static constexpr InstanceOf<&PlayContext::gameOverManager> instance{};

  static constexpr int kDoubleMoney = 70;

  GameObject* winPanel = nullptr;
  GameObject* losePanel = nullptr;
  // On the loss panel: the best run, or the new best this play set.
  Ref<Text> bestRunText;
  bool isWinPanelOpened = false;
  bool isLosePanelOpend = false;

  RankingListManager* rankingListManager = nullptr;
  RewardHooks* chooseRewardManager = nullptr;
  TipsManager* tipsManager = nullptr;
  BusStopStotManager* busStopStotManager = nullptr;

  // Opens the win panel (pausing) with three new cards, or closes it and
  // starts the next level; closing does nothing while the panel is not open.
  void Win(bool b) override;
  bool WinPanelOpened() const override { return isWinPanelOpened; }
  // Opens the loss panel (pausing) with the ranking list of the level, or closes it.
  void Lose(bool b);
  // Records the tutorial step of the level just won and sets up the next one.
  void NextLevel();
  // After a video on the open win panel: 70 coins and on to the next level
  // without the cards.
  void GetDoubleMoney();
  // After a video: the game starts anew with one of each prop.
  void GetSuperPropOpening();
  // All three prop counts to 0.
  void InitPropNum();

  ~GameOverManager() override;
  void Awake() override;
  void OnDestroy() override;

 private:
  void LeaveVipChoosing();
  void ShowBestRun();

  Connection levelEnded_;
  Connection languageShown_;
};

}  // namespace curb
