#include "app/curbside/Options.h"

#include <charconv>

#include "app/curbside/Bot.h"

namespace curb {

namespace {

template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

const char* UsageText() {
  return "usage: curbside --headless [--seed S] [--frames N] [--resources DIR] [--data DIR] [--channel NAME]\n"
         "       curbside --headless --bot --levels N --seed S [--start-level L] [--bot-props] [--lang zh|en]\n"
         "                [--bot-skill casual|regular|expert]\n"
         "                [--resources DIR] [--data DIR] [--record FILE]\n"
         "       curbside --headless --replay FILE [--resources DIR] [--data DIR]\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
  bool levelsGiven = false;
  bool startLevelGiven = false;
  // A replay takes these from its file.
  bool playGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    auto positive = [&](int& out) {
      std::string text;
      if (!value(text)) return false;
      if (!ParseNumber(text, out) || out < 1) {
        error = arg + " needs a number >= 1, got " + text;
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
      playGiven = true;
      if (!value(text)) return std::nullopt;
      if (!ParseNumber(text, options.seed)) {
        error = "--seed needs a whole number, got " + text;
        return std::nullopt;
      }
    } else if (arg == "--frames") {
      if (!value(text)) return std::nullopt;
      if (!ParseNumber(text, options.frames) || options.frames < 0) {
        error = "--frames needs a number >= 0, got " + text;
        return std::nullopt;
      }
    } else if (arg == "--resources") {
      if (!value(options.resources)) return std::nullopt;
    } else if (arg == "--data") {
      if (!value(text)) return std::nullopt;
      options.data = text;
    } else if (arg == "--channel") {
      playGiven = true;
      if (!value(options.channel)) return std::nullopt;
    } else if (arg == "--bot") {
      options.bot = true;
    } else if (arg == "--levels") {
      if (!positive(options.levels)) return std::nullopt;
      levelsGiven = true;
    } else if (arg == "--start-level") {
      if (!positive(options.startLevel)) return std::nullopt;
      startLevelGiven = true;
    } else if (arg == "--bot-props") {
      options.botProps = true;
    } else if (arg == "--bot-skill") {
      if (!value(options.botSkill)) return std::nullopt;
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
    } else if (arg == "--font") {
      if (!value(options.font)) return std::nullopt;
    } else if (arg == "--record") {
      if (!value(text)) return std::nullopt;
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
  // The window build may start at any level; a headless run does so only with the bot.
  if (!options.bot && (levelsGiven || options.botProps || !options.botSkill.empty() || (startLevelGiven && options.headless))) {
    error = "--levels, --start-level, --bot-props and --bot-skill need --bot";
    return std::nullopt;
  }
  if (options.screenshot && options.headless) {
    error = "--screenshot needs the window build (drop --headless)";
    return std::nullopt;
  }
  return options;
}

}  // namespace curb
