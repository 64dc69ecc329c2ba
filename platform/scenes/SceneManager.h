#pragma once
// Scenes are data files under resources/Scenes (Name.json) that place objects
// and components, plus the template recipes their objects name. Loading a
// scene destroys every object that does not survive scene loads.
//
//   {"templates": [{"name": "Bus", "object": <object>}],
//    "objects": [<object>, ...]}
//   <object> = {"name": "Lot", "tag": "Road", "layer": "Ignore Raycast",
//               "active": true, "position": {"x":0,"y":0,"z":0},
//               "rotation": {"x":0,"y":90,"z":0} (Euler degrees), "scale": 2 or {...},
//               "components": [{"type": "BoxCollider", ...fields}],
//               "children": [<object>, ...]}
// Component fields are read by the reader registered for "type"
// (ComponentRegistry). A field naming another object is a path of names
// joined by '/': from a root object in a scene, from the copy's root in a
// template. Templates are registered in the world's TemplateRegistry.
// A scene may split into parts: {"include": ["Game/Hud", ...]} builds the
// files Scenes/Game/Hud.json ... first (their own includes first again, each
// file once), then its own templates and objects; paths between parts work
// like paths inside one file. An object with "parent": "Panels/LosePanel" is
// built under that object (of any part) once every part's root objects exist.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace curb {

class World;
class ResourceStore;
class ComponentRegistry;
class SceneContext;

// A background load: progress climbs to 0.9 and holds there until
// allowSceneActivation is set; the scene then activates at the next frame.
class SceneLoad {
 public:
  const std::string& sceneName() const { return sceneName_; }
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool failed() const { return failed_; }
  bool allowSceneActivation = true;

 private:
  friend class SceneManager;
  std::string sceneName_;
  float progress_ = 0;
  bool done_ = false;
  bool failed_ = false;
};

class SceneManager {
 public:
  // A scene's parts include parts of their own; past these (the shipped Game
  // scene includes 10 parts, one level deep) an include is refused with an error.
  // Object nesting inside a part is bounded by the JSON reader's depth limit.
  static constexpr int kMaxIncludeDepth = 8;
  static constexpr size_t kMaxParts = 64;

  SceneManager(World& world, ResourceStore& resources, const ComponentRegistry& registry);
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  // Unloads the current scene and builds the named one at the start of the
  // next frame (never under running game code); false, and the current scene
  // kept, when the scene file is missing.
  bool LoadScene(std::string_view name);
  // Builds at once; only outside a frame (program start, tools, tests).
  bool LoadSceneNow(std::string_view name);
  std::shared_ptr<SceneLoad> LoadSceneAsync(std::string_view name);
  const std::string& activeSceneName() const { return activeScene_; }

  // Called after a scene has been built and woken, with its name.
  std::vector<std::function<void(const std::string&)>> sceneLoaded;

  // Advances background loads; the owner calls it once per frame.
  void Update();
  // While this says so, a background load waits before its reading (the
  // browser build's navigation library may still be on its way when the
  // title screen asks for the level scene). Null: never.
  std::function<bool()> holdLoads;

 private:
  bool Build(const std::string& name, const std::string& text);
  void BuildPart(const std::string& name, const nlohmann::json& description, SceneContext& context,
                 std::vector<std::string>& visited, std::vector<std::function<void()>>& placed, int depth);
  bool Check(const std::string& name);

  World& world_;
  ResourceStore& resources_;
  const ComponentRegistry& registry_;
  std::string activeScene_;
  std::vector<std::shared_ptr<SceneLoad>> loads_;
  std::string pending_;
};

}  // namespace curb
