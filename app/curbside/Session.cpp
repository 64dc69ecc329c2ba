#include "app/curbside/Session.h"

#include <filesystem>
#include <optional>

#include "app/curbside/Registration.h"
#include "economy/Constant.h"
#include "platform/host/SimulatedHost.h"
#include "platform/log/Log.h"
#include "platform/navigation/Navigation.h"
#include "platform/random/Random.h"
#include "platform/scene/World.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneManager.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/ResourceStore.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "presentation/LocalizationManager.h"
#include "presentation/PopupTextManager.h"

namespace curb {

Session::Session(const Options& options, const std::string& defaultResources, const SessionMemo* memo) {
  // Clock-seeded picks follow the seed too, so a seeded run repeats exactly.
  ClockRandom::SetSeedOverride(options.seed);

  resources_ = std::make_unique<ResourceStore>(options.resources.empty() ? defaultResources : options.resources);
  if (memo) resources_->ShareMemo(memo->resources);
  std::optional<std::filesystem::path> dataOverride;
  if (options.data) dataOverride = *options.data;
  dataFolder_ = std::make_unique<DataFolder>(DefaultDataDir(dataOverride));
  if (!options.profileInMemory) store_ = SqliteKeyValueStore::Open(DefaultStorePath(dataOverride));
  storeOpened_ = store_ != nullptr;
  if (!store_) {
    if (!options.profileInMemory) Log::Error("存档无法打开, 本次运行不保存进度");
    store_ = SqliteKeyValueStore::OpenInMemory();
  }

  SimulatedHostOptions hostOptions;
  hostOptions.channel = options.channel;
  host_ = std::make_unique<SimulatedHost>(hostOptions);

  registry_ = std::make_unique<ComponentRegistry>();
  RegisterAllComponents(*registry_);

  WorldOptions worldOptions;
  worldOptions.seed = options.seed;
  world_ = std::make_unique<World>(worldOptions);
  if (memo) world_->navigation().ShareMeshes(memo->meshes);
  world_->SetResources(resources_.get());
  world_->SetDataFolder(dataFolder_.get());
  world_->SetStore(store_.get());
  world_->SetHost(host_.get());
  scenes_ = std::make_unique<SceneManager>(*world_, *resources_, *registry_);
  world_->SetScenes(scenes_.get());

  HostSettings settings;
  settings.isTest = true;  // headless: videos complete at once
  Constant* constant = Constant::Create(*world_, settings);
  if (constant) constant->switchLanguage = [] { LocalizationManager::GetInstance().SwitchLanguage(); };

  // Every start takes the channel's default language again, as the notice scene
  // does; --lang overrides it for this run. The channel is the host's own: in
  // test mode the channel service reports "none".
  LocalizationSetup localization;
  localization.resources = resources_.get();
  localization.store = store_.get();
  const std::string channel = options.channel;
  localization.channel = [channel] { return channel; };
  localization.language = !options.lang.empty() ? options.lang : (channel == "overseas" ? "en" : "zh");
  LocalizationManager::Configure(std::move(localization));
}

Session::~Session() {
  // Scene objects go while the stores they write to are still open.
  world_.reset();
  LocalizationManager::Reset();
  ClockRandom::SetSeedOverride(std::nullopt);
}

bool Session::LoadScene(std::string_view name) { return scenes_->LoadSceneNow(name); }

void Session::Tick() {
  ServiceStore();
  world_->Tick(kFrameSeconds);
}

namespace {
const char* StoreNoticeKey(StoreNotice notice) {
  switch (notice) {
    case StoreNotice::NotSaving: return "Store/NotSaving";
    case StoreNotice::Recovered: return "Store/Recovered";
    case StoreNotice::WritesWaiting: return "Store/WritesWaiting";
    case StoreNotice::DiskFull: return "Store/DiskFull";
  }
  return "Store/NotSaving";
}
}  // namespace

void Session::ServiceStore() {
  store_->RetryPending();
  // The popups live in the level scene: a notice waits until it is there.
  if (!PopupTextManager::instance) return;
  while (const std::optional<StoreNotice> notice = store_->TakeNotice())
    PopupTextManager::instance->ShowPopup(Localize(StoreNoticeKey(*notice)));
}

}  // namespace curb
