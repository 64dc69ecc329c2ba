/*
 * Turns a bot's play into a text file and plays such a file back against a live game. PlayRecorder
 * stamps each action with the frame and turn set by its last BeginTurn and ends the file with a
 * record count. ReadReplay checks that text line by line and yields a script or an error, never a
 * partial script. ReplayPlayer walks the script with one cursor, next_, which moves only forward
 * and carries on across attempts, running the records whose frame and turn match the call it is
 * in. The first mismatch sets a flag that stops all further playing.
 */
#include "app/curbside/Replay.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "app/curbside/Bot.h"
#include "core/LevelName.h"
#include "level/LevelRecords.h"
#include "run/GameManager.h"
#include "screens/TipsManager.h"
#include "platform/log/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/ui/Widgets.h"

namespace curb {

namespace {

// Open writes these two as the first line, and ReadReplay refuses a file whose first line differs
// in either. A change to the line format that older readers would misread needs a new version
// number.
constexpr const char* kMagic = "curbside-replay";
constexpr int kVersion = 1;

// The words written here must stay the ones TurnNamed accepts, or a fresh recording is refused
// when it is read back.
const char* TurnName(PlayerTurn turn) {
  switch (turn) {
    case PlayerTurn::Step: return "step";
    case PlayerTurn::Revive: return "revive";
    case PlayerTurn::Win: return "win";
  }
  return "step";
}

std::optional<PlayerTurn> TurnNamed(const std::string& name) {
  if (name == "step") return PlayerTurn::Step;
  if (name == "revive") return PlayerTurn::Revive;
  if (name == "win") return PlayerTurn::Win;
  return std::nullopt;
}

// The whole text has to be the number: "12x" fails because parsing stops at the x, and a value too
// large for T fails as well. After a failure `out` may still have been changed (to 12 here), so
// callers must drop it.
template <class T>
bool Number(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// Splits on any whitespace, so repeated spaces and a carriage return at the end of a line
// disappear, and an empty value cannot be told from a missing one.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(std::move(word));
  return words;
}

// One "option NAME VALUE" line into `options`; false for an unknown name or a bad value.
bool ReadOption(const std::vector<std::string>& words, Options& options) {
  if (words.size() != 3) return false;
  const std::string& name = words[1];
  const std::string& value = words[2];
  if (name == "seed") return Number(value, options.seed);
  // The value is stored before its range is checked, here and in the options below. That does no
  // harm because ReadReplay gives up the whole script on the first false.
  if (name == "levels") return Number(value, options.levels) && options.levels >= 1 && options.levels <= kMaxLevels;
  if (name == "start-level")
    return Number(value, options.startLevel) && options.startLevel >= 1 && options.startLevel <= kMaxStartLevel;
  if (name == "bot-props") {
    if (value != "0" && value != "1") return false;
    options.botProps = value == "1";
    return true;
  }
  if (name == "lang") {
    // An empty language is written as "-", since an empty word would vanish in Words and leave the
    // line one word short.
    options.lang = value == "-" ? "" : value;
    return options.lang.empty() || options.lang == "zh" || options.lang == "en";
  }
  if (name == "channel") {
    options.channel = value;
    return true;
  }
  if (name == "bot-skill") {
    options.botSkill = value;
    return BotSkillNamed(value).has_value();
  }
  if (name == "layout") {
    options.layout = value;
    return LevelName(value).valid();
  }
  if (name == "layout-disguised" || name == "tutorial-done") {
    if (value != "0" && value != "1") return false;
    (name == "layout-disguised" ? options.layoutDisguised : options.tutorialDone) = value == "1";
    return true;
  }
  if (name == "layout-extra-disguise")
    return Number(value, options.layoutExtraDisguise) && options.layoutExtraDisguise >= 0 &&
           options.layoutExtraDisguise <= static_cast<int>(kMaxLayoutVehicles);
  return false;
}

// One action line; false when it is not one.
bool ReadRecord(const std::vector<std::string>& words, ReplayRecord& record) {
  // Frame, turn and kind are common to every action; what follows the kind, and how many words
  // there may be, is checked per kind below.
  if (words.size() < 3 || !Number(words[0], record.frame) || record.frame < 0) return false;
  const std::optional<PlayerTurn> turn = TurnNamed(words[1]);
  if (!turn) return false;
  record.turn = *turn;
  const std::string& kind = words[2];
  if (kind == "tap") {
    record.kind = ReplayRecord::Kind::Tap;
    // The object number is unsigned, so a minus sign already fails to parse, while the component
    // index is signed and needs its own check. Its upper bound depends on the live object and is
    // tested in Play.
    return words.size() == 5 && Number(words[3], record.object) && Number(words[4], record.component) &&
           record.component >= 0;
  }
  if (kind == "click") {
    record.kind = ReplayRecord::Kind::Click;
    return words.size() == 4 && Number(words[3], record.object);
  }
  if (kind == "give-up") {
    record.kind = ReplayRecord::Kind::GiveUp;
    return words.size() == 3;
  }
  if (kind == "answer") {
    record.kind = ReplayRecord::Kind::Answer;
    // Comparing the text first admits just these two spellings; "01" would parse as a number but
    // is refused.
    return words.size() == 4 && (words[3] == "0" || words[3] == "1") && Number(words[3], record.values[0]);
  }
  if (kind == "stop") {
    record.kind = ReplayRecord::Kind::Stop;
    // Zero must not get in as a signal, because StopSignal and recordedStop return 0 to mean that
    // there was no stop.
    return words.size() == 4 && Number(words[3], record.values[0]) && record.values[0] >= 1 && record.values[0] <= 64;
  }
  if (kind == "count") {
    record.kind = ReplayRecord::Kind::Count;
    if (words.size() != 6) return false;
    for (int i = 0; i < 3; ++i)
      if (!Number(words[3 + static_cast<size_t>(i)], record.values[i]) || record.values[i] < 0) return false;
    return true;
  }
  return false;
}

}  // namespace

namespace {

// Every line the recorder writes is short; anything longer is not ours, and must not reach the log whole.
constexpr size_t kMaxLineBytes = 512;

// End means nothing was left to read. A last line without a newline still comes back as Line, and
// the call after it gives End.
enum class LineRead { Line, End, TooLong, Failed };

// The next line of `in` without its newline, never more than kMaxLineBytes of
// it held: an endless line (/dev/zero) is refused as soon as it passes the cap.
LineRead NextLine(std::streambuf& in, std::string& line, uintmax_t& bytes) {
  line.clear();
  for (;;) {
    // Kept as an int so that the end-of-file value stays distinct from every byte, 0xFF included.
    int c;
#if defined(__cpp_exceptions)
    // Reading straight from the buffer bypasses the istream layer that would turn an exception
    // into a stream state, so it is caught here and becomes an ordinary error for the caller.
    try {
      c = in.sbumpc();
    } catch (...) {
      return LineRead::Failed;
    }
#else
    c = in.sbumpc();
#endif
    if (c == std::char_traits<char>::eof()) return line.empty() ? LineRead::End : LineRead::Line;
    ++bytes;
    if (c == '\n') return LineRead::Line;
    // Tested before the byte is added: a line of exactly 512 bytes passes if a newline or the end
    // of the file follows, and a 513th byte is refused.
    if (line.size() == kMaxLineBytes) return LineRead::TooLong;
    line += static_cast<char>(c);
  }
}

}  // namespace

// The order of lines is fixed: the magic line, then options, then actions, then one end line with
// nothing after it. A stop, if there is one, must be the last action. Any breach returns nullopt
// with the path, and the line number where one applies.
std::optional<ReplayScript> ReadReplay(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the replay file " + path;
    return std::nullopt;
  }
  ReplayScript script;
  // Only the options the recording names; the rest stay at their defaults.
  script.options = Options{};
  std::string line;
  int number = 0;
  uintmax_t bytes = 0;
  bool ended = false;
  // Captures the line counter by reference, so the message names the line being read at the moment
  // of the call.
  auto bad = [&](const std::string& why) {
    error = path + ":" + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  for (;;) {
    // The limits hold while reading: a FIFO fed forever or a huge file stops here, not in memory.
    const LineRead read = NextLine(*in.rdbuf(), line, bytes);
    // Leaving before the counter goes up keeps `number` equal to the lines really read, which is
    // how an empty file is recognised after the loop.
    if (read == LineRead::End) break;
    ++number;
    if (read == LineRead::Failed) return bad("the file cannot be read on");
    if (read == LineRead::TooLong) return bad("a line longer than " + std::to_string(kMaxLineBytes) + " bytes");
    if (static_cast<size_t>(number) > kMaxReplayLines)
      return bad("more than " + std::to_string(kMaxReplayLines) + " lines, more than any play records");
    if (bytes > kMaxReplayBytes) return bad("more than " + std::to_string(kMaxReplayBytes) + " bytes, more than any play records");
    const std::vector<std::string> words = Words(line);
    if (number == 1) {
      int version = 0;
      if (words.size() != 2 || words[0] != kMagic || !Number(words[1], version))
        return bad("not a curbside replay file");
      if (version != kVersion) return bad("replay version " + words[1] + " is not supported");
      continue;
    }
    if (ended) return bad("text after the end of the recording");
    if (words.empty()) return bad("empty line");
    if (words[0] == "option") {
      if (!script.records.empty()) return bad("option after the first action");
      if (!ReadOption(words, script.options)) return bad("bad option: " + line);
      continue;
    }
    if (words[0] == "end") {
      // The count covers every action line, the stop included, just as the recorder counts them.
      // It catches a file that lost lines in the middle but kept its ending.
      size_t count = 0;
      if (words.size() != 2 || !Number(words[1], count)) return bad("bad end line: " + line);
      if (count != script.records.size())
        return bad("the recording says " + words[1] + " actions, the file holds " +
                   std::to_string(script.records.size()));
      ended = true;
      continue;
    }
    ReplayRecord record;
    if (!ReadRecord(words, record)) return bad("bad action: " + line);
    // Equal frames are allowed, since several actions can fall on one frame. Going backwards is
    // not: Play only looks at the next record and would find the earlier frame already past.
    if (!script.records.empty() && record.frame < script.records.back().frame)
      return bad("actions out of frame order");
    // StopSignal looks at the last record alone, so a stop anywhere else would go unnoticed there.
    if (!script.records.empty() && script.records.back().kind == ReplayRecord::Kind::Stop)
      return bad("an action after the stop");
    script.records.push_back(record);
  }
  if (number == 0) {
    error = path + ": empty replay file";
    return std::nullopt;
  }
  if (!ended) {
    error = path + ": the recording is cut short (no end line)";
    return std::nullopt;
  }
  // These two are not among the options a recording names, so they are set here for every replay.
  script.options.headless = true;
  script.options.bot = true;
  return script;
}

// ---------------------------------------------------------------- recording

bool PlayRecorder::Open(const std::string& path, const Options& options, std::string& error) {
  out_.open(path, std::ios::trunc);
  if (!out_) {
    error = "cannot write the replay file " + path;
    return false;
  }
  // Each option is written in the form ReadOption parses, three words to a line; a new option has
  // to be added in both places. The lines must all come before the first action, or the reader
  // refuses them.
  out_ << kMagic << ' ' << kVersion << '\n';
  out_ << "option seed " << options.seed << '\n';
  out_ << "option levels " << options.levels << '\n';
  out_ << "option start-level " << options.startLevel << '\n';
  out_ << "option bot-props " << (options.botProps ? 1 : 0) << '\n';
  out_ << "option lang " << (options.lang.empty() ? "-" : options.lang) << '\n';
  out_ << "option channel " << options.channel << '\n';
  // Only a skilled play names its skill, so recordings of the default bot stay as they were.
  if (!options.botSkill.empty()) out_ << "option bot-skill " << options.botSkill << '\n';
  // Likewise the level tool's single layouts: a recording says which one it played, and how.
  if (!options.layout.empty()) {
    out_ << "option layout " << options.layout << '\n';
    out_ << "option layout-disguised " << (options.layoutDisguised ? 1 : 0) << '\n';
    out_ << "option layout-extra-disguise " << options.layoutExtraDisguise << '\n';
  }
  if (options.tutorialDone) out_ << "option tutorial-done 1\n";
  // Without the flush the text could sit in the buffer and a failed write would show up only after
  // the play had begun.
  out_.flush();
  if (!out_) {
    error = "cannot write the replay file " + path;
    return false;
  }
  return true;
}

// Call this before recording a turn's actions. The stamp stays in force until the next call, so a
// late record such as the stop carries the frame of the last turn.
void PlayRecorder::BeginTurn(World& world, PlayerTurn turn) {
  frame_ = world.time().frameCount();
  turn_ = turn;
}

// Does nothing while no file is open, so the recording calls need no check of their own. A failed
// write is remembered in failed_ and reported by Finish.
void PlayRecorder::Line(const std::string& text) {
  if (!out_.is_open()) return;
  out_ << frame_ << ' ' << TurnName(turn_) << ' ' << text << '\n';
  // Flushed at once: a run that dies still leaves what led up to it.
  out_.flush();
  if (!out_) failed_ = true;
  ++records_;
}

// A component is named by its object's number and its place in that object's list: the third
// component of object 41 gives "tap 41 2". Playback uses the same index, so the order of
// components on an object must be the same in both runs.
void PlayRecorder::Tap(const Component& target) {
  const auto& components = target.gameObject().components();
  int index = 0;
  while (index < static_cast<int>(components.size()) && components[static_cast<size_t>(index)].get() != &target)
    ++index;
  Line("tap " + std::to_string(target.gameObject().id()) + " " + std::to_string(index));
}

void PlayRecorder::Click(const GameObject& control) { Line("click " + std::to_string(control.id())); }

void PlayRecorder::GiveUp() { Line("give-up"); }

void PlayRecorder::Answer(bool took) { Line(std::string("answer ") + (took ? "1" : "0")); }

// These are running totals, not increments; playback overwrites its own counts with them.
void PlayRecorder::Count(int taps, int props, int revives) {
  Line("count " + std::to_string(taps) + " " + std::to_string(props) + " " + std::to_string(revives));
}

void PlayRecorder::Stopped(int signal) { Line("stop " + std::to_string(signal)); }

// Until the end line is written ReadReplay treats the file as cut short, so a recording that is
// never finished cannot be replayed. Returns false also when no file was open.
bool PlayRecorder::Finish() {
  if (!out_.is_open()) return false;
  out_ << "end " << records_ << '\n';
  out_.flush();
  const bool ok = !failed_ && static_cast<bool>(out_);
  out_.close();
  return ok;
}

// ---------------------------------------------------------------- playing back

void GiveUpRevive(GameManager& game, TipsManager& tips) {
  if (tips.spotParkingRevivePanelIsOpened) tips.OpenOrCloseSpotParkingRevive(false);
  if (tips.visitorRevivePanelIsOpened) tips.OpenOrCloseVisitorRevive(false);
  game.GameOver(false);
}

// The counts start afresh, but next_ stays where it is, because one script covers all attempts of
// the play in sequence.
void ReplayPlayer::BeginAttempt() {
  taps_ = props_ = revives_ = 0;
  attemptStart_ = world_.time().frameCount();
}

void ReplayPlayer::Step() {
  Play(PlayerTurn::Step);
  if (diverged_ || next_ >= script_.records.size()) return;
  // The attempt ends before the next action could come: the game would play
  // on, for hours maybe, to no end. (An attempt the bot played without a
  // single action is lost and restarted as it was, so no action follows it.)
  const double frameSeconds = world_.time().unscaledDeltaTime();
  // Without a positive frame length the time limit cannot be turned into frames, so the check is
  // skipped for this call.
  if (frameSeconds <= 0) return;
  // Rounded up, plus one frame of slack. With 1210 seconds, frames of 0.5 s and a start on frame
  // 100, the last frame is 100 + 2420 + 1 = 2521; an action on 2521 is still awaited, one on 2522
  // is a divergence.
  const int64_t last = attemptStart_ + static_cast<int64_t>(std::ceil(attemptSeconds_ / frameSeconds)) + 1;
  const int64_t frame = script_.records[next_].frame;
  if (frame > last)
    Diverged("the next action, on frame " + std::to_string(frame) + ", lies past the end of this attempt (frame " +
             std::to_string(last) + " at the latest)");
}

// Only looks at the stop and leaves next_ on it, so repeated calls give the same signal.
int ReplayPlayer::recordedStop() const {
  if (diverged_ || next_ >= script_.records.size()) return 0;
  const ReplayRecord& record = script_.records[next_];
  return record.kind == ReplayRecord::Kind::Stop && record.frame <= world_.time().frameCount() ? record.values[0] : 0;
}

// An answer record decides the result, while a give-up record of the same turn is carried out
// inside Play. With no answer the level is given up here, so the offer does not stay open.
bool ReplayPlayer::AnswerRevive(GameManager& game, TipsManager& tips) {
  const std::optional<bool> took = Play(PlayerTurn::Revive);
  if (took) return *took;
  // The recorded player did not answer on this frame: the game is no longer the one recorded.
  Diverged("a revive offer the recording does not answer");
  GiveUpRevive(game, tips);
  return false;
}

void ReplayPlayer::EndOfPlay() {
  if (next_ < script_.records.size())
    Diverged(std::to_string(script_.records.size() - next_) + " recorded actions were never played");
}

// Only the first mismatch is logged, as later ones would mostly follow from it. The flag is never
// cleared, and Play does nothing once it is set.
void ReplayPlayer::Diverged(const std::string& what) {
  if (diverged_) return;
  diverged_ = true;
  Log::Error("回放与游戏不再一致 (frame " + std::to_string(world_.time().frameCount()) + "): " + what);
}

std::optional<bool> ReplayPlayer::Play(PlayerTurn turn) {
  std::optional<bool> answer;
  const int64_t frame = world_.time().frameCount();
  const auto& records = script_.records;
  while (!diverged_ && next_ < records.size() && records[next_].frame <= frame) {
    const ReplayRecord& record = records[next_];
    // Records are consumed on their own frame, so one left from an earlier frame means the turn it
    // belonged to never came.
    if (record.frame < frame) {
      Diverged("an action of frame " + std::to_string(record.frame) + " was never played");
      break;
    }
    // Another turn of this same frame plays it; the stop is for the play loop to see.
    if (record.turn != turn || record.kind == ReplayRecord::Kind::Stop) break;
    // Moved on before the action runs, so a record counts as played even when its target turns out
    // to be missing.
    ++next_;
    switch (record.kind) {
      case ReplayRecord::Kind::Tap: {
        // The number finds the right object only if this run created its objects in the recorded
        // order. A missing object or an index past its components shows that it did not.
        GameObject* object = world_.FindById(record.object);
        const auto* components = object ? &object->components() : nullptr;
        if (!components || record.component >= static_cast<int>(components->size())) {
          Diverged("no object " + std::to_string(record.object) + " to tap");
          break;
        }
        (*components)[static_cast<size_t>(record.component)]->OnPointerDown();
        break;
      }
      case ReplayRecord::Kind::Click: {
        GameObject* control = world_.FindById(record.object);
        if (Button* button = control ? control->GetComponent<Button>() : nullptr)
          button->Click();
        else if (Toggle* toggle = control ? control->GetComponent<Toggle>() : nullptr)
          toggle->Click();
        else
          Diverged("no widget " + std::to_string(record.object) + " to click");
        break;
      }
      case ReplayRecord::Kind::GiveUp: {
        GameManager* game = GameManager::instance;
        TipsManager* tips = game ? dynamic_cast<TipsManager*>(game->tipsManager) : nullptr;
        if (!tips) {
          Diverged("no level to give up");
          break;
        }
        GiveUpRevive(*game, *tips);
        break;
      }
      case ReplayRecord::Kind::Answer:
        answer = record.values[0] != 0;
        break;
      case ReplayRecord::Kind::Count:
        taps_ = record.values[0];
        props_ = record.values[1];
        revives_ = record.values[2];
        break;
      // The loop above breaks before a stop gets this far; the case is here to complete the
      // switch.
      case ReplayRecord::Kind::Stop:
        break;
    }
  }
  return answer;
}

}  // namespace curb
