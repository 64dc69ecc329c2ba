/*
 * Turns the command line into an Options value, or into an error message and no value.
 * ParseOptions first walks the arguments, checking each value by itself and noting which options
 * were typed, then checks the combinations, where the order of the arguments no longer matters. A
 * replay has its own rules and returns early. The recording's path is compared with the data
 * folder last resolved from the options, so that check has to wait until all arguments are read.
 */
#include "app/curbside/Options.h"

#include "app/curbside/Screens.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "platform/storage/DataFolder.h"

#include "app/curbside/Bot.h"

namespace curb {

namespace {

// True when `file` would land inside `folder` (or is it), following the links that exist.
bool IsInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
  std::error_code error;
  // weakly_canonical accepts a path whose last parts do not exist yet, which is the usual case for
  // a recording about to be written.
  const std::filesystem::path target = std::filesystem::weakly_canonical(std::filesystem::absolute(file, error), error);
  const std::filesystem::path root = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, error), error);
  if (error) return false;
  // Compares whole path parts rather than characters: with the folder /home/data,
  // /home/data/run.txt is inside, while /home/database/run.txt differs at its second name. Equal
  // paths also count as inside.
  auto part = target.begin();
  for (auto it = root.begin(); it != root.end(); ++it, ++part) {
    if (it->empty()) continue;  // a trailing separator
    if (part == target.end() || *part != *it) return false;
  }
  return true;
}

template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // The number has to use up the whole text, so "12x" fails although 12 was read. Empty text, a
  // leading space or plus sign and values too large for T fail as well. A failed call may still
  // have written `out`, so callers must drop it.
  return ec == std::errc() && ptr == end;
}

}  // namespace

