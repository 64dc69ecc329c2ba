#pragma once
// PLACEHOLDER: the navigation helper replaces this file.
#include <memory>
namespace curb {
class Navigation {
 public:
  virtual ~Navigation() = default;
  static std::unique_ptr<Navigation> Create();
  virtual void Update(float deltaTime) = 0;
};
}  // namespace curb
