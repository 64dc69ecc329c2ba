#pragma once
// The states the game reports to the host's advertising and channel service
// (Constant::changeState). The numbers are the host's: never renumber them.

namespace curb {

enum class HostState : int {
  None = 0,                       // a panel that reports nothing when it opens
  Title = 1,                      // the title scene starts
  LevelStart = 2,                 // a level run starts: scene loaded, restart, next level
  LevelEnd = 3,                   // a level is won (after its delay) or lost
  SettingPanel = 4,
  RestartPanel = 5,               // also the VIP choice panel
  PropUsePanel = 6,               // any of the three prop-use panels
  SpotParkingRevivePanel = 7,     // the slot-unlock revive panel
  VisitorRefreshRevivePanel = 8,  // the passenger-refresh revive panel
  StorePanel = 9,
  LastChancePanel = 10,
};

}  // namespace curb
