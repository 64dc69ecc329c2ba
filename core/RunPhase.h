#pragma once
// The level run's condition, in one place. The level stands in one state
// (playing, the last chance, a revive on offer, won, lost); on top of it,
// whatever holds the lot for a while (a pausing panel, the VIP choice, a
// vehicle refresh, the level-start banner) holds it until it lets go. Each
// hold is named by its holder, so a panel that closes ends its own hold and
// nothing else: the lot returns to whatever held it before the panel opened.
//
// Whether the lot takes a tap, passengers board, or a prop or HUD button
// acts is read here and nowhere else. The run owns its phase and is its only
// writer; everybody else reads it through `LevelRun::phase()`.
//
//   Playing --stuck--> LastChance --countdown out--> ReviveOffered
//      ^                   |                              |
//      +---- unstuck ------+-------------- revived -------+
//   any --queue emptied--> Won        any --revive declined--> Lost
//   a level start returns any phase to Playing with no holds.

#include <algorithm>
#include <utility>
#include <vector>

#include "core/Props.h"

namespace curb {

enum class RunState { Playing, LastChance, ReviveOffered, Won, Lost };
enum class RunHold { Panel, VipChoice, VehicleRefresh, Banner };

class RunPhase {
 public:
  RunState state() const { return state_; }
  bool Holds(RunHold kind) const {
    return std::any_of(holds_.begin(), holds_.end(), [kind](const auto& hold) { return hold.first == kind; });
  }
  bool ended() const { return state_ == RunState::Won || state_ == RunState::Lost; }

  // The lot takes a tap (`canClick`): nothing holds it and the level goes on.
  bool TakesTaps() const { return !ended() && holds_.empty(); }
  // Game time stands still (`isPause`) while a pausing panel is open.
  bool Paused() const { return Holds(RunHold::Panel); }
  // The head of the queue may board; nobody boards once the level has ended.
  bool Boards() const { return !ended(); }
  // A prop's button acts whenever the lot takes taps; one that rests in the
  // last chance (the vehicle refresh) waits it out as well.
  bool PropActs(const PropInfo& prop) const {
    return TakesTaps() && !(prop.restsInLastChance && state_ == RunState::LastChance);
  }
  bool VehicleRefreshActs() const { return PropActs(PropOf(PropKind::VehicleRefresh)); }
  // The slot icons are grey whenever the vehicle refresh cannot act.
  bool SlotsGreyed() const { return !VehicleRefreshActs(); }
  // The HUD's settings, restart and shop buttons act until the level ends.
  bool HudActs() const { return !ended(); }

  // --- the run's own changes; each says whether anything changed
  bool Set(RunState state) { return std::exchange(state_, state) != state; }
  bool Hold(RunHold kind, const void* holder) {
    if (std::find(holds_.begin(), holds_.end(), Entry{kind, holder}) != holds_.end()) return false;
    holds_.emplace_back(kind, holder);
    return true;
  }
  bool Release(RunHold kind, const void* holder) {
    auto found = std::find(holds_.begin(), holds_.end(), Entry{kind, holder});
    if (found == holds_.end()) return false;
    holds_.erase(found);
    return true;
  }
  // Every hold of a kind ends (a level start, leaving the scene).
  bool ReleaseAll(RunHold kind) {
    return std::erase_if(holds_, [kind](const Entry& hold) { return hold.first == kind; }) > 0;
  }
  void Reset() {
    state_ = RunState::Playing;
    holds_.clear();
  }

 private:
  using Entry = std::pair<RunHold, const void*>;
  RunState state_ = RunState::Playing;
  std::vector<Entry> holds_;
};

}  // namespace curb
