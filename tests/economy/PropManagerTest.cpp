// The props: the free-use draw, the shortage and price rules of each way to
// pay, the video, the VIP prop refused while the VIP slot is taken, and the
// queue-cutting fill of one vehicle.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "economy/EconomyReaders.h"
#include "economy/PlayerPrefsManager.h"
#include "economy/PropManager.h"
#include "platform/host/SimulatedHost.h"
#include "platform/json/Json.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/PlatformComponents.h"
#include "platform/random/Random.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "presentation/LocalizationManager.h"
#include "rewards/ChooseRewardManager.h"
#include "tests/run/LevelFixture.h"

namespace curb {
namespace {

using playtest::kFrame;
using playtest::LevelFixture;

constexpr VisitorType R = VisitorType::Red;
constexpr VisitorType G = VisitorType::Green;
constexpr VisitorType B = VisitorType::Blue;

// The fixture's constructor walks this list and gives each key the table lacks a text equal to the
// key, which Shown then finds among the popups by comparing whole strings.
const char* const kPropTexts[] = {"Popup/NoVisitorRefreshProp", "Popup/NoVehicleRefreshProp", "Popup/NoVipParckingProp",
                                  "Popup/NoMoneyForProp",       "Popup/PropUsed",             "Popup/VipSlotBusy"};

// The level fixture with the prop-use panels, a profile on an in-memory
// store, the reward chance of a free use, passengers the generator can make,
// and the props. Texts not yet in the table stand for themselves, so each
// popup still names its own text.
class PropManagerTest : public ::testing::Test, public LevelFixture {
 protected:
  // The world gets its store before the profile component is added, so the profile has it from the
  // moment it first loads. The spawn manager's prefab is set here too, because the queue-cutting
  // test expects passengers to be made for empty seats.
  PropManagerTest() {
    LocalizationManager& texts = LocalizationManager::GetInstance();
    for (const char* key : kPropTexts)
      if (!texts.HasKey(key)) texts.Load(std::string(key) + "=" + key + "=" + key, "test");
    tips->visitorRefreshUsePanel = Panel("VisitorRefreshUse");
    tips->vehicleRefreshUsePanel = Panel("VehicleRefreshUse");
    tips->vipSpotParkingUsePanel = Panel("VipUse");
    world.SetStore(store.get());
    profile = world.CreateObject("Profile")->AddComponent<PlayerPrefsManager>();
    rewards = world.CreateObject("Rewards")->AddComponent<ChooseRewardManager>();
    world.FindObjectOfType<VisitorSpawnManager>()->visitorPrefab = visitorTemplate;
    props = world.CreateObject("Props")->AddComponent<PropManager>();
  }
  // The host is a member of this class and is destroyed before the base fixture's world, so the
  // world has to let go of its pointer first.
  ~PropManagerTest() override { world.SetHost(nullptr); }

  // Counts over the fixture's whole popup history. A test that loops over several cases therefore
  // takes the count before acting and compares the difference. Only a popup equal to the complete
  // localized text matches.
  int Shown(const char* key) const {
    const std::vector<std::string>& shown = popups->shownMessages();
    return static_cast<int>(std::count(shown.begin(), shown.end(), Localize(key)));
  }
  bool Popped(const char* key) const { return Shown(key) > 0; }

  // Opens the panel under the prop-use state, in which the game counts as paused. A test that
  // closes the panel by hand passes the same state and flag again.
  void OpenPanel(GameObject* panel) { tips->OpenOrClosePanel(panel, true, HostState::PropUsePanel, true); }

  // Waiting for a video from the host instead of test mode's instant reward.
  void UseHost() {
    world.SetHost(&host);
    Constant::instance->isTest = false;
  }
  // Hands the world what the simulated host has waiting and then runs one frame, so the checks
  // that follow see a reply that has been acted on.
  void HostReplies() {
    host.Pump(world);
    world.Tick(kFrame);
  }

