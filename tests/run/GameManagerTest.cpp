/*
 * Plays short levels in simulated time and checks how the game loop boards passengers, decides a
 * win or a loss, pauses, and grants a last chance when nothing can move. A test fills slots with
 * Park and the queue with Queue, lets frames run through Advance or RunUntil, then reads the game,
 * the panels and the log. RunUntil stops on the first frame where its condition holds and returns
 * false if the given seconds run out, so its limit is part of the expectation. Parking green
 * vehicles in front of a red passenger is the usual way to get a level stuck.
 */
#include <gtest/gtest.h>

#include "tests/run/LevelFixture.h"

namespace curb {
namespace {

using playtest::LevelFixture;
using playtest::kFrame;

class GameManagerTest : public ::testing::Test, public LevelFixture {};

constexpr VisitorType Red = VisitorType::Red;
constexpr VisitorType Blue = VisitorType::Blue;
constexpr VisitorType Green = VisitorType::Green;

TEST_F(GameManagerTest, TheHeadBoardsEveryTenthOfASecondAndOnlyTheHead) {
  CarController* red = Park(Free1, Red);
  Queue(Red);
  Queue(Red);
  VisitorController* blue = Queue(Blue);
  VisitorController* redBehindBlue = Queue(Red);

  ASSERT_TRUE(RunUntil([&] { return red->visitors.size() == 1; }, 0.2f));
  // The gap is measured in whole frames because a boarding can only happen on one; a step of 0.1 s
  // may land on the sixth or the seventh.
  const int64_t first = world.time().frameCount();
  ASSERT_TRUE(RunUntil([&] { return red->visitors.size() == 2; }, 0.2f));
  const int64_t gap = world.time().frameCount() - first;
  EXPECT_GE(gap, 6);
  EXPECT_LE(gap, 7);
  EXPECT_EQ(game->pickedUpVisitors(), 2);

  // Blue heads the queue and has no vehicle: the red passenger behind it waits.
  Advance(1.0f);
  EXPECT_EQ(red->visitors.size(), 2u);
  ASSERT_EQ(game->currentVisitors.size(), 2u);
  EXPECT_EQ(game->currentVisitors[0], blue);
  EXPECT_EQ(game->currentVisitors[1], redBehindBlue);
  EXPECT_EQ(static_cast<VisitorController*>(red->visitors[0])->currentCar, red);
  // Two passengers are on board, so the last seat taken is index 1.
  EXPECT_TRUE(Approximately(red->GetLastSeatPoint(), red->seats[1]->position()));
}

TEST_F(GameManagerTest, ABoardingFillsAPartlyLoadedVehicleFirstThenTheSmallestKind) {
  struct Case {
    const char* name;
    std::vector<std::pair<CarType, int>> emptyAndLoaded;  // kind, passengers already on board
    CarType boards;
  };
  // A vehicle that already carries someone wins whatever its size: the bus with 2 of 6 seats taken
  // beats the empty car. Among empty vehicles the smaller kind is chosen, which keeps the bus free
  // for later.
  const std::vector<Case> cases = {
      {"empty bus and empty car", {{CarType::Bus, 0}, {CarType::Car, 0}}, CarType::Car},
      {"empty bus and empty van", {{CarType::Bus, 0}, {CarType::Van, 0}}, CarType::Van},
      {"empty car and partly loaded van", {{CarType::Car, 0}, {CarType::Van, 1}}, CarType::Van},
      {"partly loaded bus before empty car", {{CarType::Car, 0}, {CarType::Bus, 2}}, CarType::Bus},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    slots->Init();
    int slot = Free1;
    for (auto [kind, loaded] : c.emptyAndLoaded) {
      // The same six seats for every kind, so that capacity cannot decide the choice.
      CarController* car = Park(static_cast<Slot>(slot++), Red, kind, 6);
      // Null entries are enough to make a vehicle count as partly loaded, since the number on
      // board matters here and not who they are.
      for (int i = 0; i < loaded; ++i) car->visitors.push_back(nullptr);
    }
    // This head never joins the queue; a colour is all the search is given to go by.
    VisitorController head;
    head.visitorType = Red;
    CarController* chosen = slots->FindAvailableCar(head);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->carType, c.boards);
    // The null entries must not outlive the case, or later code would meet them where it expects
    // passengers.
    for (SpotParking* spot : slots->spotParkings)
      if (spot->currentCar) spot->currentCar->visitors.clear();
  }
}

TEST_F(GameManagerTest, AVehicleStillDrivingToItsSlotIsNotBoardedButKeepsTheLevelAlive) {
  // The vehicle has the head's colour and holds its slot but has not arrived. canRiding therefore
  // stays true although nobody can get in yet.
  CarController* driving = Park(Free1, Red, CarType::Car, 4, CarState::Moving);
  for (Slot slot : {Free2, Free3, Free4}) Park(slot, Green);
  Queue(Red);
  Advance(3.2f);
  EXPECT_TRUE(driving->visitors.empty());
  EXPECT_TRUE(game->canRiding());
  EXPECT_FALSE(game->isWaittingUsePropRevive());
}

// The window counts 20 boarding steps of 0.1 s from the step that found the
// vehicle, that step included: it lapses 1.9 s after the boarding it began with.
TEST_F(GameManagerTest, ABoardingKeepsTheLevelAliveForTwoSecondsToTheFrame) {
  // Two seats for one red passenger: the vehicle does not fill up, so it stays in its slot and the
  // level can become stuck later.
  CarController* red = Park(Free1, Red, CarType::Car, 2);
  for (Slot slot : {Free2, Free3, Free4}) Park(slot, Green);
  Queue(Red);
  Queue(Blue);  // nothing of its colour: only the window keeps the level alive

  ASSERT_TRUE(RunUntil([&] { return red->visitors.size() == 1; }, 0.2f));
  ASSERT_TRUE(game->canRiding());
  const double boardedAt = world.time().time();
  ASSERT_TRUE(RunUntil([&] { return !game->canRiding(); }, 3));
  // Half a frame of tolerance means the window has to close on the expected frame, not merely near
  // it.
  EXPECT_NEAR(world.time().time() - boardedAt, 2.0 - 0.1, kFrame / 2);
}

// A vehicle still driving to its slot may free the lot when it gets there,
// whatever its colour: the level is not stuck until it has arrived.
TEST_F(GameManagerTest, NoLastChanceWhileAVehicleStillDrivesIntoASlot) {
  CarController* driving = Park(Free1, Green, CarType::Car, 4, CarState::Moving);
  for (Slot slot : {Free2, Free3, Free4}) Park(slot, Green);
  Queue(Red);

  // Watched every frame: a last chance raised and dropped within a frame still flashes its panel.
  bool raised = false;
  // The condition returns false on purpose, so RunUntil goes through the whole span and the lambda
  // serves as a probe on each frame. The span covers two monitor periods and a little more.
  RunUntil([&] {
    raised |= game->isWaittingUsePropRevive();
    return false;
  }, 2 * BusStopStotManager::kMonitorSeconds + 0.2f);
  EXPECT_FALSE(raised);
  EXPECT_FALSE(game->canRiding()) << "nothing of the head's colour: only the drive keeps the level alive";

  // Marks the vehicle as standing and ready to board. From here nothing is on its way, and the
  // next monitor check, at most one period later, has to notice.
  driving->SetCarState(CarState::PickVisitor);
  EXPECT_TRUE(RunUntil([&] { return game->isWaittingUsePropRevive(); }, BusStopStotManager::kMonitorSeconds + kFrame))
      << "stuck once it stands";
}

TEST_F(GameManagerTest, EmptyingTheQueueWinsAndTheWinPanelFollowsTwoRealSecondsLaterEvenWhenPaused) {
  // The queue is empty from the start, so winning must depend on passengers having boarded and not
  // on emptiness alone.
  Advance(1.0f);
  EXPECT_FALSE(game->gameOver()) << "a queue nobody has joined yet wins nothing";

  Park(Free1, Red);
  Queue(Red);
  Queue(Red);
  ASSERT_TRUE(RunUntil([&] { return game->gameOver(); }, 0.5f));
  EXPECT_TRUE(game->currentVisitors.empty());
  EXPECT_TRUE(log.Contains("游戏胜利！"));
  EXPECT_FALSE(game->canClick());

  // The hold stops game time right after the win. The panel stays closed at 1.9 s and is open at
  // 2.05 s, which shows that its delay runs on real time.
  game->Hold(RunHold::Panel, game);
  Advance(1.9f);
  EXPECT_FALSE(end->winPanel->activeSelf());
  EXPECT_FALSE(log.Contains("上报状态(未发出): 3"));

  Advance(0.15f);
  EXPECT_TRUE(end->winPanel->activeSelf());
  EXPECT_TRUE(end->isWinPanelOpened);
  // The status is reported when the panel opens, not when the win is decided, and a single time.
  EXPECT_EQ(log.Count("上报状态(未发出): 3"), 1);
  ASSERT_FALSE(audio->playedClips().empty());
  EXPECT_EQ(audio->playedClips().back(), audio->winGameClip);
}

TEST_F(GameManagerTest, ALossOpensTheLossPanelAtOnce) {
  game->GameOver(false);
  EXPECT_TRUE(log.Contains("游戏失败！"));
  EXPECT_TRUE(end->losePanel->activeSelf());
  EXPECT_EQ(log.Count("上报状态(未发出): 3"), 1);
  // Unlike a win, which waits for its panel, a loss stops game time and reports within the same
  // call.
  EXPECT_FLOAT_EQ(world.time().timeScale, 0.0f);
  EXPECT_EQ(audio->playedClips().back(), audio->loseGameClip);
}

TEST_F(GameManagerTest, PausingFreezesTheBoardingLoop) {
  CarController* red = Park(Free1, Red);
  Queue(Red);
  game->Hold(RunHold::Panel, game);
  EXPECT_FALSE(game->canClick());
  EXPECT_FALSE(hud->vehicleRefreshPanel.propButton->interactable);
  Advance(1.0f);
  EXPECT_TRUE(red->visitors.empty());

  game->Release(RunHold::Panel, game);
  EXPECT_TRUE(game->canClick());
  EXPECT_TRUE(hud->vehicleRefreshPanel.propButton->interactable);
  // The limit is a little over one boarding step of 0.1 s: after the release the loop carries on
  // without a longer wait.
  EXPECT_TRUE(RunUntil([&] { return red->visitors.size() == 1; }, 0.15f));
}

TEST_F(GameManagerTest, LevelCaptions) {
  // The station number is the level less one, and level 1 has no station. The city names repeat:
  // level 72 is station 71 and shows the city of station 1 again.
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "准备阶段"}, {2, "第1站 - 厦门"}, {3, "第2站 - 福州"}, {71, "第70站 - 龙岩"}, {72, "第71站 - 厦门"}};
  for (const auto& [level, caption] : cases) {
    game->SetCurrentLevel(level);
    EXPECT_EQ(hud->gameCurrentLevelText->text, caption) << "level " << level;
  }
}

