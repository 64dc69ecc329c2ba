// What a player reads off a vehicle in a full lot at phone size: the way it
// faces, disguised or not, and, after a bounce, which vehicle was in the way.

#include <gtest/gtest.h>

#include <vector>

#include "platform/render/Camera.h"
#include "run/ArrowLooks.h"
#include "tests/scenes/GameSceneFixture.h"

namespace curb {
namespace {

using scenetest::GameScene;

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

}  // namespace
}  // namespace curb