  // Copies the colours from the head of the queue to its end, so the result can be compared with a
  // plain list.
  std::vector<VisitorType> QueueColours() const {
    std::vector<VisitorType> colours;
    for (const VisitorController* visitor : game->currentVisitors) colours.push_back(visitor->visitorType);
    return colours;
  }

  // Member initialisers run before the constructor body, so the store is already open when the
  // world receives it. Each test builds its own fixture and so begins with an empty store.
  std::unique_ptr<SqliteKeyValueStore> store = SqliteKeyValueStore::OpenInMemory();
  SimulatedHost host;
  PlayerPrefsManager* profile = nullptr;
  ChooseRewardManager* rewards = nullptr;
  PropManager* props = nullptr;
};

// One seed per first draw of Range(0, 101), so every draw can be played once.
std::map<int, uint64_t> SeedPerDraw() {
  std::map<int, uint64_t> seeds;
  // Tries seeds 0, 1, 2 and so on until every possible draw has one. try_emplace keeps the first
  // seed found for a draw and ignores later ones, so the map is the same on each run.
  for (uint64_t seed = 0; seeds.size() < PropManager::kFreeUseDrawMax + 1; ++seed)
    seeds.try_emplace(Random(seed).Range(0, PropManager::kFreeUseDrawMax + 1), seed);
  return seeds;
}

TEST_F(PropManagerTest, AUseIsFreeForDrawsUpToTheChanceOutOf101) {
  const std::map<int, uint64_t> seeds = SeedPerDraw();
  struct Case {
    float zeroConsumption;
    int freeUses;
  };
  // A draw is free when it is not above the chance. For 50 the draws 0 to 50 are free, which is 51
  // of them; for 0 only the draw 0 is; for 12.5 the draws 0 to 12 are, which is 13.
  for (const Case& c : {Case{50, 51}, Case{0, 1}, Case{12.5f, 13}}) {
    rewards->zeroConsumption = c.zeroConsumption;
    int freeUses = 0;
    for (const auto& [draw, seed] : seeds) {
      // A charged use leaves none held, so one is given back before each draw. Seeding right
      // before the use makes the known draw the first one it takes; another draw placed ahead of
      // the free-use draw would break the mapping.
      profile->SetVisitorRefreshNum(1);
      world.random().Seed(seed);
      props->VisitorSpawnByUse();
      EXPECT_LE(profile->visitorRefreshNum(), 1);
      // A use that still leaves one held was free, since a charged one takes the count from 1 to
      // 0.
      if (profile->visitorRefreshNum() == 1) ++freeUses;
    }
    EXPECT_EQ(freeUses, c.freeUses) << "chance " << c.zeroConsumption;
  }
}

// The three props side by side: what each needs held, costs and does.
struct PropWay {
  const char* name;
  std::function<void(PropManager&)> byUse;
  std::function<void(PropManager&, int)> byMoney;
  std::function<void(PlayerPrefsManager&, int)> setHeld;
  std::function<int(const PropManager&)> price;
  // Key of the popup that answers a use while none of this prop is held.
  const char* shortage;
  std::function<GameObject*(const TipsManager&)> panel;
  // These two flags choose the effect a test looks for: a passenger refresh shows in the log, the
  // VIP prop in the choosing state and its tips panel.
  bool visitorRefresh = false;
  bool vipSlot = false;
};

// The lambdas capture nothing and take the manager, profile or panels as arguments, so one table
// serves the fresh fixture of each test.
const PropWay kPropWays[] = {
    {"passenger refresh", [](PropManager& p) { p.VisitorSpawnByUse(); },
     [](PropManager& p, int num) { p.VisitorSpawnByMoney(num); },
     [](PlayerPrefsManager& p, int n) { p.SetVisitorRefreshNum(n); },
     [](const PropManager& p) { return p.Price(PropKind::VisitorRefresh); }, "Popup/NoVisitorRefreshProp",
     [](const TipsManager& t) { return t.visitorRefreshUsePanel; }, true, false},
    {"vehicle refresh", [](PropManager& p) { p.VehicleRefreshByUse(); },
     [](PropManager& p, int num) { p.VehicleRefreshByMoney(num); },
     [](PlayerPrefsManager& p, int n) { p.SetVehicleRefreshNum(n); },
     [](const PropManager& p) { return p.Price(PropKind::VehicleRefresh); }, "Popup/NoVehicleRefreshProp",
     [](const TipsManager& t) { return t.vehicleRefreshUsePanel; }, false, false},
    {"VIP slot", [](PropManager& p) { p.VipParckingByUse(); },
     [](PropManager& p, int num) { p.VipParckingByMoney(num); },
     [](PlayerPrefsManager& p, int n) { p.SetVipParckingNum(n); },
     [](const PropManager& p) { return p.Price(PropKind::VipParcking); }, "Popup/NoVipParckingProp",
     [](const TipsManager& t) { return t.vipSpotParkingUsePanel; }, false, true},
};

TEST_F(PropManagerTest, WithoutTheHeldPropOrTheCoinsNothingChangesAndThePanelStaysOpen) {
  for (const PropWay& prop : kPropWays) {
    SCOPED_TRACE(prop.name);
    GameObject* panel = prop.panel(*tips);
    const int price = prop.price(*props);
    OpenPanel(panel);
    prop.setHeld(*profile, 0);
    // One coin short is the closest balance that must still be refused; the next test covers the
    // exact price.
    profile->SetMoney(price - 1);
    // The popup about missing coins is shared by all three props, so it has already been shown
    // twice when the third row starts. Only the increase by one belongs to this row.
    const int shortages = Shown(prop.shortage);
    const int broke = Shown("Popup/NoMoneyForProp");
    log.Clear();

    prop.byUse(*props);
    EXPECT_EQ(Shown(prop.shortage), shortages + 1);
    prop.byMoney(*props, price);
    EXPECT_EQ(Shown("Popup/NoMoneyForProp"), broke + 1);

    EXPECT_EQ(profile->money(), price - 1);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(game->isPause());
    EXPECT_FALSE(slots->isChoosingCar);
    EXPECT_FALSE(log.Contains("刷新游客"));
    // Closing the panel by hand ends the pause, so the next row opens its own panel from a running
    // game.
    tips->OpenOrClosePanel(panel, false, HostState::PropUsePanel, true);
  }
}

TEST_F(PropManagerTest, AnExactBalancePaysForTheEffectAndClosesThePanel) {
  for (const PropWay& prop : kPropWays) {
    SCOPED_TRACE(prop.name);
    GameObject* panel = prop.panel(*tips);
    const int price = prop.price(*props);
    OpenPanel(panel);
    profile->SetMoney(price);
    log.Clear();

    // With a balance equal to the price, the payment must go through and leave exactly 0.
    prop.byMoney(*props, price);
    EXPECT_EQ(profile->money(), 0);
    EXPECT_FALSE(game->isPause()) << "the panel closes";
    // The pause is over at once, but the panel object is checked only after 0.6 seconds, which
    // gives its closing time to finish.
    Advance(0.6f);
    EXPECT_FALSE(panel->activeSelf());
    if (prop.visitorRefresh) {
      EXPECT_TRUE(log.Contains("刷新游客"));
    }
    // No vehicle is tapped in this test, so the choosing state is ended by hand. Left on, it would
    // keep refusing taps and fail the last check of the row.
    if (prop.vipSlot) {
      EXPECT_TRUE(slots->isChoosingCar);
      EXPECT_TRUE(tips->vipPanel->activeSelf());
      EXPECT_FALSE(game->canClick()) << "only the choosing tap counts now";
      slots->isChoosingCar = false;
      tips->OpenOrCloseVipSpotParkingTipsPanel(false);
    }
    // The vehicle row is still reshuffling here. Its three passes of half a second end 1.5 seconds
    // after the payment, and 0.6 + 2.0 seconds lies well past that.
    Advance(2.0f);
    EXPECT_TRUE(game->canClick());
  }
}

// Closing the panel gives taps back; the reshuffle takes them until its last pass.
TEST_F(PropManagerTest, TheVehicleRefreshRefusesTapsUntilItsLastPassEvenAfterThePanelCloses) {
  OpenPanel(tips->vehicleRefreshUsePanel);
  profile->SetVehicleRefreshNum(1);
  props->VehicleRefreshByUse();
  EXPECT_FALSE(game->isPause());
  EXPECT_FALSE(game->canClick());
  // With three passes of 0.5 seconds the reshuffle lasts 1.5 seconds, so taps are checked at 1.4
  // seconds, still refused, and at 1.6 seconds, allowed again.
  Advance(VehicleGroupManager::kRefreshPasses * VehicleGroupManager::kRefreshPassSeconds - 0.1f);
  EXPECT_FALSE(game->canClick());
  Advance(0.2f);
  EXPECT_TRUE(game->canClick());
}

TEST_F(PropManagerTest, ByVideoTheEffectComesOnlyWithAWatchedVideoAndCostsNothing) {
  UseHost();
  OpenPanel(tips->vipSpotParkingUsePanel);
  // A held prop and a full purse are there so that a charge of either kind would show in the last
  // two checks.
  profile->SetVipParckingNum(1);
  profile->SetMoney(500);

  props->VipParckingByVideo();
  host.CloseVideo();
  HostReplies();
  EXPECT_FALSE(slots->isChoosingCar) << "a closed video gives nothing";
  EXPECT_FALSE(Popped("Popup/PropUsed"));

  // The second request also shows that a video closed early does not block a later one.
  props->VipParckingByVideo();
  host.FinishVideo();
  HostReplies();
  EXPECT_TRUE(slots->isChoosingCar);
  EXPECT_TRUE(tips->vipPanel->activeSelf());
  EXPECT_TRUE(Popped("Popup/PropUsed"));
  EXPECT_EQ(profile->vipParckingNum(), 1);
  EXPECT_EQ(profile->money(), 500);
}

// A second airlift would set its vehicle down on the first one's.
TEST_F(PropManagerTest, TheVipPropIsRefusedWhileTheVipSlotHoldsOrAwaitsAVehicle) {
  UseHost();
  // The vehicle stands at an ordinary spot, so it does not make the VIP slot busy until one of the
  // states below uses it.
  CarController* other = Park(Free1, R);
  struct Busy {
    const char* name;
    std::function<void(bool)> set;
  };
  // Each state is switched on alone and off again, so every one of the three conditions must be
  // enough by itself to refuse the prop.
  const Busy states[] = {
      {"a vehicle at the VIP slot", [&](bool on) { slots->spotParkings[Vip]->SetCurrentCar(on ? other : nullptr); }},
      {"a chosen vehicle waiting for its helicopter",
       [&](bool on) { on ? helicopters->carQueue.push_back(other) : helicopters->carQueue.clear(); }},
      {"a vehicle still to be chosen", [&](bool on) { slots->isChoosingCar = on; }},
  };
  // With a prop held and enough coins, a refusal can only come from the busy slot.
  profile->SetVipParckingNum(1);
  profile->SetMoney(500);
  for (const Busy& busy : states) {
    SCOPED_TRACE(busy.name);
    busy.set(true);
    EXPECT_TRUE(props->VipParckingBusy());
    const int refused = Shown("Popup/VipSlotBusy");
    props->VipParckingByUse();
    props->VipParckingByMoney(props->Price(PropKind::VipParcking));
    props->VipParckingByVideo();
    props->VipParckingByReward();
    slots->VIPParcking();
    // Five ways in are tried: use, coins, video, reward and the slot manager's own call. Each must
    // answer with its own popup.
    EXPECT_EQ(Shown("Popup/VipSlotBusy"), refused + 5);
    EXPECT_EQ(profile->vipParckingNum(), 1);
    EXPECT_EQ(profile->money(), 500);
    // The refusal comes before the host is asked, so no video is opened for a prop that could not
    // be given.
    EXPECT_EQ(host.CallCount("openVideo"), 0);
    EXPECT_FALSE(tips->vipPanel->activeSelf());
    busy.set(false);
  }
  EXPECT_FALSE(props->VipParckingBusy());
  // The same reward call that was refused in the loop works once the slot is free, which ties the
  // refusals to the busy states.
  props->VipParckingByReward();
  EXPECT_TRUE(slots->isChoosingCar);
}

// A second world made later holds the current context; a use still spends
// the prop of its own world's profile.
TEST_F(PropManagerTest, AUseSpendsItsOwnWorldsPropWhileAnotherWorldLives) {
  World other;
  auto* otherProfile = other.CreateObject("Profile")->AddComponent<PlayerPrefsManager>();
  otherProfile->SetVehicleRefreshNum(1);
  // The test means something only if the shared instance points to the other world's profile, so
  // this is asserted before the use.
  ASSERT_EQ(PlayerPrefsManager::instance.get(), otherProfile);
  profile->SetVehicleRefreshNum(1);
  world.random().Seed(SeedPerDraw().at(100));  // never a free use
  props->VehicleRefreshByUse();
  EXPECT_EQ(profile->vehicleRefreshNum(), 0);
  EXPECT_EQ(otherProfile->vehicleRefreshNum(), 1);
}

// The props list gives each price; the scene may set another, never one below zero.
TEST_F(PropManagerTest, TheSceneSetsPricesOverTheListsAndARefusedOneKeepsTheList) {
  ComponentRegistry registry;
  RegisterPlatformComponents(registry);
  RegisterEconomyReaders(registry);
  const auto description = ParseJson(R"({"objects": [
      {"name": "SceneProps", "components": [{"type": "PropManager", "visitorRefreshPrice": 40, "vipParckingPrice": -5}]},
      {"name": "PayVehicle", "components": [{"type": "Button",
        "onClick": [{"target": "SceneProps", "call": "PropManager.VehicleRefreshByMoney"}]}]},
      {"name": "PayVisitor", "components": [{"type": "Button",
        "onClick": [{"target": "SceneProps", "call": "PropManager.VisitorSpawnByMoney"}]}]}]})",
                                     "test scene");
  ASSERT_TRUE(description);
  SceneContext context(world, nullptr);
  world.BeginConstruction();
  for (const Json& entry : (*description)["objects"]) BuildObject(world, registry, entry, nullptr, context);
  // Work the readers put off runs after all objects are built and before construction ends.
  context.RunDeferred();
  world.EndConstruction();
  const auto* sceneProps = world.Find("SceneProps")->GetComponent<PropManager>();
  EXPECT_EQ(sceneProps->Price(PropKind::VisitorRefresh), 40);
  EXPECT_EQ(sceneProps->Price(PropKind::VehicleRefresh), PropOf(PropKind::VehicleRefresh).price);
  EXPECT_EQ(sceneProps->Price(PropKind::VipParcking), PropOf(PropKind::VipParcking).price);
  EXPECT_TRUE(log.Contains("道具价格无效: vipParckingPrice = -5"));

  // A button without an amount pays the manager's price for its prop.
  profile->SetMoney(200);
  // The scene's manager charges its own 40, so 200 becomes 160. The fixture's manager in the same
  // world plays no part.
  world.Find("PayVisitor")->GetComponent<Button>()->Click();
  EXPECT_EQ(profile->money(), 160);
  world.Find("PayVehicle")->GetComponent<Button>()->Click();
  EXPECT_EQ(profile->money(), 160 - PropOf(PropKind::VehicleRefresh).price);
}

