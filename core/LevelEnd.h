#pragma once
// The level end as the reward cards see it: whether the win panel is open,
// and confirming the win (the next level starts, the panel closes).
// GameOverManager is the level end; found in the scene through this base.

namespace curb {

class LevelEnd {
 public:
  // `isWinPanelOpened`.
  virtual bool WinPanelOpened() const = 0;
  // `Win(b)`: true opens the win panel, false confirms it.
  virtual void Win(bool b) = 0;

 protected:
  ~LevelEnd() = default;
};

}  // namespace curb
