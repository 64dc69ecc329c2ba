// The passenger queue refresh: re-colouring the head of the queue to the free
// seats at the bus stop and the rest from the budget, regrouping the queue
// when no vehicle there has room, and the refresh button.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "economy/PlayerPrefsManager.h"
#include "level/LevelVisitorConfig.h"
#include "level/VehicleGroup.h"
#include "platform/host/SimulatedHost.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "tests/run/LevelFixture.h"

namespace curb {
namespace {

using playtest::LevelFixture;

constexpr VisitorType R = VisitorType::Red;
constexpr VisitorType G = VisitorType::Green;
constexpr VisitorType B = VisitorType::Blue;

// The level fixture with three groups (red, green, blue), one spawn range
// [0, 1000) over all of them, and a profile on an in-memory store.
class VisitorRefreshTest : public ::testing::Test, public LevelFixture {
 protected:
  VisitorRefreshTest() {
    spawner = world.FindObjectOfType<VisitorSpawnManager>();
    VehicleGroupManager* fleet = world.FindObjectOfType<VehicleGroupManager>();
    for (VisitorType colour : {R, G, B}) {
      auto* group = world.CreateObject("Group")->AddComponent<VehicleGroup>();
      group->visitorType = colour;
      fleet->vehicleGroups.push_back(group);
    }
    config = std::make_shared<LevelVisitorConfig>();
    config->spawnRanges.push_back({0, 1000, {0, 1, 2}});
    spawner->levelVisitorConfig = config;
    world.SetStore(store.get());
    profile = world.CreateObject("Profile")->AddComponent<PlayerPrefsManager>();
  }

  void Owe(VisitorType colour, int count) { spawner->UpdateVisitorStatisticsManagerDate(colour, count); }

  void QueueAll(const std::vector<VisitorType>& colours) {
    for (VisitorType colour : colours) Queue(colour);
  }

  // A vehicle at `slot` with `aboard` of its `seats` already taken.
  CarController* ParkWith(Slot slot, VisitorType colour, int seats, int aboard) {
    CarController* car = Park(slot, colour, CarType::Car, seats);
    for (int i = 0; i < aboard; ++i) {
      auto* rider = PoolMgr::Of(world).Get(*visitorTemplate)->GetComponent<VisitorController>();
      rider->visitorType = colour;
      car->visitors.push_back(rider);
    }
    return car;
  }

  std::vector<VisitorType> QueueColours() const {
    std::vector<VisitorType> colours;
    for (const VisitorController* visitor : game->currentVisitors) colours.push_back(visitor->visitorType);
    return colours;
  }

  // What the level still owes of each colour: budget plus queued passengers.
  // A refresh moves passengers between the two but never changes the sum.
  std::map<VisitorType, int> Owed() {
    std::map<VisitorType, int> owed;
    for (const VisitorStatisticsManager& record : spawner->visitorStatisticsManagers)
      owed[record.visitorType] += record.canSpawnCount;
    for (VisitorType colour : QueueColours()) ++owed[colour];
    return owed;
  }

  std::unique_ptr<SqliteKeyValueStore> store = SqliteKeyValueStore::OpenInMemory();
  VisitorSpawnManager* spawner = nullptr;
  std::shared_ptr<LevelVisitorConfig> config;
  PlayerPrefsManager* profile = nullptr;
};

TEST_F(VisitorRefreshTest, TheHeadFillsTheFreeSeatsAndTheRestIsDrawnFromWhatIsStillOwed) {
  ParkWith(Free1, R, 4, 1);
  QueueAll({G, B, G, B, G, B, G, B, G, B});
  Owe(R, 6);
  Owe(G, 5);
  Owe(B, 5);
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    world.random().Seed(seed);
    const auto before = Owed();
    log.Clear();
    spawner->VisitorRefresh();

    const std::vector<VisitorType> after = QueueColours();
    ASSERT_EQ(after.size(), 10u);
    EXPECT_EQ(std::vector<VisitorType>(after.begin(), after.begin() + 3), (std::vector<VisitorType>{R, R, R}))
        << "seed " << seed;
    EXPECT_EQ(Owed(), before) << "seed " << seed;
    EXPECT_EQ(log.Count("回收"), 7) << "every passenger behind the head gives its colour back";
    EXPECT_TRUE(log.Contains("刷新游客"));
  }
}

TEST_F(VisitorRefreshTest, WantedColoursGoVehicleByVehicleUpToTheLengthOfTheQueue) {
  ParkWith(Free1, G, 4, 4);  // full: no seat to fill
  CarController* red = ParkWith(Free2, R, 4, 1);
  CarController* blue = ParkWith(Free3, B, 4, 1);
  QueueAll({G, G, G, G});
  Owe(R, 3);
  Owe(B, 3);

  EXPECT_EQ(spawner->GetAvailableCars(), (std::vector<CarController*>{red, blue}));
  EXPECT_EQ(spawner->GetVisitorsForAvailableCars(spawner->GetAvailableCars()), (std::vector<VisitorType>{R, R, R, B}));
  spawner->VisitorRefresh();
  EXPECT_EQ(QueueColours(), (std::vector<VisitorType>{R, R, R, B}));
  EXPECT_EQ(spawner->GetMaxGroupSize(R), 0);
  EXPECT_EQ(spawner->GetMaxGroupSize(B), 2);
  EXPECT_EQ(spawner->GetMaxGroupSize(G), 4) << "the four greens went back to the budget";
  EXPECT_EQ(spawner->GetMaxGroupSize(VisitorType::Pink), 0) << "no record";
}

// A vehicle at the VIP slot does not count: with nothing else at the bus
// stop the queue is regrouped into colour blocks in a random order.
TEST_F(VisitorRefreshTest, WithoutRoomAtTheBusStopTheQueueIsRegroupedIntoBlocks) {
  ParkWith(Vip, R, 4, 0);
  QueueAll({R, B, R, G, B});
  Owe(R, 2);
  const auto owedBefore = Owed();
  const auto budgetsBefore = spawner->visitorStatisticsManagers;

  std::set<std::vector<VisitorType>> blockOrders;
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    world.random().Seed(seed);
    spawner->VisitorRefresh();
    std::vector<VisitorType> blocks;
    for (VisitorType colour : QueueColours())
      if (blocks.empty() || blocks.back() != colour) blocks.push_back(colour);
    ASSERT_EQ(blocks.size(), 3u) << "one block per colour";
    blockOrders.insert(blocks);
    EXPECT_EQ(game->visitors, game->currentVisitors);
  }
  EXPECT_GE(blockOrders.size(), 3u) << "the block order is drawn";
  EXPECT_EQ(Owed(), owedBefore);
  ASSERT_EQ(spawner->visitorStatisticsManagers.size(), budgetsBefore.size());
  EXPECT_EQ(spawner->visitorStatisticsManagers[0].canSpawnCount, budgetsBefore[0].canSpawnCount);

