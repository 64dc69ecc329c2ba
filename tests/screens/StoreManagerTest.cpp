/*
 * Checks the shop in the play tests' level: buying props for coins, earning coins with a video,
 * opening and closing the panel, and buttons described by a scene file. A purchase goes from the
 * shop to the profile, which holds the balance and the prop counts and writes the balance to a
 * store in memory; sounds and popups are read from the level's own managers. The fixture attaches
 * the store before it starts the profile, and detaches store and host before they are destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "screens/ScreenReaders.h"
#include "economy/PlayerPrefsManager.h"
#include "screens/StoreManager.h"
#include "platform/host/SimulatedHost.h"
#include "platform/json/Json.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/PlatformComponents.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "tests/run/LevelFixture.h"

namespace curb {
namespace {

using playtest::LevelFixture;

// The level scene of the play tests with a profile on a store in memory and the shop.
class StoreTest : public ::testing::Test, public LevelFixture {
 protected:
  StoreTest() {
    world.SetStore(store.get());
    profile = world.CreateObject("Profile")->AddComponent<PlayerPrefsManager>();
    profile->Init();
    shop = world.CreateObject("Shop")->AddComponent<StoreManager>();
    shop->storePanel = Panel("StorePanel");
    shop->storeMoneyText = world.CreateObject("ShopMoney")->AddComponent<Text>();
  }
  // The stores and the host are members here and go before the world does.
  ~StoreTest() override {
    world.SetStore(nullptr);
    world.SetHost(nullptr);
  }
  // Counts the coin clip over the whole play history, so a test that needs one purchase compares
  // the count before and after. Adding the bool adds 1 for each match.
  int CoinSounds() const {
    int plays = 0;
    for (const std::string& clip : audio->playedClips()) plays += clip == audio->coinClip;
    return plays;
  }
  // Returns the newest popup ever shown, which may belong to an earlier step. To prove that
  // nothing popped up, compare the number of messages instead.
  std::string LastPopup() const { return popups->shownMessages().empty() ? "" : popups->shownMessages().back(); }

  std::unique_ptr<SqliteKeyValueStore> store = SqliteKeyValueStore::OpenInMemory();
  SimulatedHost host;
  PlayerPrefsManager* profile = nullptr;
  StoreManager* shop = nullptr;
};

struct Purchase {
  int index;
  int money;
  int moneyAfter;
  int visitorRefresh, vehicleRefresh, vipParcking;  // props held afterwards
  std::string popup;                                // "" when none
};

TEST_F(StoreTest, BuyToolsFollowsThePriceTableAndAlwaysPlaysTheCoinSound) {
  // The prices follow from the rows: 100 for index 1, 250 - 150 = 100 for index 2, and 120 for
  // index 3. The rows with 99 and 119 are one coin short. 0 and 4 lie just outside the valid range
  // and change nothing, without a popup.
  const Purchase cases[] = {
      {1, 100, 0, 1, 0, 0, "人物排队刷新道具购买成功"},
      {1, 99, 99, 0, 0, 0, "金币不足，购买失败"},
      {2, 250, 150, 0, 1, 0, "车辆位置刷新道具购买成功"},
      {3, 120, 0, 0, 0, 1, "启动VIP车位道具购买成功"},
      {3, 119, 119, 0, 0, 0, "金币不足，购买失败"},
      {0, 500, 500, 0, 0, 0, ""},
      {4, 500, 500, 0, 0, 0, ""},
  };
  for (const Purchase& buy : cases) {
    SCOPED_TRACE("index " + std::to_string(buy.index) + " with " + std::to_string(buy.money));
    // One profile serves the whole table, so the balance and all three counts are set anew for
    // each row.
    profile->SetMoney(buy.money);
    profile->SetVisitorRefreshNum(0);
    profile->SetVehicleRefreshNum(0);
    profile->SetVipParckingNum(0);
    const size_t popupsBefore = popups->shownMessages().size();
    const int soundsBefore = CoinSounds();

    shop->BuyTools(buy.index);

    // The sound belongs to the press and not to the sale: it also plays for refused purchases and
    // invalid indexes.
    EXPECT_EQ(CoinSounds(), soundsBefore + 1);
    EXPECT_EQ(profile->money(), buy.moneyAfter);
    // The fallback of -1 is no possible balance here, so a value that was never stored cannot pass
    // for the expected 0.
    EXPECT_EQ(store->GetInt("Money", -1), buy.moneyAfter) << "the balance is stored at once";
    EXPECT_EQ(profile->visitorRefreshNum(), buy.visitorRefresh);
    EXPECT_EQ(profile->vehicleRefreshNum(), buy.vehicleRefresh);
    EXPECT_EQ(profile->vipParckingNum(), buy.vipParcking);
    if (buy.popup.empty())
      EXPECT_EQ(popups->shownMessages().size(), popupsBefore);
    else
      EXPECT_EQ(LastPopup(), buy.popup);
  }
}

TEST_F(StoreTest, TheShopOpensPausedWithTheBalanceAndReportsNine) {
  profile->SetMoney(230);
  shop->OpenOrClosePanel(true);
  EXPECT_TRUE(log.Contains("上报状态(未发出): 9"));
  EXPECT_TRUE(game->isPause());
  EXPECT_EQ(shop->storeMoneyText->text, "230");
  Advance(0.55f);
  EXPECT_TRUE(shop->storePanel->activeSelf());
  // A purchase while the shop is open shows the new balance there at once.
  shop->BuyTools(1);
  EXPECT_EQ(shop->storeMoneyText->text, std::to_string(profile->money()));
  // Without this check a refused purchase would go unnoticed: label and balance would agree at
  // 230. The purchase leaves 130.
  EXPECT_LT(profile->money(), 230);

  shop->OpenOrClosePanel(false);
  EXPECT_FALSE(game->isPause());
  Advance(0.55f);
  EXPECT_FALSE(shop->storePanel->activeSelf());
}

TEST_F(StoreTest, TheCoinVideoPaysOnlyWhenWatchedToTheEnd) {
  world.SetHost(&host);
  // Outside test mode the video stays open on the simulated host until the test closes or finishes
  // it, so the reward depends on how it ends.
  Constant::instance->isTest = false;
  profile->SetMoney(10);

  shop->GetMoney(80);
  host.CloseVideo();
  // Pump carries the host's result into the world; the assertions only mean something after it.
  host.Pump(world);
  world.Tick(playtest::kFrame);
  EXPECT_EQ(profile->money(), 10);
  EXPECT_EQ(CoinSounds(), 0);

  shop->GetMoney(80);
  host.FinishVideo();
  host.Pump(world);
  // 10 + 80 = 90. The video closed early added nothing, neither then nor later.
  EXPECT_EQ(profile->money(), 90);
  EXPECT_EQ(CoinSounds(), 1);
  EXPECT_EQ(LastPopup(), "恭喜获得80金币奖励");
}

// A second world made later holds the current context; the shop still sells
// from its own world's profile.
TEST_F(StoreTest, TheShopSpendsItsOwnWorldsCoinsWhileAnotherWorldLives) {
  World other;
  auto* otherProfile = other.CreateObject("Profile")->AddComponent<PlayerPrefsManager>();
  otherProfile->SetMoney(500);
  // States the precondition. If the shared instance were still this world's profile, the test
  // would pass without showing anything.
  ASSERT_EQ(PlayerPrefsManager::instance.get(), otherProfile);
  // Exactly the price of one prop, so a balance of 0 proves that it was paid here and once.
  profile->SetMoney(PropOf(PropKind::VehicleRefresh).price);
  shop->BuyTools(2);
  EXPECT_EQ(profile->money(), 0);
  EXPECT_EQ(profile->vehicleRefreshNum(), 1);
  EXPECT_EQ(otherProfile->money(), 500);
  EXPECT_EQ(otherProfile->vehicleRefreshNum(), 0);
}

// The shop's buttons carry their index or amount in the scene file.
TEST_F(StoreTest, SceneButtonsPassTheirArgumentAndAButtonWithoutOneDoesNothing) {
  // Two sets of readers are needed: the platform's for Text and Button, and the screens' for
  // StoreManager.
  ComponentRegistry registry;
  RegisterPlatformComponents(registry);
  RegisterScreenReaders(registry);
  const auto description = ParseJson(R"({"objects": [
      {"name": "SceneShop",
       "components": [{"type": "StoreManager", "storePanel": "SceneShop/Panel",
                       "storeMoneyText": "SceneShop/Panel/Coins"}],
       "children": [{"name": "Panel", "children": [{"name": "Coins", "components": [{"type": "Text"}]}]}]},
      {"name": "BuyVip", "components": [{"type": "Button",
        "onClick": [{"target": "SceneShop", "call": "StoreManager.BuyTools", "arg": 3}]}]},
      {"name": "Video", "components": [{"type": "Button",
        "onClick": [{"target": "SceneShop", "call": "StoreManager.GetMoney", "arg": 60}]}]},
      {"name": "Broken", "components": [{"type": "Button",
        "onClick": [{"target": "SceneShop", "call": "StoreManager.BuyTools"}]}]}]})",
                                     "test scene");
  ASSERT_TRUE(description);
  SceneContext context(world, nullptr);
  world.BeginConstruction();
  for (const Json& entry : (*description)["objects"]) BuildObject(world, registry, entry, nullptr, context);
  // The shop refers to its own child and the buttons refer to the shop. Links like these are
  // resolved after the loop, when every object exists.
  context.RunDeferred();
  world.EndConstruction();
  // Objects are found by name in a world that already holds the fixture's own, which is why this
  // shop is called SceneShop and not Shop.
  auto press = [&](const char* name) { world.Find(name)->GetComponent<Button>()->Click(); };
  auto* sceneShop = world.Find("SceneShop")->GetComponent<StoreManager>();
  EXPECT_EQ(sceneShop->storePanel, world.Find("Panel"));
  EXPECT_EQ(sceneShop->storeMoneyText, world.Find("Coins")->GetComponent<Text>());

  profile->SetMoney(130);
  press("BuyVip");
  EXPECT_EQ(profile->money(), 10);
  EXPECT_EQ(profile->vipParckingNum(), 1);

  press("Video");
  // No host is set here, and the 60 coins arrive with the press itself: 130 - 120 = 10, then 10 +
  // 60 = 70.
  EXPECT_EQ(profile->money(), 70);

  log.Clear();
  press("Broken");
  EXPECT_EQ(profile->money(), 70);
  EXPECT_EQ(profile->vipParckingNum(), 1);
  EXPECT_TRUE(log.Contains("点击动作缺少数值参数"));
}

}  // namespace
}  // namespace curb
