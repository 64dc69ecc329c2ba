/*
 * Fills a table of plain-coloured materials in the constructor, so names resolve even before Awake
 * has run. Lookups hand out shared pointers, and SetMaterial can replace an entry but not add one,
 * so the set of names stays as constructed.
 */
#include "presentation/MaterialManager.h"

#include "platform/log/Log.h"
#include "platform/render/Material.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace curb {

namespace {

constexpr std::string_view kBodyKinds[] = {"Man", "Bus", "Van", "Car"};

// In VisitorType order.
constexpr Color kColours[kColourCount] = {
    {0.90f, 0.20f, 0.20f, 1}, {0.30f, 0.75f, 0.30f, 1}, {0.25f, 0.55f, 0.95f, 1},
    {0.60f, 0.35f, 0.80f, 1}, {0.95f, 0.85f, 0.25f, 1}, {0.95f, 0.55f, 0.15f, 1},
    {0.95f, 0.55f, 0.75f, 1}, {0.10f, 0.15f, 0.50f, 1}, {0.12f, 0.12f, 0.12f, 1},
};

}  // namespace


std::string MaterialManager::MaterialName(std::string_view bodyKind, VisitorType colour) {
  std::string name(bodyKind);
  name += ToString(colour);
  return name;
}

MaterialManager::MaterialManager() {
  for (std::string_view kind : kBodyKinds) {
    // i serves as both the enum value and the index into kColours, so a new or moved VisitorType
    // needs the colour row at the same place.
    for (int i = 0; i < kColourCount; ++i) {
      const std::string name = MaterialName(kind, static_cast<VisitorType>(i));
      materials_[name] = std::make_shared<Material>(name, kColours[i]);
    }
  }
}

MaterialManager::~MaterialManager() {
  LeaveSlot(&PlayContext::materialManager, *this);
}

void MaterialManager::Awake() {
  if (!TakeSlot(&PlayContext::materialManager, *this)) return;
}

void MaterialManager::OnDestroy() {
  LeaveSlot(&PlayContext::materialManager, *this);
}

std::shared_ptr<Material> MaterialManager::GetMaterial(std::string_view name) const {
  auto found = materials_.find(name);
  if (found == materials_.end()) {
    Log::Warning("未找到材质: " + std::string(name));
    return nullptr;
  }
  return found->second;
}

bool MaterialManager::SetMaterial(std::string_view name, std::shared_ptr<Material> material) {
  auto found = materials_.find(name);
  if (found == materials_.end() || !material) {
    Log::Warning("无法设置材质: " + std::string(name));
    return false;
  }
  // Only the table's pointer changes: whoever already holds the old material keeps it, and later
  // GetMaterial calls return the new one.
  found->second = std::move(material);
  return true;
}

}  // namespace curb
