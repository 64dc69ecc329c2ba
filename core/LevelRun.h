#pragma once
// What the folders below the level run read and ask of it: the pause, the
// permission to tap and the level being played. GameManager is the run;
// these are its own members, reached through the play context by code that
// sits below it in the folder order (the panels, the display, the banners).

namespace curb {

class GameObject;

class LevelRun {
 public:
  virtual bool isPause() const = 0;
  virtual void SetIsPause(bool value) = 0;
  virtual bool canClick() const = 0;
  virtual void SetCanClick(bool value) = 0;
  // Something keeps taps refused whatever else would give them back.
  virtual bool TapsHeld() const = 0;
  virtual int currentLevel() const = 0;
  // The queue, head first, as scene objects (the emoji bubbles pick from it).
  virtual int QueueLength() const = 0;
  virtual GameObject* QueueMember(int index) const = 0;
  // The level has disguised vehicles (`currentLevelHaveUnknowCar`); a restart disguises again.
  virtual bool LevelHasUnknowCar() const = 0;
  virtual void SetLevelHasUnknowCar(bool value) = 0;

 protected:
  ~LevelRun() = default;
};

}  // namespace curb