TEST_F(GameManagerTest, TheQueueKeepsEachPassengerOnceAndWarnsWhenItOutgrowsItsPositions) {
  game->SetSeatBudget(4);
  VisitorController* first = Queue(Blue);
  VisitorController* second = Queue(Red);
  // The second in the queue gets position index 1, as positions are counted from zero.
  EXPECT_TRUE(Approximately(second->targetPosition, points->lineUpPositions[1]->position()));

  // Adding a passenger who is already queued changes neither the length nor the order.
  game->AddVisitor(first);
  EXPECT_EQ(game->currentVisitors.size(), 2u);
  EXPECT_TRUE(game->IsFirst(first));

  Queue(Red);
  EXPECT_FALSE(log.Contains("排队点位不足"));
  // Three passengers fit the fixture's positions 0 to 2. The fourth would need index 3, so it
  // joins the queue with a warning and without a place to walk to.
  VisitorController* fourth = Queue(Red);
  EXPECT_TRUE(log.Contains("排队点位不足，新增的游客无法排队！", LogLevel::Warning));
  EXPECT_TRUE(Approximately(fourth->targetPosition, Vector3(0))) << "beyond the last position it stays put";

  // A boarding moves everyone up, and the fourth gets the last position.
  Park(Free1, Blue);
  ASSERT_TRUE(RunUntil([&] { return !game->IsCurrentVisitor(first); }, 0.2f));
  EXPECT_TRUE(Approximately(fourth->targetPosition, points->lineUpPositions[2]->position()));
  // One of the four budgeted seats has been used, which leaves 3.
  EXPECT_EQ(hud->surplusVisitorText->text, "3");

  // The first passenger left the queue by boarding, so removing it again gives a warning and
  // nothing more.
  game->RemoveVisitor(first);
  EXPECT_TRUE(log.Contains("尝试移除不存在的客户", LogLevel::Warning));
}

