#pragma once
// PLACEHOLDER: the ui helper replaces this file.
namespace curb {
class Input {
 public:
  void EndFrame() {}
};
}  // namespace curb
