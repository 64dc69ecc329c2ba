#pragma once
// One entry per reader of outside data: feeds a text through the game's real
// reader the way the game does, and traps when a reader breaks its own
// promise (a round trip that changes the data, a draw that never ends). The
// fuzz targets (fuzz/fuzz_*.cpp) call these; the regression tests
// (tests/reliability/FuzzRegressionTest.cpp) feed the saved cases through them.
//
// Several files in one input are sections separated by kSection; in the
// scene input every section after the first starts with its part name on its own line.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/curbside/Registration.h"
#include "economy/Constant.h"
#include "economy/PlayerPrefsManager.h"
#include "economy/RewardNode.h"
#include "level/LevelDataManager.h"
#include "level/LevelRecords.h"
#include "platform/host/SimulatedHost.h"
#include "platform/json/Json.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneManager.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/ResourceStore.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "presentation/AudioManager.h"
#include "presentation/LocalizationManager.h"
#include "rewards/ChooseRewardManager.h"

namespace curb::fuzz {

inline constexpr std::string_view kSection = "\n=====\n";
inline constexpr float kFrame = 1.0f / 60.0f;

// A broken promise: abort so the fuzzer keeps the input.
#define CURB_FUZZ_CHECK(condition) \
  do {                             \
    if (!(condition)) std::abort(); \
  } while (0)

inline std::vector<std::string_view> Sections(std::string_view input) {
  std::vector<std::string_view> sections;
  while (true) {
    const size_t cut = input.find(kSection);
    sections.push_back(input.substr(0, cut));
    if (cut == std::string_view::npos) return sections;
    input.remove_prefix(cut + kSection.size());
  }
}

// A folder of its own for inputs that must be files, emptied for every input.
inline std::filesystem::path ScratchFolder(std::string_view name) {
  static const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("curbside-fuzz-" + std::to_string(::getpid()));
  const std::filesystem::path folder = base / std::string(name);
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  std::filesystem::create_directories(folder, error);
  return folder;
}

inline void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// --------------------------------------------------------------- level files

inline bool Same(const VehicleSaveData& a, const VehicleSaveData& b) {
  if (a.vehicles.size() != b.vehicles.size()) return false;
  for (size_t i = 0; i < a.vehicles.size(); ++i) {
    const VehicleData &x = a.vehicles[i], &y = b.vehicles[i];
    if (x.carType != y.carType || x.vehicleGroupIndex != y.vehicleGroupIndex || x.position != y.position ||
        x.rotation != y.rotation)
      return false;
  }
  return true;
}

inline bool Same(const UndergroundParkingSaveData& a, const UndergroundParkingSaveData& b) {
  if (a.parkingDataList.size() != b.parkingDataList.size()) return false;
  for (size_t i = 0; i < a.parkingDataList.size(); ++i) {
    const UndergroundParkingData &x = a.parkingDataList[i], &y = b.parkingDataList[i];
    if (x.index != y.index || x.position != y.position || x.rotation != y.rotation ||
        x.vehicleIndicesInParking != y.vehicleIndicesInParking)
      return false;
  }
  return true;
}

// Layout and garage file (two sections, or one text read as both). What the
// reader accepts, the writer must write back so that it reads the same.
inline void LevelFiles(std::string_view input) {
  const std::vector<std::string_view> parts = Sections(input);
  const std::string_view layout = parts[0], garage = parts.size() > 1 ? parts[1] : parts[0];
  if (auto vehicles = ReadVehicleSaveData(layout, "fuzz layout")) {
    auto again = ReadVehicleSaveData(WriteVehicleSaveData(*vehicles), "fuzz layout, written back");
    CURB_FUZZ_CHECK(again && Same(*vehicles, *again));
  }
  if (auto garages = ReadUndergroundParkingSaveData(garage, "fuzz garage")) {
    auto again = ReadUndergroundParkingSaveData(WriteUndergroundParkingSaveData(*garages), "fuzz garage, written back");
    CURB_FUZZ_CHECK(again && Same(*garages, *again));
  }
}

// --------------------------------------------------------------- spawn configuration

inline void SpawnConfig(std::string_view input) {
  auto config = LevelDataManager::ParseConfig(input, "fuzz spawn configuration");
  if (!config) return;
  auto again = LevelDataManager::ParseConfig(LevelDataManager::ConfigToJson(*config), "fuzz, written back");
  CURB_FUZZ_CHECK(again);
  CURB_FUZZ_CHECK(again->levelName == config->levelName);
  CURB_FUZZ_CHECK(again->visitorGenerationOrder == config->visitorGenerationOrder);
  CURB_FUZZ_CHECK(again->spawnRanges.size() == config->spawnRanges.size());
  for (size_t i = 0; i < config->spawnRanges.size(); ++i) {
    CURB_FUZZ_CHECK(again->spawnRanges[i].minVisitorCount == config->spawnRanges[i].minVisitorCount);
    CURB_FUZZ_CHECK(again->spawnRanges[i].maxVisitorCount == config->spawnRanges[i].maxVisitorCount);
    CURB_FUZZ_CHECK(again->spawnRanges[i].allowedVisitorIndices == config->spawnRanges[i].allowedVisitorIndices);
  }
}

// --------------------------------------------------------------- language table

inline void LanguageTable(std::string_view input) {
  ScopedLocalization scope(LocalizationSetup{});
  LocalizationManager& table = LocalizationManager::GetInstance();
  table.Load(input, "fuzz My/lang");
  for (const char* language : {"zh", "en"}) {
    table.setLang(language);
    for (const auto& [key, text] : table.dic1) {
      const std::string value = table.GetValue(key);
      (void)FormatText(value, {"1", "two"});
      (void)FormatText(value, {});
    }
  }
}

// --------------------------------------------------------------- the card list

// The first object with "type": "ChooseRewardManager" anywhere in `json`.
inline const Json* FindCardReader(const Json& json) {
  if (json.is_object()) {
    if (auto type = json.find("type"); type != json.end() && *type == "ChooseRewardManager") return &json;
    for (const auto& [key, value] : json.items())
      if (const Json* found = FindCardReader(value)) return found;
  } else if (json.is_array()) {
    for (const Json& value : json)
      if (const Json* found = FindCardReader(value)) return found;
  }
  return nullptr;
}

// The card list as the level scene reads it (a scene part holding the card
// manager, or the manager's own entry), then the draws the win panel makes.
inline void RewardCards(std::string_view input) {
  std::optional<Json> json = ParseJson(input, "fuzz card list");
  if (!json) return;
  const Json* reader = FindCardReader(*json);
  Json entry = reader ? *reader : *json;
  if (!entry.is_object()) return;
  entry["type"] = "ChooseRewardManager";
  ScopedLocalization scope(LocalizationSetup{});
  ComponentRegistry registry;
  RegisterAllComponents(registry);
  World world;
  const Json object = {{"name", "ChooseRewardManager"}, {"components", Json::array({entry})}};
  world.BeginConstruction();
  SceneContext context(world, nullptr);
  BuildObject(world, registry, object, nullptr, context);
  context.RunDeferred();
  world.EndConstruction();
  world.Tick(kFrame);  // Start attaches the effects
  ChooseRewardManager* cards = ChooseRewardManager::instance;
  if (!cards) return;
  for (int draw = 0; draw < 8; ++draw) {
    const std::vector<RewardInfo> drawn = cards->GetRandomRewards(3);
    CURB_FUZZ_CHECK(drawn.size() <= 3);
  }
}

// --------------------------------------------------------------- scene files

// Section 0 is Scenes/Fuzz; each later one is "<part name>\n<text>", stored as Scenes/<part name>.
inline void SceneFiles(std::string_view input) {
  const std::filesystem::path root = ScratchFolder("scene");
  const std::vector<std::string_view> parts = Sections(input);
  WriteFile(root / "Scenes" / "Fuzz.json", parts[0]);
  for (size_t i = 1; i < parts.size(); ++i) {
    const size_t end = parts[i].find('\n');
    if (end == std::string_view::npos) continue;
    const std::string_view name = parts[i].substr(0, end);
    if (!DataFolder::IsSafePath(name) || name == "Fuzz") continue;
    WriteFile(root / "Scenes" / (std::string(name) + ".json"), parts[i].substr(end + 1));
  }
  ResourceStore resources(root);
  ScopedLocalization scope(&resources, "zh");
  auto store = SqliteKeyValueStore::OpenInMemory();
  ComponentRegistry registry;
  RegisterAllComponents(registry);
  SimulatedHost host;
  World world;
  world.SetResources(&resources);
  world.SetStore(store.get());
  world.SetHost(&host);
  SceneManager scenes(world, resources, registry);
  world.SetScenes(&scenes);
  HostSettings settings;
  settings.isTest = true;
  Constant::Create(world, settings);
  if (!scenes.LoadSceneNow("Fuzz")) return;
  for (int frame = 0; frame < 3; ++frame) world.Tick(kFrame);
}

// --------------------------------------------------------------- host messages

// One message a line: "receiver<TAB>message<TAB>payload"; delivered a few at a time.
inline void HostMessages(std::string_view input) {
  ScopedLocalization scope(LocalizationSetup{});
  auto store = SqliteKeyValueStore::OpenInMemory();
  SimulatedHost host;
  World world;
  world.SetStore(store.get());
  world.SetHost(&host);
  HostSettings settings;
  settings.isTest = true;
  Constant::Create(world, settings);
  RewardNode::Ensure(world);
  world.Tick(kFrame);
  int sent = 0;
  size_t start = 0;
  while (start < input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(start, end - start);
    start = end + 1;
    const size_t tab = line.find('\t');
    const size_t tab2 = tab == std::string_view::npos ? tab : line.find('\t', tab + 1);
    std::string receiver(line.substr(0, tab));
    std::string message(tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1, tab2 - tab - 1));
    std::string payload(tab2 == std::string_view::npos ? std::string_view() : line.substr(tab2 + 1));
    host.SendMessage(std::move(receiver), std::move(message), std::move(payload));
    if (++sent % 4 == 0) world.Tick(kFrame);
  }
  world.Tick(kFrame);
}

