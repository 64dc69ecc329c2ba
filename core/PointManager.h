#pragma once
// The anchor points of the level scene. Nothing in the game moves them; they
// are placed by the scene file.

#include <functional>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace curb {

class Transform;

class PointManager : public Component {
 public:
  Transform* visitorSpawnPoint = nullptr;
  // The queue, head first: a passenger at queue index i stands at element i.
  std::vector<Transform*> lineUpPositions;
  Transform* carPoint = nullptr;  // the boarding point
  Transform* destoryPoint = nullptr;
  Transform* helicopterSpawnPoint = nullptr;
  Transform* helicopterDestoryPoint = nullptr;
  Transform* vipStallPoint = nullptr;

  // Moves the object carrying the anchors to `point` in 1 s, then calls back.
  void MoveToPoint(Transform* point, std::function<void()> callBack);
  // The same move with a 1 s turn to `playerRotation` (Euler degrees); calls back when the turn ends.
  void MoveToPoint(Transform* point, const Vector3& playerRotation, std::function<void()> callBack);
};

}  // namespace curb
