#include "app/curbside/Options.h"

#include <charconv>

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
  return "usage: curbside --headless [--seed S] [--frames N] [--resources DIR] [--data DIR] [--channel NAME]\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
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
    std::string text;
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--seed") {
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
      if (!value(options.channel)) return std::nullopt;
    } else {
      error = "unknown option: " + arg;
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace curb
