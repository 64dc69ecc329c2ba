#pragma once
// The command line of the game program.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace curb {

// Past these no play is meant to go, and level arithmetic (vehicle limits,
// seat counts, frame numbers) stays far inside int.
constexpr int kMaxLevels = 1'000'000;
constexpr int kMaxStartLevel = 100'000;
constexpr int kMaxFrames = 100'000'000;  // about 19 days at 60 frames a second

struct Options {
  bool headless = false;
  uint64_t seed = 1;
  int frames = 600;
  std::string resources;
  std::optional<std::string> data;
  // The profile store lives in memory and goes with the session: a tool's
  // throwaway runs, which would only write a profile to delete it.
  bool profileInMemory = false;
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

  // A layout that replaces the play's opening level at once, kept at the
  // play's level number (the level tool plays single layouts so): built as a
  // restart builds it, with that number's cut, and disguised as the number
  // disguises when `layoutDisguised`, plus `layoutExtraDisguise` more picked
  // as the game picks them. Empty: the play's own levels. Recordings carry it.
  std::string layout;
  bool layoutDisguised = false;
  int layoutExtraDisguise = 0;
  // The profile starts with the tutorial done (written before the scene loads).
  bool tutorialDone = false;

  // A headless bot play writes everything the bot does to this file...
  std::optional<std::string> record;
  // ...and a headless run plays such a file back in the bot's place.
  std::optional<std::string> replay;

  // Window build: render `frames` frames (fixed 1/60 s steps) and write the last as a PNG.
  std::optional<std::string> screenshot;
  // ...of this named screen (Screens.h) instead, once it stands; --frames is then ignored.
  std::string screen;
  // Window size in screen pixels.
  int width = 540;
  int height = 960;
  // A font file instead of the one fontconfig finds.
  std::string font;
  // Window build: print a "probe:" JSON line whenever the level, the coins or
  // the next vehicle to tap change (where it stands on screen), for the browser test.
  bool probe = false;
  // Window build: once the level stands, fill the lot to this many vehicles,
  // show the whole lot and print "bench:" lines of frame times (0: off).
  int benchLot = 0;
};

// Parses argv; on a bad argument returns nullopt and fills `error`. --data and
// --resources must not be empty, --record must not name a file inside the data folder.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
const char* UsageText();

}  // namespace curb
