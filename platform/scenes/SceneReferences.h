#pragma once
// Readers for scene fields that name other things: an object, a transform or
// a component by path, a template by name, a list of paths. The reference is
// wired once the whole tree exists (before Awake); a path that finds nothing
// logs an error and leaves the field as it was. A field may be a plain
// pointer or a Ref (platform/scene/Ref.h). Include only from readers.

#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "platform/scene/Ref.h"
#include "platform/scenes/ComponentRegistry.h"

namespace curb {

void LogMissingReference(const char* key, const std::string& path);

void ObjectRef(SceneContext& context, const Json& data, const char* key, GameObject** slot);
void ObjectRef(SceneContext& context, const Json& data, const char* key, Ref<GameObject>* slot);
void TransformRef(SceneContext& context, const Json& data, const char* key, Transform** slot);
void TemplateRef(SceneContext& context, const Json& data, const char* key, const Template** slot);

// `Slot` is T* or Ref<T>.
template <class T, class Slot>
void ComponentSlot(SceneContext& context, const Json& data, const char* key, Slot* slot) {
  const std::string path = ReadString(data, key, "");
  if (path.empty()) return;
  context.Defer([&context, path, key, slot] {
    if (T* found = context.FindComponent<T>(path))
      *slot = found;
    else
      LogMissingReference(key, path);
  });
}

template <class T>
void ComponentRef(SceneContext& context, const Json& data, const char* key, T** slot) {
  ComponentSlot<T>(context, data, key, slot);
}

template <class T>
void ComponentRef(SceneContext& context, const Json& data, const char* key, Ref<T>* slot) {
  ComponentSlot<T>(context, data, key, slot);
}

// The strings of an array field, in order; anything else logs an error.
std::vector<std::string> ReadPaths(const Json& data, const char* key);

// A list of paths wired into a list, in order; a path that finds nothing is logged and left out.
void TransformListRef(SceneContext& context, const Json& data, const char* key, std::vector<Transform*>* list);

template <class T>
void ComponentListRef(SceneContext& context, const Json& data, const char* key, std::vector<T*>* list) {
  std::vector<std::string> paths = ReadPaths(data, key);
  if (paths.empty()) return;
  context.Defer([&context, paths = std::move(paths), key, list] {
    for (const std::string& path : paths) {
      if (T* found = context.FindComponent<T>(path))
        list->push_back(found);
      else
        LogMissingReference(key, path);
    }
  });
}

}  // namespace curb
