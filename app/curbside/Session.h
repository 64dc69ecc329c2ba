#pragma once
// A headless run of the game: the world with the real stores (the SQLite
// key-value store and the data folder under --data, the resources under
// --resources), the channel in test mode and every component reader, on
// fixed 1/60 s frames. One seed drives both the world's random source and
// the clock-seeded picks, so a run repeats exactly.

#include <memory>
#include <string>
#include <string_view>

#include "app/curbside/Options.h"
#include "platform/navigation/Navigation.h"
#include "platform/storage/ResourceStore.h"

namespace curb {

class DataFolder;
class SceneManager;
class SimulatedHost;
class SqliteKeyValueStore;
class World;
class ComponentRegistry;

// What a tool's runs of one resource folder keep between their sessions:
// the texts read, what clean parses made of them, and the navigation meshes built. Each run still builds its
// world, scene, crowds and stores afresh, so nothing of a run reaches the next.
struct SessionMemo {
  std::shared_ptr<ResourceMemo> resources = std::make_shared<ResourceMemo>();
  std::shared_ptr<NavMeshMemo> meshes = NavMeshMemo::Create();
};

class Session {
 public:
  static constexpr float kFrameSeconds = 1.0f / 60.0f;

  // `defaultResources` serves when the options name no resource folder;
  // `memo`, when given, is read from and added to. With the options'
  // `profileInMemory` the profile starts fresh in memory and no file is opened.
  Session(const Options& options, const std::string& defaultResources, const SessionMemo* memo = nullptr);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  World& world() { return *world_; }
  SceneManager& scenes() { return *scenes_; }
  SimulatedHost& host() { return *host_; }
  // False when the key-value store could not be opened (the run goes on in memory).
  bool storeOpened() const { return storeOpened_; }

  // Loads a scene at once; the first frame then runs its starts.
  bool LoadScene(std::string_view name);
  void Tick();
  // Retries the store's waiting writes and shows its notices once a popup can; once a frame.
  void ServiceStore();

 private:
  // Declared so that the world goes before the stores and readers it uses.
  std::unique_ptr<ResourceStore> resources_;
  std::unique_ptr<DataFolder> dataFolder_;
  std::unique_ptr<SqliteKeyValueStore> store_;
  std::unique_ptr<SimulatedHost> host_;
  std::unique_ptr<ComponentRegistry> registry_;
  std::unique_ptr<World> world_;
  std::unique_ptr<SceneManager> scenes_;
  bool storeOpened_ = false;
};

}  // namespace curb
