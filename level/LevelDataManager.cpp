/*
 * Loads each level's visitor spawn configuration from the resource store and keeps the results in
 * one list, searched by level name or by position. Waking the component walks the category
 * folders, and each accepted text goes through the parser before a copy joins the list. The parser
 * refuses a file whose frame is broken or too large, but drops single bad entries and keeps the
 * rest. Writing uses the same keys and number forms as reading, so a configuration can make the
 * round trip. The scene readers at the end supply the folder, the categories and the visitor
 * template.
 */
#include "level/LevelDataManager.h"

#include <algorithm>

#include "core/LevelName.h"
#include "level/VisitorSpawnManager.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/storage/ResourceStore.h"

namespace curb {

namespace {

std::string Where(std::string_view what) { return " (" + std::string(what) + ")"; }

// A missing or malformed list gives an empty result, and the range itself is still kept by the
// caller.
std::vector<int32_t> ReadIndices(const Json& range, std::string_view what) {
  std::vector<int32_t> indices;
  auto found = range.find("allowedVisitorIndices");
  if (found == range.end()) return indices;
  if (!found->is_array()) {
    Log::Error("生成区间的 allowedVisitorIndices 不是数组" + Where(what));
    return indices;
  }
  for (const Json& entry : *found) {
    // The fallback of -1 sends an unreadable entry into the same branch as a negative one: [2, -4,
    // 0] yields 2 and 0.
    const int index = AsInt(entry, "allowedVisitorIndices", -1);
    if (index < 0) {
      Log::Error("生成区间的车辆组序号无效, 已跳过: " + entry.dump() + Where(what));
      continue;
    }
    indices.push_back(index);
  }
  return indices;
}

}  // namespace

void LevelDataManager::Awake() {
  ResourceStore* resources = world().resources();
  if (!resources) {
    Log::Warning("没有资源库, 游客生成配置未加载");
    return;
  }
  LoadAll(*resources);
}

// Appends without clearing the list, so a second call adds the same levels again. The result
// counts only this call's additions.
int LevelDataManager::LoadAll(ResourceStore& resources) {
  int loaded = 0;
  for (const std::string& category : categories) {
    // Only VisitorConfig_<number>: other files in the folder never push a level's configuration out.
    const auto configName = [](std::string_view name) {
      // The part after the prefix must be all digits: VisitorConfig_12 passes, VisitorConfig_2b
      // does not. The separate empty check is needed because all_of is true for an empty string.
      const std::string_view number = name.starts_with(kFilePrefix) ? name.substr(kFilePrefix.size()) : std::string_view();
      return !number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    for (const auto& [name, text] : resources.LoadAllTexts(folder + "/" + category, configName)) {
      const std::string what = folder + "/" + category + "/" + name;
      const std::string& body = text;  // the browser build's clang cannot capture a structured binding
      // A tool's runs of the same resources parse each configuration once.
      const std::shared_ptr<const LevelVisitorConfig> config =
          resources.Parsed<LevelVisitorConfig>("LevelVisitorConfig " + what, body, [&] {
            std::optional<LevelVisitorConfig> parsed = ParseConfig(body, what);
            return parsed ? std::make_shared<const LevelVisitorConfig>(std::move(*parsed)) : nullptr;
          });
      // A text that failed to parse is left out and does not stop the other levels from loading.
      if (!config) continue;
      const std::string number = name.starts_with(kFilePrefix) ? name.substr(kFilePrefix.size()) : std::string();
      // A mismatch only warns. The configuration is still added and is found under the levelName
      // written inside it, not under its file's place.
      if (config->levelName != LevelName(category, number).ToString())
        Log::Warning("游客生成配置的关卡名 " + config->levelName + " 与文件位置不符" + Where(what));
      // The parsed object is shared and const, so the list gets its own copy, which can be changed
      // without touching the shared one.
      levelConfigs.push_back(std::make_shared<LevelVisitorConfig>(*config));
      ++loaded;
    }
  }
  Log::Info("游客生成配置加载完成，共 " + std::to_string(loaded) + " 个关卡");
  return loaded;
}

// The first match wins when a name repeats. The caller gets the listed object itself, so a change
// to it shows in later lookups.
std::shared_ptr<LevelVisitorConfig> LevelDataManager::LoadLevelConfigByName(std::string_view levelName) const {
  for (const auto& config : levelConfigs)
    if (config && config->levelName == levelName) return config;
  return nullptr;
}

// Counts from 1 in list order, across all categories: level 1 is the first entry, and 0 or one
// past the end gives null. The number in a file's name plays no part.
std::shared_ptr<LevelVisitorConfig> LevelDataManager::LoadLevelConfig(int level) const {
  if (level < 1 || level > static_cast<int>(levelConfigs.size())) return nullptr;
  return levelConfigs[level - 1];
}

void LevelDataManager::AddLevel(std::shared_ptr<LevelVisitorConfig> config) {
  // Compares pointers, not names. A different object with a name already listed is added, but
  // lookup by name still finds the earlier one.
  if (std::find(levelConfigs.begin(), levelConfigs.end(), config) != levelConfigs.end()) return;
  levelConfigs.push_back(std::move(config));
}

// Joins the default folder, the category and the prefixed number. It is static and so ignores a
// folder set on an instance; an invalid name gives an empty string.
std::string LevelDataManager::ConfigPath(std::string_view levelName) {
  const LevelName name(levelName);
  if (!name.valid()) return {};
  return std::string(kFolder) + "/" + name.category() + "/" + std::string(kFilePrefix) + name.number();
}

std::optional<LevelVisitorConfig> LevelDataManager::ParseConfig(std::string_view text, std::string_view what) {
  std::optional<Json> parsed = ParseJson(text, what);
  if (!parsed) return std::nullopt;
  const Json& data = *parsed;
  if (!data.is_object()) {
    Log::Error("游客生成配置不是 JSON 对象" + Where(what));
    return std::nullopt;
  }
  LevelVisitorConfig config;
  config.levelName = ReadString(data, "levelName", "");
  if (config.levelName.empty()) {
    Log::Error("游客生成配置缺少 levelName" + Where(what));
    return std::nullopt;
  }
  auto ranges = data.find("spawnRanges");
  if (ranges == data.end() || !ranges->is_array()) {
    Log::Error("游客生成配置缺少 spawnRanges 数组" + Where(what));
    return std::nullopt;
  }
  // Exactly kMaxRanges is still accepted; one more refuses the whole file before any range is
  // read.
  if (ranges->size() > kMaxRanges) {
    Log::Error("游客生成配置的生成区间超过 " + std::to_string(kMaxRanges) + " 个 (" + std::to_string(ranges->size()) +
               "), 未加载" + Where(what));
    return std::nullopt;
  }
  for (const Json& entry : *ranges) {
    // An oversized index list refuses the whole file, while an entry that is not an object is
    // merely skipped below.
    if (auto indices = entry.find("allowedVisitorIndices");
        entry.is_object() && indices != entry.end() && indices->is_array() && indices->size() > kMaxRangeIndices) {
      Log::Error("生成区间的 allowedVisitorIndices 超过 " + std::to_string(kMaxRangeIndices) + " 项, 未加载" + Where(what));
      return std::nullopt;
    }
    if (!entry.is_object()) {
      Log::Error("生成区间不是对象, 已跳过" + Where(what));
      continue;
    }
    VisitorSpawnRange range;
    range.minVisitorCount = ReadInt(entry, "minVisitorCount", 0);
    range.maxVisitorCount = ReadInt(entry, "maxVisitorCount", 0);
    range.allowedVisitorIndices = ReadIndices(entry, what);
    // The upper bound is treated as exclusive, so 5-5 is as empty as 5-3. Such a range is reported
    // but kept, and so is one missing both counts, which reads as 0-0.
    if (range.maxVisitorCount <= range.minVisitorCount)
      Log::Warning("生成区间 " + std::to_string(range.minVisitorCount) + "-" + std::to_string(range.maxVisitorCount) +
                   " 为空" + Where(what));
    config.spawnRanges.push_back(std::move(range));
  }
  auto colours = data.find("visitorGenerationOrder");
  // The colour order is optional: a missing key passes silently and a value that is not an array
  // is logged, both leaving the order empty. Only an overlong array refuses the file.
  if (colours != data.end() && !colours->is_array()) {
    Log::Error("游客生成配置的 visitorGenerationOrder 不是数组" + Where(what));
  } else if (colours != data.end() && colours->size() > kMaxRangeIndices) {
    Log::Error("游客生成配置的 visitorGenerationOrder 超过 " + std::to_string(kMaxRangeIndices) + " 项, 未加载" +
               Where(what));
    return std::nullopt;
  } else if (colours != data.end()) {
    for (const Json& entry : *colours) {
      const auto colour = static_cast<VisitorType>(AsInt(entry, "visitorGenerationOrder", -1));
      // A refused colour leaves no gap, so the colours after it move up one place in the order.
      if (!IsColour(colour)) {
        Log::Error("无效的游客颜色, 已跳过: " + entry.dump() + Where(what));
        continue;
      }
      config.visitorGenerationOrder.push_back(colour);
    }
  }
  return config;
}

std::string LevelDataManager::ConfigToJson(const LevelVisitorConfig& config) {
  Json ranges = Json::array();
  for (const VisitorSpawnRange& range : config.spawnRanges)
    ranges.push_back({{"minVisitorCount", range.minVisitorCount},
                      {"maxVisitorCount", range.maxVisitorCount},
                      {"allowedVisitorIndices", range.allowedVisitorIndices}});
  Json colours = Json::array();
  // Colours are written as plain integers because the parser casts them back from integers.
  for (VisitorType colour : config.visitorGenerationOrder) colours.push_back(static_cast<int>(colour));
  Json data = Json::object();
  data["levelName"] = config.levelName;
  data["spawnRanges"] = std::move(ranges);
  data["visitorGenerationOrder"] = std::move(colours);
  return DumpJson(data, 2);
}

// ---------------------------------------------------------------- scene readers

void RegisterSpawnReaders(ComponentRegistry& registry) {
  // {"type": "LevelDataManager", "folder": "Data/VisitorConfig", "categories": ["First_Level", ...]}
  registry.Add("LevelDataManager", [](GameObject& object, const Json& data, SceneContext&) {
    auto* levelData = object.AddComponent<LevelDataManager>();
    // The files are read in Awake, after the reader: set the places first.
    levelData->folder = ReadString(data, "folder", levelData->folder);
    auto categories = data.find("categories");
    if (categories == data.end()) return;
    if (!categories->is_array()) {
      Log::Error("LevelDataManager: categories 不是数组");
      return;
    }
    // A given array replaces the starting categories entirely, so an empty one loads no levels.
    // Without the key, or with a value that is not an array, the starting categories stay. Entries
    // that are not strings are dropped without a message.
    levelData->categories.clear();
    for (const Json& entry : *categories)
      if (entry.is_string()) levelData->categories.push_back(entry.get<std::string>());
  });
  // {"type": "VisitorSpawnManager", "visitorPrefab": "Visitor"}
  registry.Add("VisitorSpawnManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* spawn = object.AddComponent<VisitorSpawnManager>();
    const std::string name = ReadString(data, "visitorPrefab", VisitorSpawnManager::kDefaultVisitorTemplate);
    // The template is looked up when the deferred steps run, not while this object is being built.
    // The context is captured by reference and must outlive that step; the name is copied.
    context.Defer([&context, spawn, name] {
      spawn->visitorPrefab = context.FindTemplate(name);
      if (!spawn->visitorPrefab) Log::Error("场景引用无效: visitorPrefab = " + name);
    });
  });
}

}  // namespace curb
