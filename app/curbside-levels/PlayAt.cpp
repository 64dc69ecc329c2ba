/*
 * Works out at which level numbers a layout is played and turns such a number into play options
 * and a profile. DrawnAt lists the numbers, asking DrawsAt whether the selection gives the
 * category there and AtNumber for the setup. PlayLayoutAt and ProfileFor then put one PlayAt into
 * effect; a play needs both from the same PlayAt, so that options and profile agree on the
 * tutorial. The labels name the setup in a table row.
 */
#include "app/curbside-levels/PlayAt.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <tuple>

#include "app/curbside-levels/LevelTool.h"
#include "core/LevelName.h"
#include "level/VehicleGroupManager.h"

namespace curb::levels {

namespace {

// A new player's levels 2 to 4, in the order the tutorial gives them (the first level is First_Level_1).
struct TutorialLevel {
  int level;
  int number;  // of Simple_Common
  bool disguised;
};
// Level 3, for one, plays Simple_Common number 3 disguised, and level 4 goes back to number 1,
// undisguised.
constexpr TutorialLevel kTutorial[] = {{2, 2, false}, {3, 3, true}, {4, 1, false}};

// Common layouts come disguised at odd numbers: the selection's coin gave them the disguise.
bool DisguisedAt(const LevelName& name, int level) {
  const std::string_view category = name.category();
  const bool common = category == LevelName::kSimpleCommon || category == LevelName::kHardCommon;
  return common && level % 2 != 0 && level > 1;
}

bool DrawsAt(const LevelName& name, int level) {
  const std::string_view category = name.category();
  if (category == LevelName::kFirstLevel) return level == 1;
  // Level 1 belongs to the first level's category alone.
  if (level < 2) return false;
  const bool hard = VehicleGroupManager::IsHardStep(level);
  const bool odd = level % 2 != 0;
  if (category == LevelName::kSimpleCommon) return !hard;
  if (category == LevelName::kSimpleSpecial) return !hard && odd;
  if (category == LevelName::kHardCommon) return hard;
  if (category == LevelName::kHardSpecial) return hard && odd;
  return false;
}

}  // namespace

std::string PlayAtLabel(const PlayAt& at) {
  // A tutorial play at level 1 still gets a label, "1t", which keeps its row apart from the whole
  // layout's.
  if (at.level == 1 && !at.tutorial) return {};
  return std::to_string(at.level) + (at.tutorial ? "t" : "");
}

std::string RowLabel(const std::string& name, const PlayAt& at) {
  const std::string label = PlayAtLabel(at);
  return label.empty() ? name : name + "@" + label;
}

// Without an "@", find gives npos and substr returns the whole label.
std::string RowLevel(const std::string& label) { return label.substr(0, label.find('@')); }

PlayAt AtNumber(const std::string& name, int level, bool tutorial) {
  PlayAt at;
  at.level = level;
  at.tutorial = tutorial;
  at.disguised = DisguisedAt(LevelName(name), level);
  // The tutorial's table overrules the odd-number rule; a level not in it keeps that rule's
  // answer.
  if (tutorial)
    for (const TutorialLevel& t : kTutorial)
      if (t.level == level) at.disguised = t.disguised;
  return at;
}

std::vector<PlayAt> DrawnAt(const std::string& name, int vehicles) {
  const LevelName parsed(name);
  std::vector<PlayAt> drawn;
  if (!parsed.valid()) return drawn;
  // Tutorial entries skip the `seen` check below, so a number can be listed twice, as "1t" and as
  // "1": the profiles differ even where the cut does not.
  if (parsed.category() == LevelName::kFirstLevel) drawn.push_back(PlayAt{.level = 1, .tutorial = true});
  if (parsed.category() == LevelName::kSimpleCommon)
    for (const TutorialLevel& t : kTutorial)
      if (LevelName(LevelName::kSimpleCommon, t.number).ToString() == name)
        drawn.push_back(PlayAt{.level = t.level, .tutorial = true, .disguised = t.disguised});
  // A setup is its cut and its disguise; once the cut is gone, a later number repeats an earlier one.
  std::set<std::pair<int, int>> seen;
  // 120 vehicles give 30 + 16 = 46 numbers to look through; 60 give 31, raised to 40.
  const int last = std::max(40, vehicles / 4 + 16);
  for (int level = 1; level <= last; ++level) {
    if (!DrawsAt(parsed, level)) continue;
    const PlayAt at = AtNumber(name, level);
    // Level 1 is never cut, so CutCount is not asked about it.
    const int cut = level == 1 ? 0 : VehicleGroupManager::CutCount(level, vehicles);
    const int disguise = at.disguised ? VehicleGroupManager::DisguiseCount(level) : 0;
    // The insert fails when an earlier number had the same cut and disguise; the lowest number of
    // each setup is the one kept.
    if (!seen.insert({cut, disguise}).second) continue;
    drawn.push_back(at);
  }
  return drawn;
}

void PlayLayoutAt(Options& options, const std::string& name, const PlayAt& at) {
  options.layout = name;
  options.startLevel = at.level;
  options.layoutDisguised = at.disguised;
  options.layoutExtraDisguise = at.extraDisguise;
  // Must match the flag ProfileFor passes to FreshProfile.
  options.tutorialDone = !at.tutorial;
}

// Each call asks for a new folder, which the caller removes after the play; an empty path means
// there is none.
std::filesystem::path ProfileFor(const PlayAt& at) { return FreshProfile(!at.tutorial); }

}  // namespace curb::levels
