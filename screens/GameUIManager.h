#pragma once
// The in-game display. One for the process: the first one created becomes
// `instance` and its root object (the HUD canvas) survives scene loads. A
// later one, brought by the next load of the level scene, hands the live
// display the references it got from the new scene (the loss panel's
// caption, the revive panels, the passengers-left label) and removes its
// own root. Every widget reference is set in the scene. References are
// Refs: one into a scene that has gone reads as null. What it shows of the
// profile and the run comes through the play context's signals; it is the
// one writer of its prop buttons (count, use button, lock looks, the "+n"
// over the count) and of its revive panels.

#include <array>
#include <string>

#include "core/PlayContext.h"
#include "screens/PropButton.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "screens/RevivePanel.h"

namespace curb {

class Text;
class TextLabel;

class GameUIManager : public Component {
 public:
  static constexpr InstanceOf<&PlayContext::gameUIManager> instance{};

  Ref<TextLabel> surplusVisitorText;  // passengers still to carry
  Ref<Text> gameMoneyText;
  Ref<Text> gameCurrentLevelText;
  Ref<Text> gameOverCurrentLevelText;
  // Under the caption: the best run, and at the warm-up that a run starts.
  Ref<Text> runText;
  // One button per prop of the props list, in its order; the scene names
  // each "<name>Panel".
  std::array<PropButton, kPropCount> propPanels;
  PropButton& visitorRefreshPanel = PropPanel(PropKind::VisitorRefresh);
  PropButton& vehicleRefreshPanel = PropPanel(PropKind::VehicleRefresh);
  PropButton& vipParckingPanel = PropPanel(PropKind::VipParcking);
  PropButton& PropPanel(PropKind kind) { return propPanels[PropIndex(kind)]; }
  const PropButton& PropPanel(PropKind kind) const { return propPanels[PropIndex(kind)]; }
  Ref<GameObject> visitorComingPanel_Normal;
  Ref<GameObject> visitorComingPanel_Hard;
  RevivePanel spotParkingRevivePanel;
  RevivePanel visitorRefreshRevivePanel;

  // Shows the level-start banner (the hard one on level 2 and on hard
  // layouts), or hides both.
  void ShowVisitorComingPanel(bool openOrClose);

  // The level caption of the HUD and of the loss panel, for `level`, in the
  // current language: the loss panel names the stop that is being played.
  void ShowLevelCaptions(int level);
  // "准备阶段" on level 1, else the stop's number and city.
  static std::string LevelCaption(int level);
  // The run line for `level` with the best run `best` (0: none yet).
  static std::string RunLine(int level, int best);

  ~GameUIManager() override;
  // Captions follow a change of level (the run's) or of language (the localisation's).
  void Awake() override;
  void OnDestroy() override;

 private:
  // The one writer of what the display shows of the profile and the run.
  void ShowProfile(ProfileValue which, int value);
  void ShowPropCount(PropKind kind, int value);
  // "+n" floating up from the prop's count.
  void ShowPropsGained(PropKind kind, int num);
  void ShowRun(RunValue which, int value);
  // The prop buttons act as the run's phase allows.
  void ShowPhase(const RunPhase& phase);

  // Takes the copy's references that outlive the copy's own tree, which is
  // destroyed by then.
  void Adopt(GameUIManager& copy);

  PlayContext* play_ = nullptr;
  Connection profileShown_;
  Connection propCountShown_;
  Connection propGainShown_;
  Connection runShown_;
  Connection layoutShown_;
  Connection phaseShown_;

  Connection levelShown_;
  Connection languageShown_;
  // The layout being played is a normal one (until a hard one is built).
  bool normalLayout_ = true;
  // The scene being loaded brought a display of its own (the first, or a copy).
  bool displayInThisScene_ = true;
  // What the captions show now; level 0 when nothing has been written.
  int captionLevel_ = 0;
  // The free revives the revive panels show; -1 before the profile told.
  int revivesShown_ = -1;
  int bestShown_ = 0;
};

}  // namespace curb