TEST_F(GameManagerTest, AStuckLevelGetsTheLastChanceAndAnUnlockedSlotReturnsToPlay) {
  // Every open slot holds a vehicle; the red one takes the first passenger and stays.
  Park(Free1, Red, CarType::Car, 2);
  for (Slot slot : {Free2, Free3, Free4}) Park(slot, Green);
  Queue(Red);
  Queue(Blue);

  ASSERT_TRUE(RunUntil([&] { return game->canRiding(); }, 0.2f));
  bool raisedEarly = false;
  // Watches for the whole boarding window, because checking once at its end would miss a last
  // chance that came and went.
  ASSERT_TRUE(RunUntil([&] {
    raisedEarly |= game->isWaittingUsePropRevive();
    return !game->canRiding();
  }, 2.3f));
  EXPECT_FALSE(raisedEarly) << "no last chance while a boarding is imminent";
  // The window has closed, the free slots are taken and the blue head has no vehicle, so the next
  // monitor check raises the last chance.
  ASSERT_TRUE(RunUntil([&] { return game->isWaittingUsePropRevive(); }, 1.55f));
  EXPECT_TRUE(tips->waittingUsePropRevivePanel->activeSelf());
  EXPECT_EQ(tips->waittingUsePropReviveCountDownText->text, "即将失败:5");
  EXPECT_FALSE(hud->vehicleRefreshPanel.propButton->interactable);
  EXPECT_FLOAT_EQ(slots->spotParkings[Video1]->spotVideoSprite->color.a, SpotParking::kGreyAlpha);

  slots->FindCanUnlockParking()->UnLockSpotParking();
  // A single frame is enough: recovery is looked for on each frame and does not wait for the next
  // monitor check.
  world.Tick(kFrame);
  EXPECT_FALSE(game->isWaittingUsePropRevive());
  EXPECT_TRUE(hud->vehicleRefreshPanel.propButton->interactable);
  // The message was logged once when the level began and once more on recovery.
  EXPECT_EQ(log.Count("开始更新游戏状态"), 2) << "the loss monitor runs again";
  Advance(0.6f);
  EXPECT_FALSE(tips->waittingUsePropRevivePanel->activeSelf());

  // Filling the unlocked slot with a wrong colour makes the level stuck a second time.
  Park(Video1, Green);
  EXPECT_TRUE(RunUntil([&] { return game->isWaittingUsePropRevive(); }, 1.55f));
}

