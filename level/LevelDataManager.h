#pragma once
// Every level's passenger spawn configuration, read from the resource store
// when the level scene is created. The controller holds the scene's single
// LevelDataManager (GameManager::levelDataManager); fleet setup reads the
// colour list, passenger generation and the queue refresh read the ranges.
//
// Files. One JSON text resource per level layout, beside the layout and
// garage files and named the same way: level "A_B_C" (category "A_B",
// number C) reads
//     Data/VisitorConfig/A_B/VisitorConfig_C        (.json)
// so "Simple_Common_3" is Data/VisitorConfig/Simple_Common/VisitorConfig_3
// and the first level is Data/VisitorConfig/First_Level/VisitorConfig_1.
// One file per level rather than one asset for all: a level is three files
// that the generator writes and replaces together, a diff touches one level,
// the validator can name the missing file, and a broken file costs one level
// instead of every level.
//
//     {
//       "levelName": "Simple_Common_3",
//       "spawnRanges": [
//         {"minVisitorCount": 0,  "maxVisitorCount": 20,   "allowedVisitorIndices": [0, 1]},
//         {"minVisitorCount": 20, "maxVisitorCount": 1000, "allowedVisitorIndices": [0, 1, 2, 2]}
//       ],
//       "visitorGenerationOrder": [0, 2, 4]
//     }
//
// - levelName (string, required): the full level name; lookups match it
//   exactly (case-sensitive). A file whose name disagrees with its place is
//   kept under its own levelName, with a warning.
// - spawnRanges (array, required, may be empty): in order; the first range
//   holding the running passenger count n (min <= n < max) wins, so ranges
//   may overlap. The last one is the final range: there a colour has no
//   per-range cap of 16. A count no range holds ends generation, so the last
//   range's max should exceed the level's seats (1000 is customary).
//   allowedVisitorIndices are 0-based positions in the scene's vehicle group
//   list (0..8); a position listed twice doubles its chance.
// - visitorGenerationOrder (array of VisitorType numbers: 0 Red, 1 Green,
//   2 Blue, 3 Purple, 4 Yellow, 5 Orange, 6 Pink, 7 DarkBlue, 8 Black): the
//   colours dealt to the groups, one per group, in random order; it needs at
//   least as many entries as the level uses groups.
// Unknown fields are ignored. Bad entries (a range that is not an object, an
// index that is not a non-negative integer, a colour outside 0..8) are
// skipped with an error; a file that is not JSON, not an object, or lacks
// levelName or spawnRanges is skipped whole with an error, and so is one past
// the limits (kMaxRanges ranges; kMaxRangeIndices entries in a range's index
// list or in the colour list; shipped files have up to 101 ranges, 8 indices and 8 colours).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/LevelName.h"
#include "level/LevelVisitorConfig.h"
#include "platform/scene/Component.h"

namespace curb {

class ComponentRegistry;
class ResourceStore;

class LevelDataManager : public Component {
 public:
  static constexpr std::string_view kFolder = "Data/VisitorConfig";
  static constexpr std::string_view kFilePrefix = "VisitorConfig_";
  static constexpr size_t kMaxRanges = 4096;
  static constexpr size_t kMaxRangeIndices = 1000;

  // Scene-set: where the files live and which category folders are read, in order.
  std::string folder{kFolder};
  std::vector<std::string> categories{LevelName::kCategories.begin(), LevelName::kCategories.end()};
  // Authoring order: categories in order, files by name within a category.
  // Entries may be empty references; lookups skip them.
  std::vector<std::shared_ptr<LevelVisitorConfig>> levelConfigs;

  // Reads the files from the world's resource store.
  void Awake() override;
  // Appends every configuration found under folder/<category>/; returns how many.
  int LoadAll(ResourceStore& resources);

  // The first present entry whose levelName equals `levelName` exactly, or null.
  std::shared_ptr<LevelVisitorConfig> LoadLevelConfigByName(std::string_view levelName) const;
  // The entry at position level - 1, or null when out of range.
  std::shared_ptr<LevelVisitorConfig> LoadLevelConfig(int level) const;
  // Appends `config` unless the list already holds it.
  void AddLevel(std::shared_ptr<LevelVisitorConfig> config);

  // "Data/VisitorConfig/Simple_Common/VisitorConfig_3" for "Simple_Common_3";
  // empty for a name that is not a level name (LevelName::valid).
  static std::string ConfigPath(std::string_view levelName);
  // One configuration from its file text; `what` names the file in the logs.
  static std::optional<LevelVisitorConfig> ParseConfig(std::string_view text, std::string_view what);
  // The file text of `config`, indented, one field per line.
  static std::string ConfigToJson(const LevelVisitorConfig& config);
};

// Scene readers of LevelDataManager and VisitorSpawnManager.
void RegisterSpawnReaders(ComponentRegistry& registry);

}  // namespace curb
