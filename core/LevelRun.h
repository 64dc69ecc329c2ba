#pragma once
// What the folders below the level run read and ask of it: its phase (the
// pause, the permission to tap, the level's end), the holds on the lot, the
// layout's disguise flag and the passenger queue.
// GameManager is the run; these are its own members, reached through the
// play context by the code below it (the vehicles, the banner, the fleet
// setup and its refresh, the passenger supply). The screens above use the run itself.

#include <vector>

#include "core/Passenger.h"
#include "core/RunPhase.h"

namespace curb {

class LevelDataManager;

class LevelRun {
 public:
  // The run's condition; the flags below are read off it.
  virtual const RunPhase& phase() const = 0;
  bool isPause() const { return phase().Paused(); }
  bool canClick() const { return phase().TakesTaps(); }
  bool gameOver() const { return phase().ended(); }
  // `holder` holds the lot (a pausing panel, the VIP choice, a refresh, the
  // banner) until it lets go; a second hold by the same holder is one hold,
  // and a level start ends them all.
  virtual void Hold(RunHold kind, const void* holder) = 0;
  virtual void Release(RunHold kind, const void* holder) = 0;
  // The level has disguised vehicles (`currentLevelHaveUnknowCar`); a restart disguises again.
  virtual bool LevelHasUnknowCar() const = 0;
  virtual void SetLevelHasUnknowCar(bool value) = 0;

  // --- the passenger queue and its counters: the run keeps them, the
  // passenger supply asks it to change them.
  // Passengers the level gives in all (`maxVisitors`).
  virtual int MaxVisitors() const = 0;
  // Passengers made so far in this level (`totalSpawnVisitor`).
  virtual int totalSpawnVisitor() const = 0;
  // Most passengers the queue holds (`currentMaxVisitors`).
  virtual int CurrentMaxVisitors() const = 0;
  // The queue, head first; null for a position outside it.
  virtual int QueuedCount() const = 0;
  virtual Passenger* QueuedAt(int index) const = 0;
  // The lot has `seats` seats: the level gives that many passengers.
  virtual void SetSeatBudget(int seats) = 0;
  // A spent spawn range is skipped: the count of passengers made jumps to
  // `rangeEnd` and the level gives as many more, so those still to come stay.
  virtual void SkipSpawnRange(int rangeEnd) = 0;
  // One more passenger made.
  virtual void CountSpawnedVisitor() = 0;
  // A new passenger joins the back of the queue.
  virtual void AdmitVisitor(Passenger& visitor) = 0;
  // The queue takes the order `order` (positions in the old queue, each
  // once) and all walk to their new places. Any other list is refused with
  // an error.
  virtual void ReorderQueue(const std::vector<int>& order) = 0;
  // The level's spawn configurations.
  virtual LevelDataManager* LevelData() const = 0;

 protected:
  ~LevelRun() = default;
};

}  // namespace curb
