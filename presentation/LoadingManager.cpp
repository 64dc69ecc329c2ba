/*
 * Shows a loading panel over a scene change. LoadScene hands the name to the surviving screen, or
 * loads directly when no active one exists; the screen then runs one coroutine that fills the bar
 * on a timer, loads the scene with activation held back, releases it and hides the panel. faking_
 * and load_ together tell isLoading which stage is running.
 */
#include "presentation/LoadingManager.h"

#include <algorithm>

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/scenes/SceneManager.h"
#include "platform/ui/Widgets.h"

namespace curb {


LoadingManager::~LoadingManager() {
  LeaveSlot(&PlayContext::loadingManager, *this);
}

void LoadingManager::Awake() {
  GameObject& root = transform().root().gameObject();
  // The first screen to claim the slot stays; a later one destroys its own root.
  if (!PlayContext::Of(world()).loadingManager.Claim(this)) {
    world().Destroy(&root);
    return;
  }
  world().DontDestroyOnLoad(&root);
}

void LoadingManager::OnDestroy() {
  LeaveSlot(&PlayContext::loadingManager, *this);
}

void LoadingManager::OnDisable() {
  SetBar(0);
  if (gameObject().activeInHierarchy() && !gameObject().destroyed()) return;
  // Deactivation stops the routine; a held-back load must not block every later one.
  faking_ = false;
  if (load_ && !load_->isDone()) load_->allowSceneActivation = true;
}

void LoadingManager::LoadScene(World& world, std::string_view sceneName) {
  if (LoadingManager* screen = PlayContext::Of(world).loadingManager.get(); screen && screen->isActiveAndEnabled()) {
    screen->Load(std::string(sceneName));
    return;
  }
  SceneManager* scenes = world.scenes();
  if (!scenes) {
    Log::Error("没有场景管理, 无法载入 " + std::string(sceneName));
    return;
  }
  Log::Info("没有载入画面, 直接载入 " + std::string(sceneName));
  scenes->LoadScene(sceneName);
}

// faking_ covers the time before load_ exists; the closing hold no longer counts once the load is
// done.
bool LoadingManager::isLoading() const { return faking_ || (load_ && !load_->isDone()); }

void LoadingManager::Load(std::string sceneName) {
  if (load_ && !load_->isDone()) {
    Log::Warning("场景正在载入, 忽略载入 " + sceneName);
    return;
  }
  // A load still filling its bar or showing its last half second gives way.
  StopCoroutine(routine_);
  // Whatever load_ still holds is finished here, so dropping it abandons nothing.
  load_.reset();
  ShowPanel(true);
  routine_ = StartCoroutine(Loading(std::move(sceneName)));
}

Routine LoadingManager::Loading(std::string sceneName) {
  faking_ = true;
  const double start = world().time().unscaledTime();
  while (true) {
    const float elapsed = static_cast<float>(world().time().unscaledTime() - start);
    // Set before the exit test, so the bar reaches 1 before the loop ends.
    SetBar(std::clamp(elapsed / kFakeSeconds, 0.0f, 1.0f));
    if (elapsed >= kFakeSeconds) break;
    co_await WaitForFrame();
  }
  faking_ = false;

  SceneManager* scenes = world().scenes();
  if (!scenes) {
    Log::Error("没有场景管理, 无法载入 " + sceneName);
    ShowPanel(false);
    co_return;
  }
  std::shared_ptr<SceneLoad> load = scenes->LoadSceneAsync(sceneName);
  load->allowSceneActivation = false;
  load_ = load;
  // Progress is tested too because a load whose activation is held back may never report isDone.
  auto loaded = [load] { return load->isDone() || load->progress() >= 0.9f; };
  co_await WaitUntil(loaded);
  if (load->failed()) {
    Log::Error("场景载入失败: " + sceneName);
    load_.reset();
    ShowPanel(false);
    co_return;
  }
  load->allowSceneActivation = true;
  co_await WaitForSecondsRealtime(kHoldSeconds);
  ShowPanel(false);
}

void LoadingManager::SetBar(float value) {
  if (loadingSlider) loadingSlider->SetValue(value);
}

void LoadingManager::ShowPanel(bool show) {
  if (loadingPanel) loadingPanel->SetActive(show);
}

}  // namespace curb
