#pragma once
// Frames the main camera on what a level uses: its vehicles and garages, the
// bus stop and the queue, inside the part of the screen the HUD leaves free.
// Only the camera's position moves (its angle and field of view stay), at
// each level start; a small early level thus fills the screen instead of
// standing tiny in an empty lot. A new screen shape frames again what the
// level started with, so a resize shows what a fresh start at that size
// would, however many vehicles have left since. The far plane stays where it was in the
// world, so what waits out of reach (under a garage) stays out of reach.

#include <optional>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace curb {

class Camera;
class PlayContext;

class CameraFraming : public Component {
 public:
  // Canvas units (1080 wide) the HUD covers at the top and at the bottom.
  float hudTop = 230;
  float hudBottom = 390;
  // Ground margin around the lot's vehicles, in scene units (their length and a way out).
  float margin = 2.2f;
  float moveSeconds = 0.6f;  // real time, when a level follows another

  // The camera position that shows every point inside the screen's free
  // band [top, bottom] (fractions of the height from the top), moving from
  // `start` along the camera's own axes only; nullopt when nothing fits.
  static std::optional<Vector3> Frame(const Vector3& start, const Quaternion& rotation, float fieldOfView,
                                      float aspect, const std::vector<Vector3>& points, float top, float bottom);

  void Awake() override;
  void Start() override;
  void Update() override;
  // Frames what stands in the lot now, at once (with nothing there, the
  // whole lot), and keeps it as what a later resize frames.
  void Reframe(bool animate = false);

 private:
  std::vector<Vector3> PointsInUse() const;
  void FrameOn(const std::vector<Vector3>& points, bool animate);

  Camera* camera_ = nullptr;
  std::optional<Vector3> home_;  // the scene's camera position, where every frame starts from
  float homeFar_ = 0;            // its far clip: the far plane keeps its place in the world
  std::vector<Vector3> framed_;  // what the level started with
  int seenStarts_ = -1;
  Vector2 seenScreen_{0, 0};
  PlayContext* play_ = nullptr;
};

}  // namespace curb
