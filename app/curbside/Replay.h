#pragma once
// Recording and replaying a headless play. A recording holds what is needed
// to run the same play again (seed, levels, start level, props, language,
// channel) and everything the player did, each with the frame it happened
// on: taps on scene objects, clicks on widgets, the answer to a revive offer
// and the player's running counts. A headless run is deterministic, so
// playing these back on the same frames reproduces the play exactly; scene
// objects are named by their creation number, which a replay repeats.
//
// The file is text, one record a line:
//   curbside-replay 1
//   option seed 1            (and levels, start-level, bot-props, lang, channel;
//                             the level tool's plays also layout, layout-disguised,
//                             layout-extra-disguise and tutorial-done, see Options.h)
//   <frame> <call> tap <object> <component>   the component's pointer press
//   <frame> <call> click <object>             the widget's click
//   <frame> <call> give-up                    a declined revive offer ends the level
//   <frame> <call> answer 0|1                 the revive offer taken or not
//   <frame> <call> count <taps> <props> <revives>
//   <frame> <call> stop <signal>              a stop signal ended the play here
//   end <records>
// where <call> says which of the player's turns acted: step, revive or win.
//
// A recording is read with its limits held while reading (an endless file
// or FIFO is refused at the limit, not in memory): kMaxReplayLines lines of
// at most 512 bytes, kMaxReplayBytes in all. A replay ends, as no longer
// matching the game, when its next action lies past the longest an attempt
// can run: no play reaches it.

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/curbside/Options.h"

namespace curb {

class Component;
class GameManager;
class GameObject;
class GameOverManager;
class TipsManager;
class World;

enum class PlayerTurn : char { Step = 's', Revive = 'r', Win = 'w' };

// Far beyond any recording (a 10-level play writes about 500 lines, 11 KB).
constexpr size_t kMaxReplayLines = 2'000'000;
constexpr uintmax_t kMaxReplayBytes = 64u << 20;

struct ReplayRecord {
  enum class Kind { Tap, Click, GiveUp, Answer, Count, Stop };
  int64_t frame = 0;
  PlayerTurn turn = PlayerTurn::Step;
  Kind kind = Kind::Tap;
  uint64_t object = 0;
  int component = 0;
  int values[3] = {0, 0, 0};  // answer: [0]; count: taps, props, revives; stop: the signal
};

struct ReplayScript {
  // The options the play ran with (seed, levels, start level, props, language, channel).
  Options options;
  std::vector<ReplayRecord> records;

  // The signal that stopped the recorded play; 0 when it ran to its end.
  int StopSignal() const {
    return !records.empty() && records.back().kind == ReplayRecord::Kind::Stop ? records.back().values[0] : 0;
  }
};

// Reads a recording; nullopt with `error` (naming the line) when the file is
// missing, of another kind, damaged or cut short.
std::optional<ReplayScript> ReadReplay(const std::string& path, std::string& error);

// Writes a recording as the play goes, one flushed line per record; Finish
// writes the closing line that marks it complete.
class PlayRecorder {
 public:
  // False (with `error`) when the file cannot be written.
  bool Open(const std::string& path, const Options& options, std::string& error);
  bool isOpen() const { return out_.is_open(); }

  // Which turn of the player the next records belong to, on which frame.
  void BeginTurn(World& world, PlayerTurn turn);
  void Tap(const Component& target);
  void Click(const GameObject& control);
  void GiveUp();
  void Answer(bool took);
  void Count(int taps, int props, int revives);
  // A stop signal ended the play on the frame of the last turn.
  void Stopped(int signal);
  // False when something could not be written.
  bool Finish();

 private:
  void Line(const std::string& text);

  std::ofstream out_;
  int64_t frame_ = 0;
  PlayerTurn turn_ = PlayerTurn::Step;
  int64_t records_ = 0;
  bool failed_ = false;
};

// What the play loop asks of whoever plays: the bot, or a recording played back.
class Player {
 public:
  virtual ~Player() = default;
  virtual void BeginAttempt() = 0;
  // A look at the level; at most one action.
  virtual void Step() = 0;
  // A revive offer is open; true when it was taken, false when the level is lost.
  virtual bool AnswerRevive(GameManager& game, TipsManager& tips) = 0;
  // The win panel is open.
  virtual void CollectWin(GameOverManager& end) = 0;
  virtual int taps() const = 0;
  virtual int propsUsed() const = 0;
  virtual int revivesUsed() const = 0;
  // False once a replay no longer matches the game it plays (the error is logged).
  virtual bool onTrack() const { return true; }
  // The signal that stopped the recorded play at this point, once it is due; 0 otherwise.
  virtual int recordedStop() const { return 0; }
};

// Plays a recording back on the frames it was made on.
class ReplayPlayer : public Player {
 public:
  // `attemptSeconds`: the longest an attempt runs, its end's grace included.
  ReplayPlayer(World& world, const ReplayScript& script, double attemptSeconds = 1210)
      : world_(world), script_(script), attemptSeconds_(attemptSeconds) {}

  void BeginAttempt() override;
  void Step() override;
  bool AnswerRevive(GameManager& game, TipsManager& tips) override;
  void CollectWin(GameOverManager&) override { Play(PlayerTurn::Win); }
  int taps() const override { return taps_; }
  int propsUsed() const override { return props_; }
  int revivesUsed() const override { return revives_; }
  bool onTrack() const override { return !diverged_; }
  int recordedStop() const override;

  // Every recorded action has been played.
  bool played() const { return next_ >= script_.records.size(); }
  // The play is over: actions still waiting mean the game went another way.
  void EndOfPlay();

 private:
  // Plays this frame's records of `turn`; the revive answer when one was given.
  std::optional<bool> Play(PlayerTurn turn);
  void Diverged(const std::string& what);

  World& world_;
  const ReplayScript& script_;
  double attemptSeconds_;
  int64_t attemptStart_ = 0;  // the frame the attempt began on
  size_t next_ = 0;
  int taps_ = 0, props_ = 0, revives_ = 0;
  bool diverged_ = false;
};

// A declined revive offer whose close control did not end the level: close
// the offer and lose, as the close control would have.
void GiveUpRevive(GameManager& game, TipsManager& tips);

}  // namespace curb
