/*
 * Hands a scene change to the play context's loader when one exists and can take it, otherwise
 * straight to the scene manager; with neither, it logs an error and the current scene stays.
 */
#include "core/SceneLoader.h"

#include "core/PlayContext.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/scenes/SceneManager.h"

namespace curb {

void SceneLoader::LoadScene(World& world, std::string_view sceneName) {
  PlayContext* play = PlayContext::Find(world);
  if (SceneLoader* loader = play ? play->sceneLoader.get() : nullptr; loader && loader->CanLoad()) {
    loader->Load(std::string(sceneName));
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

}  // namespace curb
