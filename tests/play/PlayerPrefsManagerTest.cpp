/*
 * Checks what PlayerPrefsManager loads, resets, shows and writes, over a store kept in memory. A
 * test first puts values into store.ints, then calls Start(), which builds the world and runs
 * Init(), and afterwards reads the getters, the hud widgets and the store. That order matters
 * because Init() does the loading.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "economy/PlayerPrefsManager.h"
#include "platform/scene/World.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "presentation/GameUIManager.h"
#include "presentation/PopupTextManager.h"

namespace curb {
namespace {

// Integers only, which is all the profile stores; counts the flushes.
class MemoryStore : public KeyValueStore {
 public:
  // Reading with [] adds a missing key as 0. A check for 0 therefore shows a write only where the
  // test stored another value first, as with the 5 in VipParckingNum.
  std::map<std::string, int> ints;
  int saves = 0;
  int GetInt(const std::string& key, int defaultValue) override {
    auto found = ints.find(key);
    return found == ints.end() ? defaultValue : found->second;
  }
  // Does not touch saves, so a change that is set but not flushed can be told from one that is.
  void SetInt(const std::string& key, int value) override { ints[key] = value; }
  std::string GetString(const std::string&, const std::string& defaultValue) override { return defaultValue; }
  void SetString(const std::string&, const std::string&) override {}
  bool HasKey(const std::string& key) override { return ints.count(key) != 0; }
  void DeleteKey(const std::string& key) override { ints.erase(key); }
  void DeleteAll() override { ints.clear(); }
  void Save() override { ++saves; }
};

class PlayerPrefsManagerTest : public ::testing::Test {
 protected:
  // Called by each test and not by SetUp, so that the test can fill the store first.
  void Start() {
    world.SetStore(&store);
    world.BeginConstruction();
    hud = world.CreateObject("Hud")->AddComponent<GameUIManager>();
    hud->vipParckingPanel.propNumText = world.CreateObject("VipNum")->AddComponent<Text>();
    hud->vipParckingPanel.useButton = world.CreateObject("VipUse");
    hud->spotParkingRevivePanel.reviveNumText = world.CreateObject("ReviveText")->AddComponent<Text>();
    hud->spotParkingRevivePanel.closeButton = world.CreateObject("Close");
    hud->spotParkingRevivePanel.useRevivePropButton = world.CreateObject("UseRevive");
    popups = world.CreateObject("Popups")->AddComponent<PopupTextManager>();
    profile = world.CreateObject("Profile")->AddComponent<PlayerPrefsManager>();
    world.EndConstruction();
    // Runs after the hud and the popups exist, because loading also shows the values and may show
    // a message.
    profile->Init();
  }

  // Declared above world, so it is destroyed after the world that points to it.
  MemoryStore store;
  World world;
  GameUIManager* hud = nullptr;
  PopupTextManager* popups = nullptr;
  PlayerPrefsManager* profile = nullptr;
};

TEST_F(PlayerPrefsManagerTest, AFreshProfileStartsWithDefaultsAndShowsThem) {
  store.ints["VipParckingNum"] = 5;  // prop counts are never read back
  Start();
  EXPECT_EQ(profile->money(), 100);
  EXPECT_EQ(profile->level(), 1);
  EXPECT_EQ(profile->reviveNum(), 3);
  EXPECT_EQ(profile->vipParckingNum(), 0);
  EXPECT_EQ(store.ints["VipParckingNum"], 0);
  EXPECT_EQ(hud->vipParckingPanel.propNumText->text, "0");
  EXPECT_FALSE(hud->vipParckingPanel.useButton->activeSelf());
  EXPECT_EQ(hud->spotParkingRevivePanel.reviveNumText->text, "（免费复活次数剩余3次）");
  EXPECT_FALSE(hud->spotParkingRevivePanel.closeButton->activeSelf());
  EXPECT_TRUE(hud->spotParkingRevivePanel.useRevivePropButton->activeSelf());

  // Reaching zero swaps the widgets: the text with the remaining count goes and the close button
  // appears.
  profile->SetReviveNum(0);
  EXPECT_FALSE(hud->spotParkingRevivePanel.reviveNumText->gameObject().activeSelf());
  EXPECT_TRUE(hud->spotParkingRevivePanel.closeButton->activeSelf());
  // Start() and SetReviveNum have flushed already, so only the difference from here counts.
  const int saves = store.saves;
  profile->SetMoney(42);
  EXPECT_EQ(store.ints["Money"], 42);
  EXPECT_EQ(store.saves, saves + 1) << "every change is flushed at once";
}

TEST_F(PlayerPrefsManagerTest, StoredFlagsAreLoadedAndASuperStartGivesOneOfEachPropOnce) {
  store.ints["guideLevel1"] = 1;
  store.ints["superPropOpening"] = 1;
  // Differs from the default of 3, so the 1 read at the end must come from the store.
  store.ints["ReviveNum"] = 1;
  Start();
  EXPECT_TRUE(profile->guideLevel4()) << "the first tutorial level done ends the tutorial";
  EXPECT_EQ(store.ints["guideLevel2"], 1);
  EXPECT_EQ(profile->vipParckingNum(), 1);
  EXPECT_EQ(profile->visitorRefreshNum(), 1);
  EXPECT_TRUE(hud->vipParckingPanel.useButton->activeSelf());
  // The flag is used up when the props are given, so the next Init() finds 0.
  EXPECT_EQ(store.ints["superPropOpening"], 0);
  EXPECT_EQ(popups->shownMessages().back(), "超级道具开局激活");
  EXPECT_EQ(profile->reviveNum(), 1);

  // Loading again starts the prop counts from 0, and with the flag cleared nothing is added.
  profile->Init();
  EXPECT_EQ(profile->vipParckingNum(), 0);
}

}  // namespace
}  // namespace curb
