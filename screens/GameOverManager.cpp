/*
 * Opens the win or loss panel when the play context signals the end of a level, and carries out
 * the choices made there. Win and Lose each open with true and close with false; closing the win
 * panel also moves the game to the next level, while closing the loss panel starts nothing by
 * itself. isWinPanelOpened guards that step, so one opened panel advances the game once. The video
 * offers finish in callbacks that may come late and so check again what still holds.
 */
#include "screens/GameOverManager.h"

#include "core/RewardHooks.h"
#include "run/BusStopStotManager.h"
#include "run/GameManager.h"
#include "economy/Constant.h"
#include "economy/PlayerPrefsManager.h"
#include "screens/TipsManager.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/Widgets.h"
#include "presentation/AudioManager.h"
#include "presentation/LocalizationManager.h"
#include "presentation/PopupTextManager.h"
#include "screens/RankingListManager.h"
#include "presentation/Feedback.h"

namespace curb {


namespace {

void SetNextLevelButton(RewardHooks* rewards, bool interactable) {
  if (rewards) rewards->SetNextLevelButtonInteractable(interactable);
}

}  // namespace

GameOverManager::~GameOverManager() {
  LeaveSlot(&PlayContext::gameOverManager, *this);
}

void GameOverManager::Awake() {
  // An instance that does not get the slot stops here, so it neither looks up the other managers
  // nor listens for the end of a level.
  if (!TakeSlot(&PlayContext::gameOverManager, *this)) return;
  UIManager::Awake();
  // The ranking list sits on the loss panel, hidden until the panel opens.
  World& scene = world();
  rankingListManager = scene.FindObjectOfType<RankingListManager>(true);
  chooseRewardManager = scene.FindObjectOfType<RewardHooks>(true);
  tipsManager = scene.FindObjectOfType<TipsManager>(true);
  busStopStotManager = scene.FindObjectOfType<BusStopStotManager>(true);
  levelEnded_ = play_->levelEnded.Connect([this](bool isWin) {
    if (isWin)
      Win(true);
    else
      Lose(true);
  });
  languageShown_ = LocalizationManager::languageChanged().Connect([this](const std::string&) {
    // The best-run line is put together in code, so a language switch has to write it again while
    // the loss panel is up.
    if (isLosePanelOpend) ShowBestRun();
  });
}

void GameOverManager::OnDestroy() {
  LeaveSlot(&PlayContext::gameOverManager, *this);
  // Both handlers hold this object and must not be called once it is gone.
  levelEnded_.Disconnect();
  languageShown_.Disconnect();
}

// A level that ends while the player is picking a vehicle for the VIP slot
// drops the choice at once; a closing animation still running must not hand
// taps back under the end panel.
void GameOverManager::LeaveVipChoosing() {
  // isChoosingCar is cleared only if a choice was really dropped; otherwise it is left as it
  // stands.
  if (tipsManager && tipsManager->DropVipChoice() && busStopStotManager) busStopStotManager->isChoosingCar = false;
}

void GameOverManager::Win(bool b) {
  if (b) {
    LeaveVipChoosing();
    OpenOrClosePanel(winPanel, true, HostState::None, true);
    isWinPanelOpened = true;
    if (chooseRewardManager)
      chooseRewardManager->RefreshReward();
    else
      Log::Error("没有奖励选择管理, 胜利面板没有卡牌");
    SetNextLevelButton(chooseRewardManager, true);
    return;
  }
  // A second close (a late video, a second press) must not skip a level.
  if (!isWinPanelOpened) {
    Log::Warning("胜利面板未打开, 不进入下一关");
    return;
  }
  // Cleared before the level changes, so a second close arriving during NextLevel is already
  // turned away by the check above.
  isWinPanelOpened = false;
  NextLevel();
  SetNextLevelButton(chooseRewardManager, false);
  OpenOrClosePanel(winPanel, false, HostState::None, true);
}

void GameOverManager::Lose(bool b) {
  if (b) {
    LeaveVipChoosing();
    OpenOrClosePanel(losePanel, true, HostState::None, true);
    if (const GameManager* game = play_ ? play_->gameManager.get() : nullptr; rankingListManager && game)
      rankingListManager->ShowRankingList(game->currentLevel());
    else
      Log::Warning("没有排行榜或关卡控制器, 失败面板不显示排行");
    isLosePanelOpend = true;
    ShowBestRun();
    return;
  }
  isLosePanelOpend = false;
  OpenOrClosePanel(losePanel, false, HostState::None, true);
}

void GameOverManager::ShowBestRun() {
  if (!bestRunText) return;
  const PlayerPrefsManager* profile = play_ ? play_->playerPrefsManager.get() : nullptr;
  const int best = profile ? profile->bestRun() : 0;
  // Zero stands for no record, also when there is no profile, and leaves the line empty.
  if (best <= 0) {
    bestRunText->SetText("");
    return;
  }
  // A record set during this very play gets its own wording.
  const bool beaten = profile->newBestThisPlay();
  bestRunText->SetText(LocalizeFormat(beaten ? "Run/NewBest" : "Run/Best", {std::to_string(best)}));
}

void GameOverManager::NextLevel() {
  if (GameManager* game = play_ ? play_->gameManager.get() : nullptr)
    game->NextLevel();
  else
    Log::Error("没有关卡控制器, 无法进入下一关");
}

void GameOverManager::GetDoubleMoney() {
  // The reward belongs to an open win panel; once the game has moved on, no video is offered for
  // it.
  if (!isWinPanelOpened) {
    Log::Warning("胜利面板未打开, 不发放双倍奖励");
    return;
  }
  Constant* channel = play_ ? play_->constant.get() : nullptr;
  if (!channel) {
    Log::Error("没有渠道服务, 无法播放激励视频");
    return;
  }
  channel->openVideo([alive = gameObject().weak(), this] {
    // Checked again: the cards may have moved the game on while the video ran.
    if (!World::Alive(alive) || !isWinPanelOpened) return;
    Feedback(world()).PopupKey("Popup/DoubleReward");
    if (PlayerPrefsManager* profile = play_->playerPrefsManager.get())
      profile->SetMoney(profile->money() + kDoubleMoney);
    else
      Log::Error("没有玩家存档, 双倍奖励未发放");
    Feedback(world()).Sound(&AudioManager::coinClip);
    // Closes the panel and goes to the next level, even when the money could not be added; the
    // cleared flag then keeps a second callback from paying again.
    Win(false);
  });
}

void GameOverManager::GetSuperPropOpening() {
  Constant* channel = play_ ? play_->constant.get() : nullptr;
  if (!channel) {
    Log::Error("没有渠道服务, 无法播放激励视频");
    return;
  }
  // Takes the play context by value instead of reaching it through this object.
  channel->openVideo([alive = gameObject().weak(), play = play_] {
    if (!World::Alive(alive)) return;
    PlayerPrefsManager* profile = play->playerPrefsManager.get();
    GameManager* game = play->gameManager.get();
    // Both are needed before anything is changed: the flag alone, without a restart, would stay in
    // the profile.
    if (!profile || !game) {
      Log::Error("没有玩家存档或关卡控制器, 超级道具开局未生效");
      return;
    }
    // Set before the restart, so the new run can already find it.
    profile->SetSuperPropOpening(true);
    game->RestartGame();
  });
}

void GameOverManager::InitPropNum() {
  PlayerPrefsManager* profile = play_ ? play_->playerPrefsManager.get() : nullptr;
  if (!profile) {
    Log::Error("没有玩家存档, 无法重置道具");
    return;
  }
  // Sets the count of each prop listed in kProps to zero, whatever the player held.
  for (const PropInfo& prop : kProps) profile->SetPropNum(prop.kind, 0);
}

}  // namespace curb
