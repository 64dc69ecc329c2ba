#pragma once
// An emoji bubble riding on a passenger. While active it keeps its heading
// fixed in the world whatever way the passenger turns, by cancelling the
// passenger's heading every second frame.

#include "platform/scene/Component.h"

namespace curb {

class Emoji : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Routine Turn();
  // Local heading = minus the parent's world heading; tilt and roll stay.
  void CancelParentHeading();
  RoutineHandle turn_;
};

}  // namespace curb
