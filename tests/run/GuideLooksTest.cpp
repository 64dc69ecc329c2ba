// The tutorial's words beside the hand: the line follows the steps, and a
// tap on a vehicle the hand does not point at nudges a ghost hand towards
// the right one while the wrong vehicle stays put.

#include <gtest/gtest.h>

#include "run/GuideLooks.h"
#include "platform/ui/Widgets.h"
#include "presentation/LocalizationManager.h"
#include "tests/scenes/GameSceneFixture.h"

namespace curb {
namespace {

class GuideLooks : public ::testing::Test, public scenetest::GameScene {
 protected:
  void SetUp() override {
    ExpectPlayable();
    tip = world.FindObjectOfType<GuideTip>();
    ASSERT_NE(tip, nullptr);
    ASSERT_NE(tip->text, nullptr);
    ASSERT_NE(GuideManager::instance, nullptr);
  }
  float TipAlpha() { return tip->gameObject().GetComponent<CanvasGroup>()->alpha(); }
  GuideTip* tip = nullptr;
};

TEST_F(GuideLooks, TheLineFollowsTheGuideAndAWrongTapNudgesTowardsTheRightVehicle) {
  Advance(0.2f);
  EXPECT_EQ(TipAlpha(), 0) << "no guide, no line";
  CarController* first = Place(CarType::Car, VisitorType::Blue, {-4, 0, 4});
  CarController* other = Place(CarType::Car, VisitorType::Blue, {5, 0, 14});
  GuideManager::instance->StartGuide({first, other});
  Advance(0.1f);
  EXPECT_EQ(TipAlpha(), 1);
  EXPECT_EQ(tip->text->text, Localize("Guide/Tap"));

  const Vector3 otherAt = other->transform().position();
  ASSERT_TRUE(world.ui().TapScreen(ScreenPoint(otherAt + Vector3(0, 0.5f, 0))));
  Advance(scenetest::kFrame * 2);
  EXPECT_TRUE(tip->nudging());
  EXPECT_LT(glm::distance(other->transform().position(), otherAt), 0.01f) << "the guide refuses the wrong vehicle";
  Advance(GuideTip::kNudgeSeconds);
  EXPECT_FALSE(tip->nudging());

  ASSERT_TRUE(world.ui().TapScreen(ScreenPoint(first->transform().position() + Vector3(0, 0.5f, 0))));
  Advance(0.3f);
  EXPECT_EQ(tip->text->text, Localize("Guide/Drive"));
}

}  // namespace
}  // namespace curb
