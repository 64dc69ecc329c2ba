#pragma once
// The VIP airlift's task queue. For now the level reset and the busy flag the
// loss monitor reads; queuing and flying tasks (EnqueueHelicopterTask,
// ProcessHelicopterTasks, HelicopterTakeCar, the helicopter itself) come
// with the airlift work.

#include <deque>
#include <vector>

#include "platform/scene/Component.h"

namespace curb {

class CarController;
class GameObject;
class PointManager;
struct Template;

class HelicopterManager : public Component {
 public:
  PointManager* pointManager = nullptr;
  const Template* helicopter = nullptr;
  std::deque<CarController*> carQueue;
  std::vector<GameObject*> helicopterObjs;
  // The task routine is running; the level is never judged stuck meanwhile.
  bool isProcessing = false;

  void Awake() override;
  // Level start: stops the task routine and forgets every task.
  void Init();
};

}  // namespace curb