TEST_F(PropManagerTest, QueueCuttingBoardsItsColourOutOfTurnAndMakesPassengersForTheSeatsLeft) {
  struct Case {
    const char* name;
    std::vector<VisitorType> queue;
    int aboard;
    std::vector<VisitorType> left;
    int generated;
  };
  // The vehicle has four seats. In the first row two reds board and two are made; in the second
  // the first four reds board and the last two stay; in the third one seat is taken, so three
  // board and the fourth red stays.
  const Case cases[] = {
      {"two of its colour behind the head", {G, R, B, R, G}, 0, {G, B, G}, 2},
      {"more of its colour than seats", {R, R, G, R, R, R, R}, 0, {G, R, R}, 0},
      {"one already aboard", {R, R, R, R, G}, 1, {R, G}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game->RecycleVisitors();
    for (VisitorType colour : c.queue) Queue(colour);
    CarController* car = Park(Free1, R);
    // Riders already aboard are linked by hand in both directions, vehicle to rider and rider to
    // vehicle. They skip the queue, and the counters are read after this, so they do not enter the
    // differences.
    for (int i = 0; i < c.aboard; ++i) {
      auto* rider = PoolMgr::Of(world).Get(*visitorTemplate)->GetComponent<VisitorController>();
      rider->visitorType = R;
      rider->currentCar = car;
      car->visitors.push_back(rider);
    }
    // A copy, because the call takes passengers out of the live queue and their original order is
    // needed below.
    const std::vector<VisitorController*> queued = game->currentVisitors;
    const int spawned = game->totalSpawnVisitor();
    const int picked = game->pickedUpVisitors();
    log.Clear();

    props->QueueCuttingMoment(car);
    EXPECT_EQ(QueueColours(), c.left);
    EXPECT_TRUE(car->IsFull());
    EXPECT_EQ(game->totalSpawnVisitor() - spawned, c.generated);
    EXPECT_EQ(game->pickedUpVisitors() - picked, 4 - c.aboard);
    // The queued ones first, in queue order, then the new ones.
    std::vector<VisitorController*> firstReds;
    // Collects the reds expected to board from the queue, at most one for each free seat. With one
    // aboard that is three, and they must sit at indexes 1 to 3, behind the earlier rider.
    for (VisitorController* visitor : queued)
      if (visitor->visitorType == R && firstReds.size() < static_cast<size_t>(4 - c.aboard)) firstReds.push_back(visitor);
    for (size_t i = 0; i < firstReds.size(); ++i) EXPECT_EQ(car->visitors[c.aboard + i], firstReds[i]);
    for (Passenger* aboard : car->visitors) {
      auto* rider = static_cast<VisitorController*>(aboard);
      EXPECT_EQ(rider->visitorType, R);
      EXPECT_EQ(rider->currentCar, car);
      EXPECT_EQ(std::count(game->visitors.begin(), game->visitors.end(), rider), 0);
    }
    EXPECT_FALSE(log.Contains("车辆已满"));
    // Resets the spot so that the next row can park its own vehicle there.
    slots->spotParkings[Free1]->Init();
  }
}

// Two reds fill two of four seats and leave the queue empty, which wins the game. The two seats
// left stay empty, unlike in the test above, where passengers are still waiting and new ones are
// made.
TEST_F(PropManagerTest, QueueCuttingThatEmptiesTheQueueWinsOnce) {
  Queue(R);
  Queue(R);
  CarController* car = Park(Free1, R);
  const int spawned = game->totalSpawnVisitor();
  props->QueueCuttingMoment(car);
  EXPECT_TRUE(game->gameOver());
  EXPECT_EQ(car->visitors.size(), 2u) << "nobody is made to board after the win";
  EXPECT_EQ(game->totalSpawnVisitor(), spawned);
  EXPECT_EQ(log.Count("游戏胜利！"), 1);
}

}  // namespace
}  // namespace curb
