#pragma once
// A material: a shader's inputs by name. Renderers share materials through
// shared_ptr; Clone gives an object its own copy to change alone (a vehicle
// opening its body through "_DiscardFactor" must not open every vehicle).

#include <map>
#include <memory>
#include <string>

#include "platform/math/Math.h"

namespace curb {

class Material {
 public:
  Material() = default;
  explicit Material(std::string materialName, Color materialColor = {})
      : name(std::move(materialName)), color(materialColor) {}

  std::string name;
  Color color;
  std::string texture;  // picture name in the resource store; empty for none
  std::string shader;   // empty for the standard lit shader

  void SetFloat(const std::string& parameter, float value) { floats_[parameter] = value; }
  float GetFloat(const std::string& parameter, float fallback = 0) const;
  bool HasFloat(const std::string& parameter) const { return floats_.count(parameter) != 0; }
  const std::map<std::string, float>& floats() const { return floats_; }

  // An independent copy: same name, colour, texture and parameters.
  std::shared_ptr<Material> Clone() const;

 private:
  std::map<std::string, float> floats_;
};

}  // namespace curb
