/*
 * Adds a PointManager to a scene object at once and fills in its transforms later, through a
 * lookup handed to context.Defer. A point whose path is absent or empty stays null silently, while
 * a path that finds nothing is logged and also gives null.
 */
#include "core/CoreComponents.h"

#include "core/PointManager.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/scenes/ComponentRegistry.h"

namespace curb {

void RegisterCoreComponents(ComponentRegistry& registry) {
  registry.Add("PointManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* points = object.AddComponent<PointManager>();
    // The JSON is captured by value, so the lookup keeps its own copy; the context is captured by
    // reference and must outlive the deferred call.
    context.Defer([points, data, &context] {
      auto point = [&](const char* key) -> Transform* {
        const std::string path = ReadString(data, key, "");
        if (path.empty()) return nullptr;
        Transform* found = context.FindTransform(path);
        if (!found) Log::Error(std::string("PointManager: 找不到点位 ") + key + " = " + path);
        return found;
      };
      points->visitorSpawnPoint = point("visitorSpawnPoint");
      points->carPoint = point("carPoint");
      points->destoryPoint = point("destoryPoint");
      points->helicopterSpawnPoint = point("helicopterSpawnPoint");
      points->helicopterDestoryPoint = point("helicopterDestoryPoint");
      points->vipStallPoint = point("vipStallPoint");
      // Either a list of paths, or one parent whose children are the queue in order.
      if (auto list = data.find("lineUpPositions"); list != data.end() && list->is_array()) {
        for (const Json& entry : *list) {
          // A non-string entry counts as not found. Bad entries are logged and skipped, so later
          // ones move up: of three entries with the second bad, the third lands at index 1.
          Transform* found = entry.is_string() ? context.FindTransform(entry.get<std::string>()) : nullptr;
          if (found)
            points->lineUpPositions.push_back(found);
          else
            Log::Error("PointManager: 排队点位无效");
        }
      } else if (Transform* parent = point("lineUpParent")) {
        for (Transform* child : parent->children()) points->lineUpPositions.push_back(child);
      }
    });
  });
}

}  // namespace curb