// --------------------------------------------------------------- the store's values

// One value a line: "key=123" stores an integer, "key:text" a string; then the
// profile, the sound settings and the language are read back from the store.
inline void StoreValues(std::string_view input) {
  auto store = SqliteKeyValueStore::OpenInMemory();
  size_t start = 0;
  while (start < input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(start, end - start);
    start = end + 1;
    const size_t cut = line.find_first_of("=:");
    if (cut == std::string_view::npos) continue;
    const std::string key(line.substr(0, cut));
    const std::string value(line.substr(cut + 1));
    if (line[cut] == '=')
      store->SetInt(key, static_cast<int>(std::strtoll(value.c_str(), nullptr, 10)));
    else
      store->SetString(key, value);
  }
  ScopedLocalization scope(LocalizationSetup{nullptr, store.get(), {}, ""});
  (void)LocalizationManager::GetInstance().GetValue("Hud/Level");
  World world;
  world.SetStore(store.get());
  world.BeginConstruction();
  world.CreateObject("Profile")->AddComponent<PlayerPrefsManager>();
  world.CreateObject("AudioManager")->AddComponent<AudioManager>();
  world.EndConstruction();
  world.Tick(kFrame);
  if (PlayerPrefsManager* profile = PlayerPrefsManager::instance) {
    profile->Init();
    profile->UnLockProp();
  }
  world.Tick(kFrame);
}

// The store file itself, as found on disk at start-up: damaged, foreign or ours.
inline void StoreFile(std::string_view input) {
  const std::filesystem::path folder = ScratchFolder("store");
  const std::vector<std::string_view> parts = Sections(input);
  WriteFile(folder / "store.db", parts[0]);
  if (parts.size() > 1) WriteFile(folder / "store.db-wal", parts[1]);
  // The writes a closed run left waiting, landed by the open.
  if (parts.size() > 2) WriteFile(folder / "store.db.waiting", parts[2]);
  auto store = SqliteKeyValueStore::Open(folder / "store.db");
  CURB_FUZZ_CHECK(store);
  for (const char* key : {"Money", "Level", "lang", "ReviveNum"}) {
    (void)store->GetInt(key, 7);
    (void)store->GetString(key, "x");
  }
  // Whatever was found, the store must now keep what is written.
  store->SetInt("Money", 4321);
  store->SetString("lang", "en");
  CURB_FUZZ_CHECK(store->GetInt("Money", 0) == 4321);
  CURB_FUZZ_CHECK(store->GetString("lang", "") == "en");
}

}  // namespace curb::fuzz
