#pragma once
// A conveyor belt: the garage's counter panel over a list of vehicles. No
// level fills or moves one yet; it only resets and counts.

#include <vector>

#include "platform/scene/Component.h"

namespace curb {

class CarController;
class GameObject;
class TextLabel;
class Transform;

class ConveyorBelt : public Component {
 public:
  std::vector<CarController*> cars;
  GameObject* surplusVehiclePanel = nullptr;
  TextLabel* surplusVehicleText = nullptr;
  Transform* startPoint = nullptr;
  Transform* endPoint = nullptr;

  // Empties the belt and gives it back to the pool.
  void Init();
  // Counter panel and counter.
  void Initialize();
  void UpdateSurplusVehicleText();
};

}  // namespace curb
