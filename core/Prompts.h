#pragma once
// The prompt panels as the folders below the screens see them: the VIP
// choice, the restart panel, the two revive offers, the last-chance
// countdown, the props' use panels and the banner of a reward in effect.
// TipsManager is the prompts; found in the scene through this base.

#include <functional>
#include <string>

#include "core/Props.h"

namespace curb {

class GameObject;

class Prompts {
 public:
  // The VIP choice panel (`vipPanel`), or null.
  virtual GameObject* VipPanel() const = 0;
  // The VIP choice panel showing (also while it closes).
  virtual bool VipChoiceShowing() const = 0;
  // Hides the VIP choice panel at once, its animation cut short (a level
  // start or end drops the choice); false when it was not showing.
  virtual bool DropVipChoice() = 0;
  virtual void OpenOrCloseVipSpotParkingTipsPanel(bool b) = 0;
  virtual void OpenOrCloseRestart(bool b) = 0;
  virtual void OpenOrCloseSpotParkingRevive(bool b) = 0;
  virtual void OpenOrCloseVisitorRevive(bool b) = 0;
  // `spotParkingRevivePanelIsOpened` and `visitorRevivePanelIsOpened`.
  virtual bool SpotParkingReviveOpened() const = 0;
  virtual bool VisitorReviveOpened() const = 0;
  // Runs the last-chance countdown on the prompts; `action` follows at zero.
  virtual void StartLastChanceCountdown(std::function<void()> action) = 0;
  // Stops every routine of the prompts, the countdown with its action among them.
  virtual void StopPromptRoutines() = 0;
  // Closes the countdown panel and the prop tip, without a pause change or report.
  virtual void CloseLastChancePanels() = 0;
  // Closes a prop's use panel if it shows; one that does not stays as it is
  // (closing it would unpause the level under whatever panel is open now).
  virtual void CloseUsePanel(PropKind which) = 0;
  // The banner naming the reward in effect: shown with `rewardName`, or hidden.
  virtual void ShowCurrentReward(const std::string& rewardName, bool b) = 0;

 protected:
  ~Prompts() = default;
};

}  // namespace curb
