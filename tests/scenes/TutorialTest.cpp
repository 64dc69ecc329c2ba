// The first level of a new player in the real level scene, played by
// following the hand: every guided vehicle gets its hand, and no guided tap
// is refused for want of a slot, whatever the pace. A play started past the
// tutorial keeps no guide.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "economy/PlayerPrefsManager.h"
#include "tests/scenes/GameSceneFixture.h"

namespace curb {
namespace {

using scenetest::GameScene;

class TutorialTest : public ::testing::Test, public GameScene {
 protected:
  void SetUp() override {
    ExpectPlayable();
    guide = GuideManager::instance;
    ASSERT_NE(guide, nullptr);
    // The fixture empties the lot: the first level starts again, with its guide.
    game->Init();
    ASSERT_TRUE(guide->isGuideing);
  }

  // The guided vehicle whose hand shows, if any.
  CarController* Pointed() const {
    for (CarController* car : guide->cars)
      if (car->hand && car->hand->activeSelf()) return car;
    return nullptr;
  }

  // A vehicle of the lot that would reach the road now.
  CarController* ClearToGo() const {
    for (CarController* car : game->vehicleGroupManager->totalVehicles) {
      std::vector<CarController*> inTheWay;
      if (car->carState() == CarState::Idle && car->currentVehicleGroup && car->WayToTheRoad(&inTheWay) &&
          inTheWay.empty())
        return car;
    }
    return nullptr;
  }

  GuideManager* guide = nullptr;
};

TEST_F(TutorialTest, FollowingTheHandEveryGuidedVehicleHasItsHandAndNoTapIsRefused) {
  const struct {
    const char* pace;
    std::vector<float> delays;  // seconds from the hand showing to the tap, in turn
  } paces[] = {
      {"the bot's pace", {0.0f}},
      {"a human pace", {0.6f, 1.0f, 0.8f}},
  };
  for (const auto& pace : paces) {
    SCOPED_TRACE(pace.pace);
    PlayerPrefsManager::instance->SetGuideLevel1(false);
    game->Init();
    const size_t logStart = log.lines().size();
    const std::vector<CarController*> guided = guide->cars;
    ASSERT_EQ(guided.size(), 6u) << "the first level's six vehicles";
    std::set<CarController*> tapped;
    for (size_t turn = 0; turn < guided.size(); ++turn) {
      SCOPED_TRACE("tap " + std::to_string(turn + 1));
      ASSERT_TRUE(RunUntil([&] { return Pointed() != nullptr; }, 30)) << "a hand shows";
      CarController* car = Pointed();
      Advance(pace.delays[turn % pace.delays.size()]);
      ASSERT_EQ(Pointed(), car) << "the hand stays until its vehicle is tapped";
      car->OnPointerDown();
      EXPECT_EQ(car->carState(), CarState::Moving) << "the guided tap is taken";
      tapped.insert(car);
      world.RunFrames(2, scenetest::kFrame);
    }
    EXPECT_EQ(tapped, std::set<CarController*>(guided.begin(), guided.end())) << "each vehicle had its hand";
    EXPECT_FALSE(guide->isGuideing);
    for (size_t i = logStart; i < log.lines().size(); ++i)
      EXPECT_EQ(log.lines()[i].text.find("空余车位不足"), std::string::npos) << "refused: " << log.lines()[i].text;
  }
}

TEST_F(TutorialTest, AStartPastTheTutorialLeavesNoGuideRunningAcrossARestart) {
  game->StartAtLevel(5);
  for (const char* start : {"the start at level 5", "its restart"}) {
    SCOPED_TRACE(start);
    if (std::string(start) == "its restart") game->RestartInit();
    EXPECT_FALSE(guide->isGuideing);
    EXPECT_EQ(Pointed(), nullptr);
    world.RunFrames(2, scenetest::kFrame);
    ASSERT_TRUE(game->canClick());
    CarController* car = ClearToGo();
    ASSERT_NE(car, nullptr);
    car->OnPointerDown();
    EXPECT_EQ(car->carState(), CarState::Moving) << "the lot takes a tap";
  }
}

}  // namespace
}  // namespace curb