TEST_F(GameManagerTest, WhenTheCountdownRunsOutARevivePanelOpensAndARevivedLevelPlaysOn) {
  for (Slot slot : {Free1, Free2, Free3, Free4}) Park(slot, Green);
  Queue(Red);
  ASSERT_TRUE(RunUntil([&] { return game->isWaittingUsePropRevive(); }, 1.6f));

  // The countdown shows 5 first, so 6.1 s carries it past zero.
  Advance(6.1f);
  EXPECT_TRUE(tips->spotParkingRevivePanelIsOpened) << "a locked slot is offered first";
  EXPECT_TRUE(tips->spotParkingRevivePanel->activeSelf());
  EXPECT_TRUE(game->isPause());
  // The last chance ends when the revive panel takes over, so the two are not up together.
  EXPECT_FALSE(game->isWaittingUsePropRevive());

  // The recovery monitor still watches, paused or not.
  slots->FindCanUnlockParking()->UnLockSpotParking();
  world.Tick(kFrame);
  EXPECT_EQ(log.Count("开始更新游戏状态"), 2);
}

TEST_F(GameManagerTest, ALevelStartRecyclesPassengersAndVehiclesAndLocksVideoSlotsAgain) {
  CarController* car = Park(Free1, Green);
  VisitorController* visitor = Queue(Red);
  slots->spotParkings[Video1]->UnLockSpotParking();
  // Leaves a hold behind on purpose: a level start must drop it, or the new level would begin
  // paused.
  game->Hold(RunHold::Panel, game);

  game->Init();
  EXPECT_TRUE(game->currentVisitors.empty());
  EXPECT_TRUE(game->visitors.empty());
  EXPECT_FALSE(visitor->gameObject().activeSelf());
  EXPECT_FALSE(car->gameObject().activeSelf());
  EXPECT_EQ(slots->spotParkings[Free1]->currentCar, nullptr);
  EXPECT_TRUE(slots->spotParkings[Free1]->parkingAvailable());
  EXPECT_FALSE(slots->spotParkings[Video1]->isUnlocked);
  EXPECT_FALSE(slots->spotParkings[Video1]->parkingAvailable());
  EXPECT_TRUE(slots->spotParkings[Video1]->spotLockSprite->activeSelf());
  EXPECT_FALSE(game->isPause());
  EXPECT_FLOAT_EQ(world.time().timeScale, 1.0f);
  EXPECT_FLOAT_EQ(car->transform().localScale().x, CarController::kPooledScale);

  // The pool hands the same vehicle out again.
  EXPECT_EQ(Park(Free2, Red), car);
}

TEST_F(GameManagerTest, RestartsKeepTheLevelNumberAndTheLayoutName) {
  game->SetCurrentLevel(5);
  // Picks a layout by name without touching the level number, so the caption still follows level
  // 5, which is station 4.
  game->TestLoadTargetLevel("Simple_Common_3");
  EXPECT_EQ(game->currentLevel(), 5);
  EXPECT_EQ(game->currentLevelName, "Simple_Common_3");
  EXPECT_TRUE(log.Contains("Simple_Common_3"));
  EXPECT_TRUE(log.Contains("上报状态(未发出): 2"));
  EXPECT_EQ(hud->gameCurrentLevelText->text, "第4站 - 武汉");
}

TEST_F(GameManagerTest, ASecondControllerRemovesItself) {
  GameObject* copy = world.CreateObject("AnotherGameManager");
  copy->AddComponent<GameManager>();
  EXPECT_TRUE(copy->destroyed());
  // The first controller stays registered, so code that goes through the instance keeps the
  // running level.
  EXPECT_EQ(GameManager::instance, game);
}

}  // namespace
}  // namespace curb
