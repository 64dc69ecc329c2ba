#pragma once
// One play of the level scene by the built-in bot: level attempts one after
// another, each reported as it ends. A won level goes on to the next level as
// the win panel does; a stuck level declines the revive offer (or, with
// props, takes it while the bot has revives left), counts as lost and is
// started again as the restart panel does, so the next attempt has the same
// level number and name.

#include <functional>
#include <string>

namespace curb {

class GameManager;
class PlayRecorder;
class Player;
struct BotSettings;
class Session;
struct Options;
struct ReplayScript;

struct AttemptResult {
  int level = 0;
  std::string name;
  bool win = false;
  int taps = 0;
  int passengers = 0;
  double simSeconds = 0;
  // The profile's coins when the attempt ended, and what the bot spent on it.
  int coins = 0;
  int propsUsed = 0;
  int revivesUsed = 0;
};

struct PlaySummary {
  int levels = 0;
  int wins = 0;
  double simSeconds = 0;
  double wallSeconds = 0;
  // False when the play could not start (no level scene, no level controller).
  bool completed = false;
  // A stop signal ended the play before its last attempt (completed stays true).
  bool stopped = false;
};

// The bot of a play: props as asked, and the named skill when one is (the
// full-strength default otherwise).
BotSettings BotSettingsOf(const Options& options);

// {"level":L,"name":"...","result":"win"|"lose","taps":T,"passengers":P,"sim_seconds":X,
//  "coins":C,"props_used":U,"revives_used":R}
std::string AttemptLine(const AttemptResult& attempt);
// {"levels":N,"wins":W,"sim_seconds":X,"wall_seconds":Y}
std::string SummaryLine(const PlaySummary& summary);

// Runs right after an attempt's level is set up; `restart` for a retry.
// Tests use it to lay out a level by hand.
using LevelStartHook = std::function<void(GameManager& game, bool restart)>;

struct BotPlayLimits {
  // An attempt in which nothing changes for this long is given up as lost.
  float stallSeconds = 30;
  // No attempt runs longer than this (real time of the simulation).
  float attemptSeconds = 1200;
  // Whether a tap counts as something changing; a tap that only bounces
  // back changes nothing, and tools that play many levels stop such an
  // attempt sooner by not counting taps.
  bool tapsCountAsChange = true;
};

// Puts options.layout in place of the level just started (see Options.h);
// on a restart only its extra disguise is dealt again. Nothing without a layout.
void SwitchToLayout(GameManager& game, const Options& options, bool restart);

// Who plays: the bot, writing what it does to `recorder` when one is given,
// or, with `replay`, a recording played back in the bot's place.
// A tool may bring a player of its own instead.
struct PlaySource {
  PlayRecorder* recorder = nullptr;
  const ReplayScript* replay = nullptr;
  Player* player = nullptr;
};

// Loads the level scene and plays options.levels attempts from level
// options.startLevel, calling `onAttempt` as each one ends. A replay that
// stops matching the game ends the play early (completed stays false).
PlaySummary PlayWithBot(Session& session, const Options& options,
                        const std::function<void(const AttemptResult&)>& onAttempt,
                        const LevelStartHook& onLevelStart = {}, const BotPlayLimits& limits = {},
                        const PlaySource& source = {});

}  // namespace curb
