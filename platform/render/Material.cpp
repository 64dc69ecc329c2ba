/*
 * Reads float inputs without inserting missing names, and clones by copy construction, which
 * duplicates the parameter map.
 */
#include "platform/render/Material.h"

namespace curb {

float Material::GetFloat(const std::string& parameter, float fallback) const {
  const auto found = floats_.find(parameter);
  return found == floats_.end() ? fallback : found->second;
}

std::shared_ptr<Material> Material::Clone() const {
  return std::make_shared<Material>(*this);
}

}  // namespace curb
