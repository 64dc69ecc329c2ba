#pragma once
// The reward cards after a win and their deferred effects. For now only the
// hooks a vehicle writes when it reaches its slot; the cards, the reward
// queue and the effects that read these hooks come with the reward work.
// The first live one is `instance`; a later copy removes its own object.

#include "platform/scene/Component.h"

namespace curb {

class CarController;

class ChooseRewardManager : public Component {
 public:
  static ChooseRewardManager* instance;

  // An effect is waiting for the next vehicle to reach a slot.
  bool isExecuteVisitorRefreshRewarding = false;
  // Set with currentArriveCar by that vehicle; the effect clears both.
  bool isNewCarArrive = false;
  CarController* currentArriveCar = nullptr;
  // Vehicles the next level setup removes (a reward card); setup clears it.
  int reduceNumberOfVehicles = 0;

  ~ChooseRewardManager() override;
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace curb
