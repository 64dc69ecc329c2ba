#pragma once
// The real level scene for the benchmarks: a headless session (SQLite store
// and data folder in a temporary directory, the resources of this checkout),
// the "Game" scene loaded with every component reader, and ways to stage a
// lot by hand: so many vehicles in the lot, passengers queued, helicopters in
// flight. Everything runs through the game's own managers and templates.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/curbside/Options.h"
#include "app/curbside/Session.h"

namespace curb {

class CarController;
class GameManager;

namespace bench {

// A folder under the system's temporary directory, removed again.
struct TempDir {
  explicit TempDir(const std::string& name);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path path;
};

class LevelStage {
 public:
  LevelStage();
  ~LevelStage();

  // False (with `error`) when the scene or its level controller is missing.
  bool ok() const { return game_ != nullptr; }
  const std::string& error() const { return error_; }
  Session& session() { return *session_; }
  GameManager& game() { return *game_; }

  // Empties the lot and the queue, stops the tutorial and every helicopter.
  void Clear();
  // `vehicles` idle vehicles of every kind and colour on a grid over the lot,
  // spread over the vehicle groups.
  void FillLot(int vehicles);
  // Passengers of the lot's colours from the spawn point into the queue.
  void QueuePassengers(int passengers);
  // Helicopters launched at once, each to fetch one lot vehicle.
  void LaunchHelicopters(int helicopters);
  // Clear, then all three.
  void Stage(int vehicles, int passengers, int helicopters);

  int vehicles() const { return static_cast<int>(lot_.size()); }
  int queued() const;
  int helicoptersInFlight() const;

 private:
  TempDir data_{"stage"};
  std::unique_ptr<Session> session_;
  GameManager* game_ = nullptr;
  std::string error_;
  std::vector<CarController*> lot_;
};

// The level scene the logic benchmarks share, built on first use. The game
// keeps process-wide singletons (the pool, the level controller), so only one
// session may live at a time: a benchmark that makes its own drops this first.
LevelStage& SharedStage();
void DropSharedStage();

}  // namespace bench
}  // namespace curb
