#pragma once
// What a scene object looks like: a mesh with materials, a flat sprite, or a
// text label standing in the 3D scene. Disabling the component hides it.

#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/Material.h"
#include "platform/scene/Component.h"

namespace curb {

class MeshRenderer : public Component {
 public:
  std::string mesh;  // mesh name in the resource store
  // One per sub-mesh; usually shared with other renderers.
  std::vector<std::shared_ptr<Material>> materials;

  // The first material, or null. Changing it changes every renderer sharing it:
  // take sharedMaterial()->Clone() and SetMaterial the copy to change one alone.
  Material* material() const { return materials.empty() ? nullptr : materials.front().get(); }
  std::shared_ptr<Material> sharedMaterial() const {
    return materials.empty() ? nullptr : materials.front();
  }
  // Replaces the first material (adds it when there is none).
  void SetMaterial(std::shared_ptr<Material> value);
};

class SpriteRenderer : public Component {
 public:
  std::string sprite;  // picture name in the resource store
  Color color;         // tints the picture; alpha fades it
  int sortingOrder = 0;
};

// Text drawn in the scene, facing along the object's forward axis.
class TextLabel : public Component {
 public:
  std::string text;  // UTF-8
  Color color;
  int fontSize = 36;  // glyph pixels; the object's scale sizes the label in the world

  void SetText(std::string value) { text = std::move(value); }
};

}  // namespace curb
