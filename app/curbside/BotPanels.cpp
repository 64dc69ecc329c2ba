// The bot at the panels: the prop buttons, the revive offers and the win
// panel, pressed through their widgets as a player presses them.

#include <array>

#include "app/curbside/Bot.h"
#include "app/curbside/Replay.h"
#include "run/BusStopStotManager.h"
#include "run/GameManager.h"
#include "screens/GameOverManager.h"
#include "economy/PlayerPrefsManager.h"
#include "economy/PropManager.h"
#include "screens/TipsManager.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/ui/Widgets.h"
#include "screens/GameUIManager.h"
#include "screens/PropButton.h"
#include "rewards/ChooseRewardManager.h"
#include "rewards/RewardPanel.h"

namespace curb {

namespace {

// Below this many coins a win is taken as double coins rather than a card,
// so a revive stays affordable.
constexpr int kCoinsWorthKeeping = 200;

GameObject* Control(GameObject* root, const char* path) {
  if (!root) return nullptr;
  if (!path || !*path) return root;
  Transform* found = root->transform().Find(path);
  return found ? &found->gameObject() : nullptr;
}

// How much a card helps a player who plays on by eye: a free lift or an
// opened slot saves a stuck level, a queue refresh rarely does.
int CardWorth(const RewardInfo& card) {
  static constexpr std::array<int, kRewardTypeCount> kWorth = {
      1,  // KingOfLuck
      2,  // Manipulator
      6,  // EfficiencyIsKing
      3,  // VisitorRefresh
      0,  // VehicleRefresh
      5,  // VIP
      8,  // TopCourtesy
      9,  // SuperReinforcement
      7,  // QueueCuttingMoment
      4,  // GatherAClique
  };
  const int type = static_cast<int>(card.rewardType);
  const int worth = type >= 0 && type < kRewardTypeCount ? kWorth[type] : 0;
  return worth * 10 + static_cast<int>(card.rewardLevel);
}


}  // namespace

bool Bot::Press(GameObject* root, const char* path, PlayRecorder* recorder) {
  GameObject* control = Control(root, path);
  if (!control || !control->activeInHierarchy()) return false;
  if (Button* button = control->GetComponent<Button>()) {
    if (button->onClick.listenerCount() == 0) return false;
    if (recorder) recorder->Click(*control);
    return button->Click();
  }
  if (Toggle* toggle = control->GetComponent<Toggle>()) {
    if (toggle->isOn()) return true;
    if (recorder) recorder->Click(*control);
    return toggle->Click();
  }
  return false;
}

bool Bot::PropsLeft() const { return settings_.useProps && propsUsed_ < settings_.propsPerAttempt; }

bool Bot::UseProp(GameManager& game, PropKind prop) {
  GameUIManager* ui = GameUIManager::instance.get();
  TipsManager* tips = dynamic_cast<TipsManager*>(game.tipsManager);
  PlayerPrefsManager* profile = PlayerPrefsManager::instance;
  PropManager* props = world_.FindObjectOfType<PropManager>();
  if (!ui || !tips || !profile || !props || !IsPropKind(prop)) return false;

  const PropButton& button = ui->PropPanel(prop);
  GameObject* panel = tips->usePanels[PropIndex(prop)];
  const int held = profile->propNum(prop);
  const int price = props->Price(prop);
  if (!button.propButton || !Press(&button.propButton->gameObject(), "", recorder_)) return false;
  const char* pay = held > 0 ? "UseButton" : profile->money() >= price ? "MoneyButton" : "VideoButton";
  if (!Press(panel, pay, recorder_)) {
    Press(panel, "CloseButton", recorder_);
    return false;
  }
  ++propsUsed_;
  return true;
}

bool Bot::AnswerRevive(GameManager& game, TipsManager& tips) {
  const bool slotOffer = tips.spotParkingRevivePanelIsOpened;
  GameObject* panel = slotOffer ? tips.spotParkingRevivePanel : tips.visitorRevivePanel;
  auto stillOpen = [&] { return slotOffer ? tips.spotParkingRevivePanelIsOpened : tips.visitorRevivePanelIsOpened; };
  if (!slotOffer && !tips.visitorRevivePanelIsOpened) return false;

  if (settings_.useProps && revivesUsed_ < settings_.revivesPerAttempt) {
    const PlayerPrefsManager* profile = PlayerPrefsManager::instance;
    // A free revive first, then coins (the panel refuses when they are
    // short), then the video.
    for (const char* pay : {"UseReviveButton", "MoneyButton", "VideoReviveButton"}) {
      if (pay[0] == 'U' && (!profile || profile->reviveNum() <= 0)) continue;
      if (Press(panel, pay, recorder_) && !stillOpen()) {
        ++revivesUsed_;
        lastTapTime_ = world_.time().time();
        return true;
      }
    }
  }
  // The offer's close control loses the level.
  if (Press(panel, "CloseButton", recorder_) && game.gameOver()) return false;
  if (recorder_) recorder_->GiveUp();
  GiveUpRevive(game, tips);
  return false;
}

void Bot::CollectWin(GameOverManager& end) {
  if (!settings_.useProps || !end.isWinPanelOpened) return;
  const PlayerPrefsManager* profile = PlayerPrefsManager::instance;
  if (profile && profile->money() < kCoinsWorthKeeping) {
    // The double coins go on to the next level without a card.
    if (Press(end.winPanel, "DoubleMoneyButton", recorder_) && !end.isWinPanelOpened) return;
  }
  const ChooseRewardManager* rewards = ChooseRewardManager::instance;
  if (!rewards) return;
  RewardPanel* best = nullptr;
  for (RewardPanel* card : rewards->rewardPanels)
    if (card && card->gameObject().activeInHierarchy() &&
        (!best || CardWorth(card->GetRewardInfo()) > CardWorth(best->GetRewardInfo())))
      best = card;
  if (best) Press(&best->gameObject(), "", recorder_);
}

}  // namespace curb
