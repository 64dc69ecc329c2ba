/*
 * Shows the state of the profile and the run on the in-game display. Awake claims the play
 * context's slot and connects the signals, and each signal leads to a method that writes the
 * widgets. A later display that finds the slot taken connects nothing and passes its references on
 * through Adopt. The last level, best run and revive count are kept, because some texts depend on
 * two values or must be rewritten when the language changes. Widget references are tested before
 * use, since a scene change can turn them null.
 */
#include "screens/GameUIManager.h"

#include <string>

#include "run/GameManager.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/scenes/SceneManager.h"
#include "platform/ui/Widgets.h"
#include "presentation/Feedback.h"
#include "presentation/LevelCaption.h"
#include "presentation/LocalizationManager.h"
#include "presentation/PopupTextManager.h"
#include "screens/RankingListManager.h"

namespace curb {


GameUIManager::~GameUIManager() {
  // Done here as well as in OnDestroy, so that `instance` does not keep pointing at a display that
  // has gone by either way.
  LeaveSlot(&PlayContext::gameUIManager, *this);
}

void GameUIManager::Awake() {
  GameObject& root = transform().root().gameObject();
  PlayContext& play = PlayContext::Of(world());
  if (!play.gameUIManager.Claim(this)) {
    // The root must go before Adopt runs: references into the copy's own tree then test false and
    // are passed over. In the other order the live display would swap its own widgets for ones
    // about to vanish.
    world().Destroy(&root);
    play.gameUIManager->Adopt(*this);
    return;
  }
  // Reached only by the display that won the slot; a copy keeps a null play_ and no connections.
  play_ = &play;
  profileShown_ = play.profileChanged.Connect([this](ProfileValue which, int value) { ShowProfile(which, value); });
  propCountShown_ = play.propCountChanged.Connect([this](PropKind kind, int value) { ShowPropCount(kind, value); });
  propGainShown_ = play.propGained.Connect([this](PropKind kind, int num) { ShowPropsGained(kind, num); });
  runShown_ = play.runChanged.Connect([this](RunValue which, int value) { ShowRun(which, value); });
  layoutShown_ = play.layoutBuilt.Connect([this](bool normal) { normalLayout_ = normal; });
  phaseShown_ = play.runPhaseChanged.Connect([this](const RunPhase& phase) { ShowPhase(phase); });
  levelShown_ = play.levelStarted.Connect([this](bool banner) {
    // Hiding comes first because showing turns on just one banner. A hard level after a normal one
    // could otherwise have both on screen.
    ShowVisitorComingPanel(false);
    if (banner) ShowVisitorComingPanel(true);
  });
  languageShown_ = LocalizationManager::languageChanged().Connect([this](const std::string&) {
    // Level 0 and revive count -1 mean nothing was written yet, so a language change then leaves
    // the scene's texts alone. A revive count of 0 is a real value and is rewritten.
    if (captionLevel_ > 0) ShowLevelCaptions(captionLevel_);
    if (revivesShown_ >= 0) ShowProfile(ProfileValue::ReviveNum, revivesShown_);
  });
  world().DontDestroyOnLoad(&root);
  // A scene without a display of its own (the title scene) leaves the old
  // scene's references dead: hide the display until a scene that has one (a
  // reload of the level scene) comes again.
  if (SceneManager* scenes = world().scenes()) {
    // The scene manager keeps this callback, so it holds a Ref and not a bare `this`. The flag is
    // used up by each load: Adopt must have set it again before this runs, or the display is
    // hidden for that scene.
    scenes->sceneLoaded.push_back([self = Ref<GameUIManager>(this)](const std::string&) {
      if (!self) return;
      self->transform().root().gameObject().SetActive(self->displayInThisScene_);
      self->displayInThisScene_ = false;
    });
  }
}

void GameUIManager::OnDestroy() {
  LeaveSlot(&PlayContext::gameUIManager, *this);
}

void GameUIManager::Adopt(GameUIManager& copy) {
  displayInThisScene_ = true;
  // The copy's references into its own tree read as null now; the rest
  // point into the new scene.
  auto take = [](auto& mine, const auto& theirs) {
    // A null reference in the copy leaves the live one untouched, which keeps the surviving canvas
    // linked to its own widgets.
    if (theirs) mine = theirs;
  };
  auto takeProp = [&take](PropButton& mine, const PropButton& theirs) {
    take(mine.propButton, theirs.propButton);
    take(mine.propNumText, theirs.propNumText);
    take(mine.videoIcon, theirs.videoIcon);
    take(mine.propLockPanel, theirs.propLockPanel);
    take(mine.propUnLockPanel, theirs.propUnLockPanel);
    take(mine.useButton, theirs.useButton);
  };
  auto takeRevive = [&take](RevivePanel& mine, const RevivePanel& theirs) {
    take(mine.closeButton, theirs.closeButton);
    take(mine.videoReviveButton, theirs.videoReviveButton);
    take(mine.useRevivePropButton, theirs.useRevivePropButton);
    take(mine.reviveNumText, theirs.reviveNumText);
  };
  take(surplusVisitorText, copy.surplusVisitorText);
  take(gameMoneyText, copy.gameMoneyText);
  take(gameCurrentLevelText, copy.gameCurrentLevelText);
  take(gameOverCurrentLevelText, copy.gameOverCurrentLevelText);
  take(runText, copy.runText);
  for (const PropInfo& prop : kProps) takeProp(PropPanel(prop.kind), copy.PropPanel(prop.kind));
  take(visitorComingPanel_Normal, copy.visitorComingPanel_Normal);
  take(visitorComingPanel_Hard, copy.visitorComingPanel_Hard);
  takeRevive(spotParkingRevivePanel, copy.spotParkingRevivePanel);
  takeRevive(visitorRefreshRevivePanel, copy.visitorRefreshRevivePanel);
}

// The `curb::` is needed: without it the name would find this member again and call itself without
// end.
std::string GameUIManager::LevelCaption(int level) { return curb::LevelCaption(level); }

std::string GameUIManager::RunLine(int level, int best) {
  // With best 7, level 1 gives the start text, a dot and the best run, while level 5 gives the
  // best run alone. With best 0, level 1 gives just the start text and level 5 an empty line.
  const std::string bestLine = best > 0 ? LocalizeFormat("Run/Best", {std::to_string(best)}) : "";
  if (level > 1) return bestLine;
  const std::string starts = Localize("Run/Starts");
  return bestLine.empty() ? starts : starts + " · " + bestLine;
}

namespace {
void Show(const Ref<GameObject>& object, bool visible) {
  if (object) object->SetActive(visible);
}

void ShowRevives(RevivePanel& panel, int value) {
  // The two ways to revive exclude each other. With 2 left, the count and the use button show;
  // with 0, the close and video buttons take their place.
  const bool left = value >= 1;
  if (panel.reviveNumText) {
    panel.reviveNumText->gameObject().SetActive(left);
    if (left) panel.reviveNumText->SetText(LocalizeFormat("Panel/Revive/FreeLeft", {std::to_string(value)}));
  }
  Show(panel.closeButton, !left);
  Show(panel.videoReviveButton, !left);
  Show(panel.useRevivePropButton, left);
}
}  // namespace

void GameUIManager::ShowProfile(ProfileValue which, int value) {
  switch (which) {
    case ProfileValue::Money:
      if (gameMoneyText) gameMoneyText->SetText(std::to_string(value));
      return;
    case ProfileValue::ReviveNum:
      // Stored before showing, so that a language change can write the "free left" text again.
      revivesShown_ = value;
      ShowRevives(spotParkingRevivePanel, value);
      ShowRevives(visitorRefreshRevivePanel, value);
      return;
    case ProfileValue::BestRun:
      bestShown_ = value;
      // The line also depends on the level, so it is built from the last caption level; bestShown_
      // serves the opposite case in ShowLevelCaptions.
      if (runText) runText->SetText(RunLine(captionLevel_, bestShown_));
      return;
    case ProfileValue::NewBest:
      // Just a popup: the stored best and the run line change with the BestRun value, not here.
      Feedback(play_).Popup(LocalizeFormat("Run/NewBest", {std::to_string(value)}));
      return;
    case ProfileValue::PropsUnlocked:
      // Below stored level 2 neither look shows.
      for (PropButton& button : propPanels) {
        Show(button.propLockPanel, false);
        Show(button.propUnLockPanel, value != 0);
      }
      return;
  }
}

void GameUIManager::ShowPropCount(PropKind kind, int value) {
  // The kind picks an element of propPanels, so an unknown one must be turned away before the
  // lookup.
  if (!IsPropKind(kind)) return;
  PropButton& button = PropPanel(kind);
  if (button.propNumText) button.propNumText->SetText(std::to_string(value));
  Show(button.useButton, value > 0);
}

void GameUIManager::ShowPropsGained(PropKind kind, int num) {
  if (!IsPropKind(kind)) return;
  PopupTextManager* popups = play_ ? play_->popupTextManager.get() : nullptr;
  Text* count = PropPanel(kind).propNumText.get();
  // The floating text is placed by the count's transform, so without a count label or a popup
  // manager the gain is not shown.
  if (popups && count) popups->ShowAddFxText(&count->transform(), "+" + std::to_string(num));
}

void GameUIManager::ShowRun(RunValue which, int value) {
  switch (which) {
    case RunValue::Level:
      ShowLevelCaptions(value);
      return;
    case RunValue::PassengersLeft:
      if (surplusVisitorText) surplusVisitorText->SetText(std::to_string(value));
      return;
  }
}

void GameUIManager::ShowPhase(const RunPhase& phase) {
  // Sets only whether a button reacts; whether the use button is visible depends on the count, in
  // ShowPropCount.
  for (const PropInfo& prop : kProps)
    if (Button* button = PropPanel(prop.kind).propButton.get()) button->interactable = phase.PropActs(prop);
}

void GameUIManager::ShowLevelCaptions(int level) {
  const std::string caption = LevelCaption(level);
  if (gameCurrentLevelText) gameCurrentLevelText->SetText(caption);
  if (gameOverCurrentLevelText) gameOverCurrentLevelText->SetText(caption);
  // Remembered for the language change and for a best run that arrives later.
  captionLevel_ = level;
  if (runText) runText->SetText(RunLine(level, bestShown_));
}

void GameUIManager::ShowVisitorComingPanel(bool openOrClose) {
  if (!openOrClose) {
    if (visitorComingPanel_Normal) visitorComingPanel_Normal->SetActive(false);
    if (visitorComingPanel_Hard) visitorComingPanel_Hard->SetActive(false);
    return;
  }
  // Without a play context or game manager the level counts as 0, so the layout alone decides.
  const GameManager* run = play_ ? play_->gameManager.get() : nullptr;
  const int level = run ? run->currentLevel() : 0;
  // Without a level manager every layout counts as a normal one.
  const bool normalLayout = normalLayout_;
  // Level 2 takes the hard banner even on a normal layout; level 5 takes the one its layout calls
  // for. The layout is the last one reported, so layoutBuilt has to come before levelStarted for
  // the banner to match.
  GameObject* banner = (level != 2 && normalLayout ? visitorComingPanel_Normal : visitorComingPanel_Hard).get();
  if (banner) banner->SetActive(true);
}

}  // namespace curb
