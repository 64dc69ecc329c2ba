#pragma once
// The first-level hand guide: which vehicle the hand points at and whether
// the guide is running, read by the vehicle tap. Starting the guide over a
// list of vehicles, showing and hiding the hand and the finishing flag in
// the profile come with the tutorial work. The first live one is
// `instance`; a later copy removes its own object.

#include "platform/scene/Component.h"

namespace curb {

class CarController;

class GuideManager : public Component {
 public:
  static GuideManager* instance;

  // While set, only `currentCar` accepts taps.
  bool isGuideing = false;
  CarController* currentCar = nullptr;

  ~GuideManager() override;
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace curb
