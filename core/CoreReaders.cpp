/*
 * Reads core component data from scene files: a checked colour value, and a PointManager whose
 * transforms are named by path. The single points and a listed queue go through the shared
 * reference helpers, which get the address of the field to fill. A queue given by its parent is
 * resolved here in a deferred step instead.
 */
#include "core/CoreReaders.h"

#include "core/PointManager.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneReferences.h"

namespace curb {

// Colours and kinds are stored as integers; an unknown value keeps the default.
VisitorType ReadColour(const Json& data, VisitorType fallback) {
  // The value must also pass IsColour; if not, the fallback is returned without being checked
  // itself.
  const auto value = ReadEnum(data, "visitorType", fallback);
  if (IsColour(value)) return value;
  Log::Error("场景颜色无效: visitorType");
  return fallback;
}

void RegisterCoreReaders(ComponentRegistry& registry) {
  registry.Add("PointManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* points = object.AddComponent<PointManager>();
    TransformRef(context, data, "visitorSpawnPoint", &points->visitorSpawnPoint);
    TransformRef(context, data, "carPoint", &points->carPoint);
    TransformRef(context, data, "destoryPoint", &points->destoryPoint);
    TransformRef(context, data, "helicopterSpawnPoint", &points->helicopterSpawnPoint);
    TransformRef(context, data, "helicopterDestoryPoint", &points->helicopterDestoryPoint);
    TransformRef(context, data, "vipStallPoint", &points->vipStallPoint);
    // Either a list of paths, or one parent whose children are the queue in order.
    if (data.contains("lineUpPositions")) {
      // The key's presence alone picks this branch, so lineUpParent is ignored even when the list
      // is empty.
      TransformListRef(context, data, "lineUpPositions", &points->lineUpPositions);
    } else {
      const std::string parent = ReadString(data, "lineUpParent", "");
      // With neither key given, the queue stays empty and nothing is logged.
      if (parent.empty()) return;
      // The path is copied into the closure, but the context is held by reference and must still
      // exist when it runs.
      context.Defer([points, parent, &context] {
        Transform* queue = context.FindTransform(parent);
        if (!queue) {
          LogMissingReference("lineUpParent", parent);
          return;
        }
        for (Transform* child : queue->children()) points->lineUpPositions.push_back(child);
      });
    }
  });
}

}  // namespace curb