  // An empty queue stays empty.
  game->RecycleVisitors();
  spawner->VisitorRefresh();
  EXPECT_TRUE(game->currentVisitors.empty());
}

// No spawn range holds the running count: the passengers not yet re-coloured
// keep their colours, and keep owing nothing more than they did.
TEST_F(VisitorRefreshTest, WithNoColourToDrawTheRestKeepTheirColours) {
  config->spawnRanges = {{0, 10, {0, 1, 2}}};
  game->SetTotalSpawnVisitor(10);
  ParkWith(Free1, R, 4, 0);
  QueueAll({G, B, G, B, G, B});
  Owe(R, 4);
  const auto before = Owed();

  spawner->VisitorRefresh();
  EXPECT_EQ(QueueColours(), (std::vector<VisitorType>{R, R, R, R, G, B}));
  EXPECT_TRUE(log.Contains("区间未找到可替换颜色!", LogLevel::Error));
  EXPECT_EQ(Owed(), before);
}

// The regrouping hands the run a new order of the queue; an order that is
// not a rearrangement of the queue would lose or double passengers.
TEST_F(VisitorRefreshTest, TheQueueTakesOnlyAnOrderThatRearrangesIt) {
  QueueAll({R, G, B});
  const std::vector<VisitorController*> before = game->currentVisitors;
  const std::vector<std::vector<int>> refused = {{0, 1}, {0, 1, 2, 0}, {0, 0, 1}, {0, 1, 3}, {-1, 0, 1}};
  for (const std::vector<int>& order : refused) {
    SCOPED_TRACE(::testing::PrintToString(order));
    log.Clear();
    game->ReorderQueue(order);
    EXPECT_EQ(game->currentVisitors, before);
    EXPECT_TRUE(log.Contains("队列重排顺序无效", LogLevel::Error));
  }
  game->ReorderQueue({2, 0, 1});
  EXPECT_EQ(QueueColours(), (std::vector<VisitorType>{B, R, G}));
  EXPECT_EQ(game->visitors, game->currentVisitors);
}

TEST_F(VisitorRefreshTest, TheButtonSpendsAHeldRefreshElseRefreshesOnlyAfterAWatchedVideo) {
  SimulatedHost host;
  world.SetHost(&host);
  Constant::instance->isTest = false;
  QueueAll({R, G});

  profile->SetVisitorRefreshNum(1);
  spawner->VisitorRefreshButtonClick();
  EXPECT_EQ(profile->visitorRefreshNum(), 0);
  EXPECT_EQ(log.Count("刷新游客"), 1);
  EXPECT_EQ(host.CallCount("openVideo"), 0);

  spawner->VisitorRefreshButtonClick();
  EXPECT_EQ(host.CallCount("openVideo"), 1);
  host.CloseVideo();
  host.Pump(world);
  world.Tick(playtest::kFrame);
  EXPECT_EQ(log.Count("刷新游客"), 1) << "a closed video refreshes nothing";

  spawner->VisitorRefreshButtonClick();
  host.FinishVideo();
  host.Pump(world);
  world.Tick(playtest::kFrame);
  EXPECT_EQ(log.Count("刷新游客"), 2);
  EXPECT_EQ(profile->visitorRefreshNum(), 0);
  world.SetHost(nullptr);
}

}  // namespace
}  // namespace curb
