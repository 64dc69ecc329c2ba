/*
 * Drives the start-up notice scene. EnsureShown brings the scene up, or goes straight to Main when
 * it cannot be loaded. Once there, Awake fetches the play context, then Start takes the channel
 * from it, stores the language and either waits in the ShowNotice coroutine or moves on at once.
 * Both ways end in LoadNextScene.
 */
#include "economy/Health.h"

#include "economy/Constant.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/scenes/SceneManager.h"
#include "platform/storage/KeyValueStore.h"

namespace curb {

void Health::EnsureShown(World& world) {
  SceneManager* scenes = world.scenes();
  if (!scenes) {
    Log::Warning("没有场景管理, 无法显示健康公告");
    return;
  }
  if (scenes->activeSceneName() == kSceneName) return;
  if (!scenes->LoadScene(kSceneName)) {
    // A missing notice must not keep the player out of the game.
    Log::Warning("健康公告场景缺失, 直接进入 Main");
    scenes->LoadScene("Main");
  }
}

bool Health::ShowsNotice(std::string_view channel) {
  return channel != "none" && channel != "overseas" && channel != "hwedu";
}

void Health::Awake() { play_ = &PlayContext::Of(world()); }

void Health::Start() {
  // "none" is also the fallback: without a channel service the notice is skipped and the language
  // becomes "zh".
  std::string channel = "none";
  if (Constant* constant = play_->constant.get())
    channel = constant->getChannel();
  else
    Log::Warning("渠道服务不存在, 按 none 渠道处理");

  // Every start sets the channel's default language again.
  if (KeyValueStore* store = world().store())
    store->SetString("lang", channel == "overseas" ? "en" : "zh");
  else
    Log::Warning("没有存储, 无法写入语言");

  if (ShowsNotice(channel))
    StartCoroutine(ShowNotice(noticeSeconds));
  else
    LoadNextScene();
}

Routine Health::ShowNotice(float seconds) {
  // Real time, so a changed game time scale does not stretch the wait.
  co_await WaitForSecondsRealtime(seconds);
  LoadNextScene();
}

void Health::LoadNextScene() {
  SceneManager* scenes = world().scenes();
  if (!scenes) {
    Log::Warning("没有场景管理, 无法进入 " + nextScene);
    return;
  }
  scenes->LoadScene(nextScene);
}

}  // namespace curb
