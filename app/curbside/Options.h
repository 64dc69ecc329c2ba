#pragma once
// The command line of the game program.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace curb {

struct Options {
  bool headless = false;
  uint64_t seed = 1;
  int frames = 600;
  std::string resources;
  std::optional<std::string> data;
  std::string channel = "none";
  bool help = false;

  // The built-in bot plays `levels` level attempts of one play.
  bool bot = false;
  int levels = 1;
  int startLevel = 1;
  bool botProps = false;
  // A named bot skill (casual, regular, expert); empty: the full-strength bot.
  std::string botSkill;
  // Stored as the player's language before the level scene loads; empty keeps it.
  std::string lang;

  // A headless bot play writes everything the bot does to this file...
  std::optional<std::string> record;
  // ...and a headless run plays such a file back in the bot's place.
  std::optional<std::string> replay;

  // Window build: render `frames` frames (fixed 1/60 s steps) and write the last as a PNG.
  std::optional<std::string> screenshot;
  // A font file instead of the one fontconfig finds.
  std::string font;
};

// Parses argv; on a bad argument returns nullopt and fills `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
const char* UsageText();

}  // namespace curb
