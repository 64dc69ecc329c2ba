#pragma once
// What the passenger supply needs of the run (GameManager): the passenger
// counts, the queue and the level's spawn configurations; and of a passenger
// (VisitorController): its colour. Reached through the play context; a
// pooled passenger is found through `GetComponent<QueuePassenger>()`.

#include <vector>

#include "core/Types.h"

namespace curb {

class LevelDataManager;

class QueuePassenger {
 public:
  virtual VisitorType PassengerColour() const = 0;
  // Gives the passenger its colour and puts it in line.
  virtual void Initialize(VisitorType type) = 0;

 protected:
  ~QueuePassenger() = default;
};

class PassengerQueue {
 public:
  // Passengers the level gives in all (`maxVisitors`).
  virtual int MaxVisitors() const = 0;
  virtual void SetMaxVisitors(int value) = 0;
  // The lot's seats (`totalCanSpawnVisitors`).
  virtual void SetTotalCanSpawnVisitors(int value) = 0;
  virtual int totalSpawnVisitor() const = 0;
  virtual void SetTotalSpawnVisitor(int value) = 0;
  // Most passengers the queue holds (`currentMaxVisitors`).
  virtual int CurrentMaxVisitors() const = 0;
  // The queue, head first; null for a position outside it.
  virtual int QueuedCount() const = 0;
  virtual QueuePassenger* QueuedAt(int index) const = 0;
  // A new passenger joins the level's passengers and the back of the queue.
  virtual void AdmitVisitor(QueuePassenger& visitor) = 0;
  // The queue takes the order `order` (positions in the old queue, each
  // once), the level's passengers become the queue and all walk to their
  // new places. Any other list is refused with an error.
  virtual void ReorderQueue(const std::vector<int>& order) = 0;
  // The level's spawn configurations.
  virtual LevelDataManager* LevelData() const = 0;

 protected:
  ~PassengerQueue() = default;
};

}  // namespace curb