const char* UsageText() {
  // This text is kept by hand, apart from the parser: an option added or changed below has to be
  // updated here too.
  return "usage: curbside --headless [--seed S] [--frames N] [--resources DIR] [--data DIR] [--channel NAME]\n"
         "       curbside --headless --bot --levels N --seed S [--start-level L] [--bot-props] [--lang zh|en]\n"
         "                [--bot-skill casual|regular|expert]\n"
         "                [--resources DIR] [--data DIR] [--record FILE]\n"
         "       curbside --headless --replay FILE [--resources DIR] [--data DIR]\n"
         "       curbside [--bot] [--font FILE] [--probe] [--size WxH] [--lang zh|en] [--bench-lot VEHICLES]\n"
         "                [--screenshot FILE (--frames N | --screen NAME)]   (window)\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
  // The stored numbers cannot tell a default from the same value typed by the user, so the
  // combination checks below rely on these flags.
  bool levelsGiven = false;
  bool startLevelGiven = false;
  // A replay takes these from its file.
  bool playGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Moves `i` past the value, so the loop does not read it as an option. Whatever comes next is
    // taken, even another option: "--lang --bot" reads --bot as the language and is refused for
    // that. `arg` still refers to the option itself, so messages name it correctly.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    // Both ends are allowed: with a limit of 1000, 1 and 1000 pass while 0 and 1001 are refused.
    // Zero can therefore never come from the user through here.
    auto positive = [&](int& out, int most) {
      std::string text;
      if (!value(text)) return false;
      if (!ParseNumber(text, out) || out < 1 || out > most) {
        error = arg + " needs a number from 1 to " + std::to_string(most) + ", got " + text;
        return false;
      }
      return true;
    };
    auto folder = [&](std::string& out) {
      if (!value(out)) return false;
      if (out.empty()) {
        error = arg + " needs a folder, got an empty name";
        return false;
      }
      return true;
    };
    std::string text;
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--seed") {
      // Seed, channel and language set this flag; it matters only together with --replay, which
      // refuses them.
      playGiven = true;
      if (!value(text)) return std::nullopt;
      if (!ParseNumber(text, options.seed)) {
        error = "--seed needs a whole number, got " + text;
        return std::nullopt;
      }
    } else if (arg == "--frames") {
      if (!value(text)) return std::nullopt;
      // Zero is a valid frame count, so this cannot use positive(), which starts at 1.
      if (!ParseNumber(text, options.frames) || options.frames < 0 || options.frames > kMaxFrames) {
        error = "--frames needs a number from 0 to " + std::to_string(kMaxFrames) + ", got " + text;
        return std::nullopt;
      }
    } else if (arg == "--resources") {
      if (!folder(options.resources)) return std::nullopt;
    } else if (arg == "--data") {
      if (!folder(text)) return std::nullopt;
      options.data = text;
    } else if (arg == "--channel") {
      playGiven = true;
      if (!value(options.channel)) return std::nullopt;
    } else if (arg == "--bot") {
      options.bot = true;
    } else if (arg == "--levels") {
      if (!positive(options.levels, kMaxLevels)) return std::nullopt;
      levelsGiven = true;
    } else if (arg == "--start-level") {
      if (!positive(options.startLevel, kMaxStartLevel)) return std::nullopt;
      startLevelGiven = true;
    } else if (arg == "--bot-props") {
      options.botProps = true;
    } else if (arg == "--bot-skill") {
      if (!value(options.botSkill)) return std::nullopt;
      // Checked with the same lookup that BotSettingsOf uses, so a name accepted here is also
      // known when the bot is set up.
      if (!BotSkillNamed(options.botSkill)) {
        error = "--bot-skill needs casual, regular or expert, got " + options.botSkill;
        return std::nullopt;
      }
    } else if (arg == "--lang") {
      playGiven = true;
      if (!value(options.lang)) return std::nullopt;
      if (options.lang != "zh" && options.lang != "en") {
        error = "--lang needs zh or en, got " + options.lang;
        return std::nullopt;
      }
    } else if (arg == "--screenshot") {
      if (!value(text)) return std::nullopt;
      options.screenshot = text;
    } else if (arg == "--screen") {
      if (!value(options.screen)) return std::nullopt;
      if (!IsScreen(options.screen)) {
        error = "--screen needs one of:";
        // The names come from the same list of screens, so a new screen shows up in the message
        // without a change here.
        for (const ScreenInfo& screen : Screens()) error += std::string(" ") + screen.name;
        return std::nullopt;
      }
    } else if (arg == "--size") {
      if (!value(text)) return std::nullopt;
      const size_t x = text.find('x');
      // Splits at the first x: "1280x720" gives 1280 and 720, while "1280x720x2" leaves "720x2",
      // which is no number. The missing x is tested first, because the substr calls need a valid
      // position.
      if (x == std::string::npos || !ParseNumber(text.substr(0, x), options.width) ||
          !ParseNumber(text.substr(x + 1), options.height) || options.width < 64 || options.height < 64 ||
          options.width > 8192 || options.height > 8192) {
        error = "--size needs WIDTHxHEIGHT in pixels (64 to 8192), got " + text;
        return std::nullopt;
      }
    } else if (arg == "--probe") {
      options.probe = true;
    } else if (arg == "--bench-lot") {
      if (!positive(options.benchLot, 1000)) return std::nullopt;
    } else if (arg == "--font") {
      if (!value(options.font)) return std::nullopt;
    } else if (arg == "--record") {
      if (!value(text)) return std::nullopt;
      if (text.empty()) {
        error = "--record needs a file name";
        return std::nullopt;
      }
      options.record = text;
    } else if (arg == "--replay") {
      if (!value(text)) return std::nullopt;
      options.replay = text;
    } else {
      error = "unknown option: " + arg;
      return std::nullopt;
    }
  }
  if (options.replay) {
    if (!options.headless) {
      error = "--replay needs --headless";
      return std::nullopt;
    }
    // Refused rather than ignored, so nobody believes a typed seed or level changed the replay.
    // --resources and --data are still allowed, as they say where files are and not how the play
    // went.
    if (options.bot || options.record || levelsGiven || startLevelGiven || options.botProps || playGiven ||
        !options.botSkill.empty()) {
      error = "--replay takes the bot, levels, seed, start level, props, language and channel from its file";
      return std::nullopt;
    }
    return options;
  }
  if (options.record && (!options.headless || !options.bot)) {
    error = "--record needs --headless --bot";
    return std::nullopt;
  }
  // Writing the recording over the profile (DATA/store.db) would destroy it.
  if (options.record) {
    std::optional<std::filesystem::path> data;
    if (options.data) data = *options.data;
    // With no --data this gives the default folder, so the check covers a run on the default
    // profile as well.
    const std::filesystem::path dataDir = DefaultDataDir(data);
    if (IsInside(*options.record, dataDir)) {
      error = "--record must name a file outside the data folder " + dataDir.string() + ", got " + *options.record;
      return std::nullopt;
    }
  }
  // The window build may start at any level; a headless run does so only with the bot.
  if (!options.bot && (levelsGiven || options.botProps || !options.botSkill.empty() || (startLevelGiven && options.headless))) {
    error = "--levels, --start-level, --bot-props and --bot-skill need --bot";
    return std::nullopt;
  }
  if (!options.screen.empty() && !options.screenshot) {
    error = "--screen needs --screenshot FILE";
    return std::nullopt;
  }
  // Zero vehicles means --bench-lot was not given, since positive() refuses a typed 0.
  if ((options.screenshot || options.benchLot > 0) && options.headless) {
    error = "--screenshot and --bench-lot need the window build (drop --headless)";
    return std::nullopt;
  }
  return options;
}

}  // namespace curb
