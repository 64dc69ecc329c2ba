#pragma once
// The hand guide as the level setup sees it (GuideManager): it starts with
// the tutorial layout's vehicles. Reached through the play context.

#include <vector>

namespace curb {

class CarController;

class TutorialStart {
 public:
  // Points at `vehicles` one after another, each until it has been tapped.
  virtual void StartGuide(std::vector<CarController*> vehicles) = 0;

 protected:
  ~TutorialStart() = default;
};

}  // namespace curb
