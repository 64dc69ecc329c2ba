/*
 * Reads reference fields from scene data in two steps: a reader takes the path or name from the
 * JSON at once, then hands SceneContext a deferred lookup that fills the slot after the tree has
 * been built. The list reader does the same for several paths. An absent or empty field defers
 * nothing, so the slot keeps its value.
 */
#include "platform/scenes/SceneReferences.h"

#include "platform/log/Log.h"

namespace curb {

void LogMissingReference(const char* key, const std::string& path) {
  Log::Error(std::string("场景引用无效: ") + key + " = " + path);
}

namespace {

// `Slot` is GameObject* or Ref<GameObject>.
template <class Slot>
void ObjectSlot(SceneContext& context, const Json& data, const char* key, Slot* slot) {
  const std::string path = ReadString(data, key, "");
  if (path.empty()) return;
  // The path is copied, but key and slot are bare pointers: the key text and the field must stay
  // where they are until the deferred step runs.
  context.Defer([&context, path, key, slot] {
    if (GameObject* found = context.FindObject(path))
      *slot = found;
    else
      LogMissingReference(key, path);
  });
}

}  // namespace

void ObjectRef(SceneContext& context, const Json& data, const char* key, GameObject** slot) {
  ObjectSlot(context, data, key, slot);
}

void ObjectRef(SceneContext& context, const Json& data, const char* key, Ref<GameObject>* slot) {
  ObjectSlot(context, data, key, slot);
}

void TransformRef(SceneContext& context, const Json& data, const char* key, Transform** slot) {
  const std::string path = ReadString(data, key, "");
  if (path.empty()) return;
  context.Defer([&context, path, key, slot] {
    if (Transform* found = context.FindTransform(path))
      *slot = found;
    else
      LogMissingReference(key, path);
  });
}

void TemplateRef(SceneContext& context, const Json& data, const char* key, const Template** slot) {
  const std::string name = ReadString(data, key, "");
  if (name.empty()) return;
  // Looked up late, so the template need not be registered yet when this field is read.
  context.Defer([&context, name, key, slot] {
    if (const Template* found = context.FindTemplate(name))
      *slot = found;
    else
      LogMissingReference(key, name);
  });
}

std::vector<std::string> ReadPaths(const Json& data, const char* key) {
  std::vector<std::string> paths;
  auto list = data.find(key);
  // A missing field is an ordinary empty list, while a field of another type is logged.
  if (list == data.end()) return paths;
  if (!list->is_array()) {
    Log::Error(std::string("场景字段应为路径列表: ") + key);
    return paths;
  }
  for (const Json& entry : *list) {
    if (entry.is_string())
      paths.push_back(entry.get<std::string>());
    else
      Log::Error(std::string("场景路径无效: ") + key);
  }
  return paths;
}

void TransformListRef(SceneContext& context, const Json& data, const char* key, std::vector<Transform*>* list) {
  std::vector<std::string> paths = ReadPaths(data, key);
  if (paths.empty()) return;
  context.Defer([&context, paths = std::move(paths), key, list] {
    // Found entries are appended and misses leave no gap: for A, B, C with B missing the list
    // gains A then C, so positions can differ from those in the file.
    for (const std::string& path : paths) {
      if (Transform* found = context.FindTransform(path))
        list->push_back(found);
      else
        LogMissingReference(key, path);
    }
  });
}

}  // namespace curb
