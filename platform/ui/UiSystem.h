#pragma once
// PLACEHOLDER: the ui helper replaces this file.
namespace curb {
class World;
class Input;
class UiSystem {
 public:
  explicit UiSystem(World& world) : world_(world) {}
  void ProcessInput(Input&) {}
 private:
  World& world_;
};
}  // namespace curb
