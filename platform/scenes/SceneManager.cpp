/*
 * Builds scenes from data files and swaps them into the world. LoadScene and LoadSceneAsync only
 * record a request; Update turns it into a LoadSceneNow call, which reads the text and hands it to
 * Build. Build parses before it destroys the old objects, then BuildPart walks the scene and its
 * includes, building root objects at once and queuing two kinds of late work: objects placed under
 * a parent, and references deferred on the SceneContext. The queues run in that order, since a
 * reference may name a placed object.
 */
#include "platform/scenes/SceneManager.h"

#include <algorithm>

#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/ResourceStore.h"

namespace curb {

SceneManager::SceneManager(World& world, ResourceStore& resources, const ComponentRegistry& registry)
    : world_(world), resources_(resources), registry_(registry) {}

SceneManager::~SceneManager() = default;

// The name must be a single path segment, so "Game/Hud" is refused as a scene although an include
// may name it: includes go through LoadText, which accepts joined segments.
bool SceneManager::Check(const std::string& name) {
  if (!DataFolder::IsSafeName(name)) {
    Log::Error("场景名不合法: " + name);
    return false;
  }
  if (!resources_.Exists("Scenes/" + name)) {
    Log::Error("场景不存在: " + name);
    return false;
  }
  return true;
}

bool SceneManager::LoadScene(std::string_view name) {
  const std::string sceneName(name);
  if (!Check(sceneName)) return false;
  // A second request before the next Update replaces the first. True means only that the file
  // exists; damaged contents show up when it is built.
  pending_ = sceneName;
  return true;
}

bool SceneManager::LoadSceneNow(std::string_view name) {
  const std::string sceneName(name);
  if (!Check(sceneName)) return false;
  auto text = resources_.LoadText("Scenes/" + sceneName);
  if (!text) {
    Log::Error("场景不存在: " + sceneName);
    return false;
  }
  return Build(sceneName, *text);
}

bool SceneManager::Build(const std::string& name, const std::string& text) {
  auto description = ParseJson(text, "Scenes/" + name);
  if (!description || !description->is_object()) {
    Log::Error("场景文件损坏: " + name);
    return false;
  }
  world_.DestroySceneObjects();
  activeScene_ = name;

  world_.BeginConstruction();
  SceneContext context(world_, nullptr);
  // Starting with the scene's own name stops a part from including it, and counts it toward
  // kMaxParts, leaving room for 63 includes.
  std::vector<std::string> visited{name};
  std::vector<std::function<void()>> placed;
  BuildPart(name, *description, context, visited, placed, 0);
  for (auto& build : placed) build();
  context.RunDeferred();
  world_.EndConstruction();

  for (auto& callback : sceneLoaded) callback(name);
  return true;
}

void SceneManager::BuildPart(const std::string& name, const Json& description, SceneContext& context,
                             std::vector<std::string>& visited, std::vector<std::function<void()>>& placed,
                             int depth) {
  // Included parts first, so their templates exist before this part's objects.
  if (auto includes = description.find("include"); includes != description.end() && includes->is_array()) {
    for (const Json& entry : *includes) {
      const std::string part = entry.is_string() ? entry.get<std::string>() : std::string();
      if (part.empty() || std::find(visited.begin(), visited.end(), part) != visited.end()) {
        Log::Error("场景引用不合法或重复: " + name + " -> " + part);
        continue;
      }
      // One line, then the rest of this list is left alone.
      if (depth + 1 > kMaxIncludeDepth) {
        Log::Error("场景引用超过 " + std::to_string(kMaxIncludeDepth) + " 层, 其余引用未加载: " + name + " -> " + part);
        // The scene is depth 0, so parts at depths 1 to 8 load and a ninth level stops here; this
        // part's own templates and objects are still built.
        break;
      }
      if (visited.size() >= kMaxParts) {
        Log::Error("场景引用超过 " + std::to_string(kMaxParts) + " 个, 其余引用未加载: " + name + " -> " + part);
        break;
      }
      auto text = resources_.LoadText("Scenes/" + part);
      auto parsed = text ? ParseJson(*text, "Scenes/" + part) : std::nullopt;
      if (!parsed || !parsed->is_object()) {
        Log::Error("场景引用的文件缺失或损坏: " + name + " -> " + part);
        continue;
      }
      // Recorded before descending, so when A includes B and B includes A, the second A is
      // refused.
      visited.push_back(part);
      BuildPart(part, *parsed, context, visited, placed, depth + 1);
    }
  }
  if (auto templates = description.find("templates"); templates != description.end() && templates->is_array()) {
    for (const Json& entry : *templates) {
      const std::string templateName = ReadString(entry, "name", "");
      if (templateName.empty() || !entry.contains("object")) {
        Log::Error("模板缺少名称或物体: " + name);
        continue;
      }
      world_.templates().Add(MakeDataTemplate(registry_, templateName, entry["object"]));
    }
  }
  if (auto objects = description.find("objects"); objects != description.end() && objects->is_array()) {
    for (const Json& entry : *objects) {
      const std::string parentPath = ReadString(entry, "parent", "");
      if (parentPath.empty()) {
        BuildObject(world_, registry_, entry, nullptr, context);
        continue;
      }
      // Placed under an object of another part, once every part's objects exist.
      placed.push_back([this, entry, parentPath, name, &context] {
        // The lambda copies entry and name because the parsed part is gone by now; context is held
        // by reference, so it must run inside Build.
        Transform* parent = context.FindTransform(parentPath);
        if (!parent) {
          Log::Error("场景物体的父物体不存在: " + name + " -> " + parentPath);
          return;
        }
        BuildObject(world_, registry_, entry, parent, context);
      });
    }
  }
}

std::shared_ptr<SceneLoad> SceneManager::LoadSceneAsync(std::string_view name) {
  auto load = std::make_shared<SceneLoad>();
  load->sceneName_ = std::string(name);
  loads_.push_back(load);
  return load;
}

void SceneManager::Update() {
  if (!pending_.empty()) {
    // Taken out before loading: a sceneLoaded callback may call LoadScene, and clearing afterwards
    // would drop that new request.
    const std::string name = std::move(pending_);
    pending_.clear();
    LoadSceneNow(name);
  }
  if (loads_.empty() || (holdLoads && holdLoads())) return;
  // One load at a time, in request order.
  std::shared_ptr<SceneLoad> load = loads_.front();
  if (load->progress_ < 0.9f) {
    // Reading and parsing happen up front; the rest is held back.
    load->progress_ = 0.9f;
    // Only the name and the file's presence are tested here; LoadSceneNow reads and parses at
    // activation, so a damaged file fails there.
    if (!Check(load->sceneName_)) {
      load->failed_ = true;
      load->done_ = true;
      loads_.erase(loads_.begin());
    }
    return;
  }
  if (!load->allowSceneActivation) return;
  // The local pointer keeps the load alive once it leaves the queue. Callbacks run inside
  // LoadSceneNow and still see isDone() false; afterwards progress is 1 even on failure, and
  // failed() tells the two apart.
  loads_.erase(loads_.begin());
  const bool built = LoadSceneNow(load->sceneName_);
  load->progress_ = 1.0f;
  load->failed_ = !built;
  load->done_ = true;
}

}  // namespace curb
