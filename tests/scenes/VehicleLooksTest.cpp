// What a player reads off a vehicle in a full lot at phone size: the way it
// faces, disguised or not, and, after a bounce, which vehicle was in the way.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Renderers.h"
#include "run/ArrowLooks.h"
#include "tests/scenes/GameSceneFixture.h"

namespace curb {
namespace {

using scenetest::GameScene;
using scenetest::kFrame;

class VehicleLooks : public ::testing::Test, public GameScene {
 protected:
  void SetUp() override {
    ExpectPlayable();
    world.ui().SetScreenSize({540, 960});
  }

  std::vector<CarController*> LotVehicles() {
    std::vector<CarController*> cars;
    for (CarController* car : world.FindObjectsOfType<CarController>())
      if (car->gameObject().activeInHierarchy() && car->carPlace() == CarPlace::InLot) cars.push_back(car);
    return cars;
  }
};

// The densest shipped layouts, framed whole at phone size.
TEST_F(VehicleLooks, EveryArrowIsAtLeast24PixelsInADenseLotAtPhoneSizeDisguisedOrNot) {
  const Camera* camera = Camera::Main(world);
  ASSERT_NE(camera, nullptr);
  world.onDraw = [] {};  // the arrows are fitted for a world that is drawn
  game->StartAtLevel(30);  // no vehicle thinned out
  for (const char* level : {"Hard_Special_19", "Hard_Common_15", "Hard_Special_5"}) {
    SCOPED_TRACE(level);
    game->TestLoadTargetLevel(level);
    Advance(1.0f);  // the framing and the arrows settle
    std::vector<CarController*> cars = LotVehicles();
    ASSERT_GT(cars.size(), 20u);
    for (size_t i = 0; i < cars.size(); i += 3) cars[i]->SetUnKnowCar(true);
    Advance(0.1f);
    for (const CarController* car : cars) {
      SCOPED_TRACE(car->gameObject().name + " at " + std::to_string(car->transform().position().x) + ", " +
                   std::to_string(car->transform().position().z) + (car->isUnKnowCar ? ", disguised" : ""));
      ASSERT_NE(car->arrow, nullptr);
      EXPECT_TRUE(car->arrow->activeInHierarchy());
      EXPECT_GE(ArrowLooks::DrawnSize(*camera, *car->arrow, {540, 960}), 24.0f);
    }
  }
}

// A headless run leaves the arrows as built; once the world is drawn they
// are fitted on the next frame, not at the next periodic refit.
TEST_F(VehicleLooks, ArrowsAreFittedOnTheFirstDrawnFrame) {
  const Camera* camera = Camera::Main(world);
  ASSERT_NE(camera, nullptr);
  game->StartAtLevel(30);
  game->TestLoadTargetLevel("Hard_Common_15");
  Advance(1.0f);
  std::vector<CarController*> cars = LotVehicles();
  ASSERT_GT(cars.size(), 20u);
  const float smallest = [&] {
    float least = 1e9f;
    for (const CarController* car : cars) least = std::min(least, ArrowLooks::DrawnSize(*camera, *car->arrow, {540, 960}));
    return least;
  }();
  EXPECT_LT(smallest, 24.0f) << "not drawn: not fitted";
  world.onDraw = [] {};
  world.RunFrames(1, kFrame);
  for (const CarController* car : cars) EXPECT_GE(ArrowLooks::DrawnSize(*camera, *car->arrow, {540, 960}), 24.0f);
}

// The bounce's blocker can stand far up the lot: it lights up twice, then
// looks as before; a vehicle beside the drive's path stays as it was.
TEST_F(VehicleLooks, ABounceLightsUpTheVehicleThatBlockedItAndOnlyThatOne) {
  CarController* tapped = Place(CarType::Car, VisitorType::Red, {4, 0, 3}, 0);
  CarController* blocker = Place(CarType::Van, VisitorType::Green, {4, 0, 20}, 0, 1);
  CarController* beside = Place(CarType::Van, VisitorType::Green, {7, 0, 12}, 0, 1);
  const std::shared_ptr<Material> blockerLook = blocker->carRender->sharedMaterial();
  const std::shared_ptr<Material> besideLook = beside->carRender->sharedMaterial();
  const Color plain = blockerLook->color;
  tapped->OnPointerDown();
  float brightest = 0;
  bool besideChanged = false;
  for (int frame = 0; frame < 180; ++frame) {
    world.RunFrames(1, kFrame);
    const Color now = blocker->carRender->material()->color;
    brightest = std::max(brightest, (now.r + now.g + now.b) - (plain.r + plain.g + plain.b));
    besideChanged = besideChanged || beside->carRender->sharedMaterial() != besideLook;
  }
  EXPECT_EQ(tapped->carState(), CarState::Idle) << "it bounced";
  EXPECT_GT(brightest, 0.5f) << "the blocker lit up";
  EXPECT_FALSE(besideChanged);
  EXPECT_EQ(blocker->carRender->sharedMaterial(), blockerLook) << "and looks as before";
}

}  // namespace
}  // namespace curb
