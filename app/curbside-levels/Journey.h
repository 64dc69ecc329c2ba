#pragma once
// Whole plays as a player meets them: from level 1 on a new player's profile,
// the game's own play of `curbside --headless --bot --levels N --seed S
// --bot-skill K` (the same attempts, in this process), at each skill over many
// seeds, and per level number how the plays fared there.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace curb::levels {

struct Attempt {
  int level = 0;
  bool win = false;
};

// One play of `levels` attempts on a fresh new player's profile; stops early on a stop signal.
std::vector<Attempt> PlayJourney(const std::filesystem::path& resources, uint64_t seed, int levels, const std::string& skill);

// A play's attempts as a worker's line, and back: "journey SKILL SEED L:W L:L ..." (W won, L lost).
std::string JourneyLine(const std::string& skill, uint64_t seed, const std::vector<Attempt>& attempts);
bool ParseJourneyLine(const std::string& line, std::string& skill, uint64_t& seed, std::vector<Attempt>& attempts);

// What the plays of one skill did at one level number.
struct JourneyRow {
  int level = 0;
  int plays = 0;          // plays that reached it
  int firstTryWins = 0;   // of those, won at the first attempt
  int won = 0;            // plays that got past it
  int attemptsToWin = 0;  // summed over the plays that got past it
  int longestStreak = 0;  // the most attempts lost in a row there, over every play
  int fiveLosses = 0;     // plays that lost five attempts in a row there
};

// Per level number, in order, over every play of one skill.
std::vector<JourneyRow> JourneyRows(const std::vector<std::vector<Attempt>>& plays);

// The table of one or more skills, level numbers down, as text.
std::string JourneyTable(const std::map<std::string, std::vector<JourneyRow>>& bySkill, const std::vector<std::string>& skills);

// The first-try win rate per level number, a line per skill, as a PNG; false with `error`.
bool WriteJourneyPlot(const std::string& path, const std::map<std::string, std::vector<JourneyRow>>& bySkill,
                      const std::vector<std::string>& skills, int plays, std::string& error);

// The longest journey: far past where any play is meant to go.
constexpr int kMaxJourneyLevels = 10000;

struct JourneyOptions {
  std::filesystem::path resources;
  uint64_t firstSeed = 1, lastSeed = 20;
  int levels = 60;
  std::vector<std::string> skills;
  int jobs = 1;
  std::string plot;     // a PNG of the curve, when named
  bool worker = false;  // a child: one line per play of its seeds, no table
};

// The journey command: plays every seed at every skill (in children, `jobs`
// at a time, when jobs > 1), prints the table and writes the plot. The exit code.
int RunJourney(const JourneyOptions& options);

}  // namespace curb::levels
