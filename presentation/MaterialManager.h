#pragma once
// The body materials of the level scene, one per body kind and colour: "Man",
// "Bus", "Van" and "Car" followed by the colour's name ("VanDarkBlue").
// Every one of the 36 starts as a plain colour so a scene without art still
// tells the colours apart; textured materials set in the scene come with
// the looks work. The first live one is `instance`; a later copy removes
// its own object.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/PlayContext.h"
#include "core/Types.h"
#include "platform/scene/Component.h"

namespace curb {

class Material;

class MaterialManager : public Component {
 public:
  static constexpr InstanceOf<&PlayContext::materialManager> instance{};

  // Body kind + colour name, e.g. MaterialName("Car", VisitorType::Black) is "CarBlack".
  static std::string MaterialName(std::string_view bodyKind, VisitorType colour);

  // Null (with a warning) for a name outside the 36.
  std::shared_ptr<Material> GetMaterial(std::string_view name) const;
  // Replaces a material set up at creation; refused for an unknown name.
  bool SetMaterial(std::string_view name, std::shared_ptr<Material> material);

  MaterialManager();
  ~MaterialManager() override;
  void Awake() override;
  void OnDestroy() override;

 private:
  std::map<std::string, std::shared_ptr<Material>, std::less<>> materials_;
};

}  // namespace curb
