#pragma once
// PLACEHOLDER: the physics helper replaces this file.
#include <memory>
namespace curb {
class Physics {
 public:
  virtual ~Physics() = default;
  static std::unique_ptr<Physics> Create();
  virtual void SyncTransforms() = 0;
};
}  // namespace curb
