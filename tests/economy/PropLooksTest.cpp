// Props that show what they did: a colour shuffle flips each vehicle that
// changed and a queue shuffle pops each passenger, and a toast counts them;
// a use panel greys its "use" button while none of its prop is held.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "economy/PlayerPrefsManager.h"
#include "economy/PropManager.h"
#include "economy/ShuffleLooks.h"
#include "platform/render/Renderers.h"
#include "platform/scenes/SceneReferences.h"
#include "platform/ui/Widgets.h"
#include "presentation/LocalizationManager.h"
#include "presentation/PopupTextManager.h"
#include "tests/scenes/GameSceneFixture.h"

namespace curb {
namespace {

using scenetest::GameScene;

// Answers null when the path finds no object, so the caller checks the result before using it.
Image* ImageAt(World& world, const std::string& path) {
  GameObject* found = SceneContext(world, nullptr).FindObject(path);
  return found ? found->GetComponent<Image>() : nullptr;
}

class PropLooks : public ::testing::Test, public GameScene {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests use these pointers without
  // checking them again.
  void SetUp() override {
    ExpectPlayable();
    props = world.FindObjectOfType<PropManager>();
    profile = PlayerPrefsManager::instance;
    ASSERT_NE(props, nullptr);
    ASSERT_NE(profile, nullptr);
    ASSERT_NE(PopupTextManager::instance, nullptr);
  }
  PropManager* props = nullptr;
  PlayerPrefsManager* profile = nullptr;
};

TEST_F(PropLooks, AColourShuffleFlipsTheVehiclesItChangedAndSaysHowMany) {
  // A level as level setup builds it: the shuffle re-deals its fleet's colours.
  game->StartAtLevel(6);
  Advance(0.5f);
  std::vector<CarController*> cars;
  for (CarController* car : game->vehicleGroupManager->totalVehicles)
    if (car && car->gameObject().activeInHierarchy() && car->carState() == CarState::Idle) cars.push_back(car);
  ASSERT_GT(cars.size(), 4u);
  std::vector<VisitorType> before;
  for (CarController* car : cars) before.push_back(car->visitorType);
  // A still lot costs nothing a frame: no flip is running, none is updated.
  auto updated = [&] {
    int count = 0;
    for (CarController* car : cars)
      if (const VehicleFlip* flip = car->gameObject().GetComponent<VehicleFlip>()) count += flip->enabled();
    return count;
  };
  EXPECT_EQ(updated(), 0);
  const size_t from = PopupTextManager::instance->shownMessages().size();
  profile->SetVehicleRefreshNum(1);
  props->VehicleRefreshByUse();
  Advance(0.1f);
  int changed = 0, flipping = 0;
  for (size_t i = 0; i < cars.size(); ++i) {
    const bool shows = !(cars[i]->unKnowCarTag && cars[i]->unKnowCarTag->activeSelf()) &&
                       cars[i]->transform().position().y > -1;
    changed += shows && cars[i]->visitorType != before[i];
    flipping += cars[i]->carRender->transform().localScale().x < 0.99f;
  }
  ASSERT_GT(changed, 0) << "the shuffle changed nothing with this seed";
  EXPECT_EQ(flipping, changed) << "each changed vehicle flips, no other";
  EXPECT_EQ(updated(), changed);
  // Three passes of half a second; then every flip is over and one toast counts the vehicles in a new colour.
  Advance(1.8f);
  EXPECT_EQ(updated(), 0) << "every flip is over";
  int changedInTheEnd = 0;
  for (size_t i = 0; i < cars.size(); ++i) {
    EXPECT_FLOAT_EQ(cars[i]->carRender->transform().localScale().x, 1.0f);
    changedInTheEnd += VehicleFlip::ShowsColour(*cars[i]) && cars[i]->visitorType != before[i];
  }
  const auto& shown = PopupTextManager::instance->shownMessages();
  const auto toasts = std::count_if(shown.begin() + static_cast<long>(from), shown.end(), [](const std::string& m) {
    return m.find(LocalizeFormat("Shuffle/Vehicles", {""})) != std::string::npos;
  });
  EXPECT_EQ(toasts, 1);
  EXPECT_NE(std::find(shown.begin() + static_cast<long>(from), shown.end(),
                      LocalizeFormat("Shuffle/Vehicles", {std::to_string(changedInTheEnd)})),
            shown.end());
}

TEST_F(PropLooks, AQueueShufflePopsThePassengersItChangedAndSaysHowMany) {
  // Seats for green: the shuffle re-colours the queue towards them.
  ParkAt(Free1, VisitorType::Green, CarType::Bus);
  std::vector<VisitorController*> line;
  // All six start red, so any other colour later on marks a passenger the shuffle changed.
  for (int i = 0; i < 6; ++i) line.push_back(Queue(VisitorType::Red));
  Advance(1.0f);
  const size_t from = PopupTextManager::instance->shownMessages().size();
  profile->SetVisitorRefreshNum(1);
  props->VisitorSpawnByUse();
  Advance(0.1f);
  int changed = 0, popping = 0;
  for (VisitorController* passenger : line) {
    // Passengers already assigned to a car are left out of both counts.
    if (passenger->currentCar) continue;
    changed += passenger->visitorType != VisitorType::Red;
    popping += passenger->visitorRender->transform().localScale().x > 1.55f;
  }
  ASSERT_GT(changed, 0);
  EXPECT_EQ(popping, changed);
  Advance(0.5f);
  const auto& shown = PopupTextManager::instance->shownMessages();
  EXPECT_EQ(std::count_if(shown.begin() + static_cast<long>(from), shown.end(),
                          [](const std::string& m) { return m.find(LocalizeFormat("Shuffle/Passengers", {""})) != std::string::npos; }),
            1);
}

// Only a passenger waiting in the queue pops at a new colour: one taken out
// of the queue stops, however recently it was in it.
TEST_F(PropLooks, APassengerPopsAtANewColourOnlyWhileItIsQueued) {
  VisitorController* stays = Queue(VisitorType::Red);
  VisitorController* leaves = Queue(VisitorType::Red);
  Advance(1.0f);
  GameManager::instance->RemoveVisitor(leaves);
  Advance(0.1f);
  stays->visitorType = VisitorType::Blue;
  leaves->visitorType = VisitorType::Blue;
  Advance(0.1f);
  EXPECT_GT(stays->visitorRender->transform().localScale().x, 1.55f) << "queued: pops";
  EXPECT_LE(leaves->visitorRender->transform().localScale().x, 1.5f) << "out of the queue: no pop";
}

TEST_F(PropLooks, AUsePanelGreysItsUseButtonWhileNoneIsHeld) {
  Image* face = ImageAt(world, "Panels/VisitorRefreshUsePanel/UseButton");
  ASSERT_NE(face, nullptr);
  profile->SetVisitorRefreshNum(0);
  // The panel stays open while the count goes from 0 to 2, so the button has to follow the held
  // number and not just the moment of opening.
  tips->OpenOrCloseUseVisitorRefreshProp(true);
  Advance(0.6f);
  // The red channel alone serves as the measure: below 0.6 counts as greyed, and 1 is the full
  // colour.
  EXPECT_LT(face->color().r, 0.6f);
  profile->SetVisitorRefreshNum(2);
  Advance(scenetest::kFrame * 2);
  EXPECT_FLOAT_EQ(face->color().r, 1.0f);
}

}  // namespace
}  // namespace curb
