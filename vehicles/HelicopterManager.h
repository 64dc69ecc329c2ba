#pragma once
// The VIP airlift's task queue. For now the level reset, the busy flag the
// loss monitor reads and the queue a chosen vehicle joins; flying the tasks
// (ProcessHelicopterTasks, HelicopterTakeCar, the helicopter itself) comes
// with the airlift work, so a queued vehicle waits in the lot until then.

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
  // A vehicle chosen for the VIP slot joins the queue.
  void EnqueueHelicopterTask(CarController* car);
};

}  // namespace curb
