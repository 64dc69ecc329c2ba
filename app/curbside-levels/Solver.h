#pragma once
// The solver: proves a level winnable without props by winning it.
//
// The passengers are not known in advance: they are drawn while the level
// runs, from the game's one random source (which the passengers' looks and
// the emoji also draw from), and a full queue makes the generator draw again
// every frame until a place frees up. So the order depends on the play, not
// only on the seed and the spawn configuration. The solver therefore plays
// the real game, and at each moment it has to choose it searches tap orders
// on a model of the rules: the lot's vehicles with what stands in each one's
// way (the game's own sweep of the body, the road within reach counting as
// reached), the vehicles still inside garages, released one at a time, the
// slots open at the start (the locked and VIP ones are out of use without
// props), boarding head first into a parked vehicle of the head's colour,
// and the passengers: the queue as it stands, followed by those the spawn
// ranges call for next (exact where a range allows one colour, a guess where
// it allows several). It knows what a player cannot see (disguised colours,
// garage queues): a proof needs no fairness. It taps the first move of the
// best order found, waits until the lot and the stop are still, and searches
// again with what came. Every tap is recorded; a won play is then played
// back from the recording in a fresh game, and only a win there counts.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/curbside-levels/PlayAt.h"

namespace curb::levels {

struct LotGeometry;

// How long a level's solve may take by default, in seconds of wall time
// (the shipped levels take a few seconds each; a lot of hundreds of vehicles
// grows steeply).
constexpr double kSolveBudgetSeconds = 300;

struct SolveResult {
  std::string name;
  bool solved = false;
  bool outOfBudget = false;      // neither proven nor disproved: the budget ran out first
  uint64_t seed = 0;             // the seed of the winning play
  std::vector<int> taps;         // the vehicles tapped, by their index in the layout file
  std::vector<double> tapTimes;  // game time of each tap
  std::string note;              // why it failed, when it did
};

// Tries seeds seed, seed + 1, ... (at most `tries`) until a play wins and its
// replay wins too, within `budgetSeconds` of wall time for all of it: past
// that the search and the play stop where they are and the result says
// "not proven within the budget" (outOfBudget).
// The level is played at `at` (default: whole). With `keep`, the winning
// recording is written there as <name>[@<number>].replay, which `curbside
// --headless --replay` plays on its own level; a write that fails is a note
// and no proof.
SolveResult SolveLevel(const std::filesystem::path& resources, const LotGeometry& lot, const std::string& name, uint64_t seed,
                       int tries = 6, double budgetSeconds = kSolveBudgetSeconds, const PlayAt& at = {},
                       const std::filesystem::path& keep = {});

// One result as a line of text for a parent process, and back.
std::string SolveLine(const SolveResult& result);
bool ParseSolveLine(const std::string& line, SolveResult& result);

}  // namespace curb::levels
