/*
 * Swaps a mesh renderer's first material, leaving its other slots and the renderers sharing the
 * old material alone; null changes nothing.
 */
#include "platform/render/Renderers.h"

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"

namespace curb {

void MeshRenderer::SetMaterial(std::shared_ptr<Material> value) {
  if (!value) {
    Log::Warning("null material ignored on " + gameObject().name);
    return;
  }
  if (materials.empty())
    materials.push_back(std::move(value));
  else
    materials.front() = std::move(value);
}

}  // namespace curb
