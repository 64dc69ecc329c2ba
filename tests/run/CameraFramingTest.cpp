// The camera frames what a level uses: a small cluster of vehicles comes
// closer than a full lot, the angle and the field of view never change, and
// the vehicles, the stop and the queue stay inside the band the HUD leaves.

#include <gtest/gtest.h>

#include <vector>

#include "run/CameraFraming.h"
#include "tests/scenes/GameSceneFixture.h"

namespace curb {
namespace {

using scenetest::GameScene;

class CameraFramingScene : public ::testing::Test, public GameScene {
 protected:
  void SetUp() override {
    ExpectPlayable();
    camera = Camera::Main(world);
    ASSERT_NE(camera, nullptr);
    Advance(1.0f);  // the first framing settles
  }

  // A new level start with these vehicles standing in the lot.
  void Stand(const std::vector<Vector3>& positions) {
    ClearLevel();
    for (const Vector3& at : positions) Place(CarType::Bus, VisitorType::Blue, at);
    ++game->levelStarts;
    Advance(1.0f);  // the camera's move takes 0.6 s
  }

  // Every point a player must see, projected: inside the band, with a little slack.
  void ExpectInBand(const std::vector<Vector3>& points) {
    const Vector2 screen = world.ui().screenSize();
    const float canvasHeight = 1080.0f * screen.y / screen.x;
    for (const Vector3& p : points) {
      const Vector3 at = camera->WorldToScreenPoint(p, screen);
      SCOPED_TRACE(testing::Message() << "point " << p.x << ", " << p.y << ", " << p.z);
      EXPECT_GT(at.z, 0);
      EXPECT_GE(at.x, -1);
      EXPECT_LE(at.x, screen.x + 1);
      EXPECT_GE(at.y / screen.y, 230 / canvasHeight - 0.005f) << "under the top bar";
      EXPECT_LE(at.y / screen.y, 1 - 390 / canvasHeight + 0.005f) << "under the prop bar";
    }
  }

  std::vector<Vector3> StopAndQueue() {
    std::vector<Vector3> points;
    for (const SpotParking* slot : slots->spotParkings) points.push_back(slot->transform().position());
    for (const Transform* point : points_->lineUpPositions) points.push_back(point->position());
    return points;
  }

  Camera* camera = nullptr;
  PointManager*& points_ = points;
};

TEST_F(CameraFramingScene, ASmallLotComesCloserThanAFullOneAndEverythingStaysInView) {
  const Quaternion rotation = camera->transform().rotation();
  const float fieldOfView = camera->fieldOfView;

  const std::vector<Vector3> small = {{-2, 0, 10}, {2, 0, 10}, {0, 0, 14}};
  Stand(small);
  const Vector3 closeUp = camera->transform().position();
  std::vector<Vector3> seen = StopAndQueue();
  seen.insert(seen.end(), small.begin(), small.end());
  ExpectInBand(seen);

  const std::vector<Vector3> full = {{-11, 0, 2}, {11, 0, 2}, {-11, 0, 22}, {11, 0, 22}};
  Stand(full);
  const Vector3 wide = camera->transform().position();
  seen = StopAndQueue();
  seen.insert(seen.end(), full.begin(), full.end());
  ExpectInBand(seen);

  const Vector3 forward = rotation * Vector3(0, 0, 1);
  EXPECT_GT(glm::dot(closeUp - wide, forward), 5) << "the small lot is seen from closer";
  EXPECT_FLOAT_EQ(camera->fieldOfView, fieldOfView);
  EXPECT_LT(Angle(camera->transform().rotation(), rotation), 0.01f);
}

// Vehicles leave during a level; a resize then must not frame only what is
// left (the left road cut in a narrow window, a shifted view back at the
// first size) but what a level started at that size shows.
TEST_F(CameraFramingScene, AfterAnyResizeTheViewIsAFreshStartsAtThatSize) {
  const std::vector<Vector3> lot = {{-11, 0, 2}, {-9, 0, 8}, {-11, 0, 16}, {4, 0, 10}, {9, 0, 20}};
  const std::vector<Vector2> shapes = {{540, 960}, {300, 1000}, {1080, 2400}, {960, 540}, {540, 960}};
  std::vector<CarController*> cars;
  auto start = [&](Vector2 shape) {
    world.ui().SetScreenSize(shape);
    ClearLevel();
    cars.clear();
    for (const Vector3& at : lot) cars.push_back(Place(CarType::Bus, VisitorType::Blue, at));
    ++game->levelStarts;
    Advance(1.0f);
  };
  std::vector<Vector3> fresh;
  for (const Vector2& shape : shapes) {
    start(shape);
    fresh.push_back(camera->transform().position());
  }

  start(shapes[0]);
  for (int left = 0; left < 3; ++left) cars[left]->Init();  // the left side has driven off
  for (size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "resized to " << shapes[i].x << " x " << shapes[i].y);
    world.ui().SetScreenSize(shapes[i]);
    Advance(0.1f);
    EXPECT_LT(glm::distance(camera->transform().position(), fresh[i]), 0.01f);
  }
}

TEST(CameraFraming, NothingToFrameOrNoRoomKeepsTheCamera) {
  const Quaternion down = Euler(66, 0, 0);
  EXPECT_FALSE(CameraFraming::Frame({0, 100, -50}, down, 27, 0.5625f, {}, 0.1f, 0.8f));
  EXPECT_FALSE(CameraFraming::Frame({0, 100, -50}, down, 27, 0.5625f, {{0, 0, 0}}, 0.8f, 0.1f));
  EXPECT_FALSE(CameraFraming::Frame({0, 100, -50}, down, 0, 0.5625f, {{0, 0, 0}}, 0.1f, 0.8f));
}

}  // namespace
}  // namespace curb
