#pragma once
// The loading screen as the folders below it see it: the one way a scene is
// left for another (a new play, the way home). LoadingManager is the loader.

#include <string>
#include <string_view>

namespace curb {

class World;

class SceneLoader {
 public:
  // The loading screen can take a load now (it is alive and enabled).
  virtual bool CanLoad() const = 0;
  // Shows the loading panel and loads `sceneName`.
  virtual void Load(std::string sceneName) = 0;

  // Through `world`'s loading screen when it can take it, else at the next
  // frame without one (a run that starts in the level scene has no title scene).
  static void LoadScene(World& world, std::string_view sceneName);

 protected:
  ~SceneLoader() = default;
};

}  // namespace curb
