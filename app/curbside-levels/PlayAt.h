#pragma once
// Where the tools play a layout: at a level number of a play, as a player
// meets it there. The game itself builds it so (a restart of that number with
// the layout named): the number's vehicle cut, the number's disguise when the
// layout's category comes disguised there, and the profile's tutorial flags.
//
// The numbers a play draws a layout at follow the level selection: First_Level
// at 1; Simple_Common at the even numbers off the hard step and, disguised, at
// the odd ones; Simple_Special at the odd ones; Hard_Common at the hard step
// (disguised on its odd numbers); Hard_Special at the hard step's odd numbers;
// and a new player's tutorial levels at their own numbers. Past the number
// where the cut removes nothing, every later number plays as the last one
// listed (the layout whole), so the list ends there: each number listed is a
// setup of its own.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/curbside/Options.h"

namespace curb::levels {

struct PlayAt {
  int level = 1;           // 1: the layout whole, as the tools always played it (level 1 is never cut)
  bool tutorial = false;   // a new player's profile reaching `level` (the tutorial levels before it done)
  bool disguised = false;  // the number's disguise applies (1 vehicle below level 4, else 2)
  int extraDisguise = 0;   // more vehicles disguised, picked as the game picks them (--disguise N)
};

// "16", "3t" (the tutorial's), "" for the whole layout.
std::string PlayAtLabel(const PlayAt& at);
// A row's name: "Hard_Common_4@16", or the name alone for the whole layout.
std::string RowLabel(const std::string& name, const PlayAt& at);
// The name before the "@".
std::string RowLevel(const std::string& label);

// At a named number: the cut and, for a Common layout at an odd number, the disguise that number gives.
PlayAt AtNumber(const std::string& name, int level, bool tutorial = false);
// Every number a play draws `name` at whose setup differs from the earlier
// ones; `vehicles` is the layout's vehicle count, garage vehicles included.
std::vector<PlayAt> DrawnAt(const std::string& name, int vehicles);

// The play options that put `name` at `at`, as Options.h describes.
void PlayLayoutAt(Options& options, const std::string& name, const PlayAt& at);
// A fresh profile for a play at `at`: the tutorial done, or a new player's.
std::filesystem::path ProfileFor(const PlayAt& at);

}  // namespace curb::levels
