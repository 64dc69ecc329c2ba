#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "economy/PlayerPrefsManager.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/storage/ResourceStore.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "screens/GameUIManager.h"
#include "presentation/LocalizationManager.h"
#include "presentation/PopupTextManager.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

// The real store, with its flushes counted.
class CountingStore : public KeyValueStore {
 public:
  // Inside the parentheses the parameter hides the member of the same name, so this moves the
  // argument into the field and the wrapper becomes the owner of the store.
  explicit CountingStore(std::unique_ptr<SqliteKeyValueStore> real) : real(std::move(real)) {}
  int GetInt(const std::string& key, int defaultValue) override { return real->GetInt(key, defaultValue); }
  void SetInt(const std::string& key, int value) override { real->SetInt(key, value); }
  std::string GetString(const std::string& key, const std::string& defaultValue) override {
    return real->GetString(key, defaultValue);
  }
  void SetString(const std::string& key, const std::string& value) override { real->SetString(key, value); }
  bool HasKey(const std::string& key) override { return real->HasKey(key); }
  void DeleteKey(const std::string& key) override { real->DeleteKey(key); }
  void DeleteAll() override { real->DeleteAll(); }
  void Save() override {
    ++saves;
    real->Save();
  }

  std::unique_ptr<SqliteKeyValueStore> real;
  int saves = 0;
};

// One start of the level scene over the store file: the display with every
// widget the profile writes, the popups and the profile, loaded by Init.
struct Session {
  // Init comes last, once every label and button it may write to is in place, so a test can read
  // the widgets as soon as the constructor returns.
  explicit Session(const fs::path& file) : store(SqliteKeyValueStore::Open(file)) {
    world.SetStore(&store);
    world.BeginConstruction();
    hud = world.CreateObject("Hud")->AddComponent<GameUIManager>();
    hud->gameMoneyText = Label("Money");
    hud->gameCurrentLevelText = Label("Level");
    hud->gameOverCurrentLevelText = Label("GameOverLevel");
    // props() takes addresses inside hud, so hud has to be set before this loop.
    for (PropButton* prop : props()) {
      prop->propNumText = Label("PropNum");
      prop->useButton = world.CreateObject("Use");
      prop->propLockPanel = world.CreateObject("Lock");
      prop->propUnLockPanel = world.CreateObject("Unlock");
    }
    for (RevivePanel* panel : {&hud->spotParkingRevivePanel, &hud->visitorRefreshRevivePanel}) {
      panel->reviveNumText = Label("ReviveNum");
      panel->closeButton = world.CreateObject("Close");
      panel->videoReviveButton = world.CreateObject("Video");
      panel->useRevivePropButton = world.CreateObject("UseRevive");
    }
    popups = world.CreateObject("Popups")->AddComponent<PopupTextManager>();
    profile = world.CreateObject("Profile")->AddComponent<PlayerPrefsManager>();
    world.EndConstruction();
    profile->Init();
  }

  Text* Label(const std::string& name) { return world.CreateObject(name)->AddComponent<Text>(); }
  std::vector<PropButton*> props() {
    return {&hud->visitorRefreshPanel, &hud->vehicleRefreshPanel, &hud->vipParckingPanel};
  }

  // Members are destroyed from the bottom up: the world first, then the store it points to, then
  // the localization, and last the resources whose address the localization was given.
  ResourceStore resources{CURBSIDE_RESOURCES};
  ScopedLocalization localization{&resources, "zh"};
  CountingStore store;  // outlives the scene
  World world;
  GameUIManager* hud = nullptr;
  PopupTextManager* popups = nullptr;
  PlayerPrefsManager* profile = nullptr;
};

// A fresh folder per test; tests run in parallel processes.
class PlayerPrefsManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two runs of the same test apart. The folder is still wiped first,
    // because an id can come round again after a run that never reached TearDown.
    dir = fs::temp_directory_path() /
          ("curbside-profile-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
           "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "store.db";
  }
  void TearDown() override {
    session.reset();
    fs::remove_all(dir);
  }

  // The previous scene and its store are gone before the next start opens the file.
  Session& Start() {
    session.reset();
    session = std::make_unique<Session>(file);
    return *session;
  }
  // Writes keys straight into the file, as an earlier run left them.
  void Stored(const std::vector<std::pair<std::string, int>>& values) {
    auto store = SqliteKeyValueStore::Open(file);
    for (const auto& [key, value] : values) store->SetInt(key, value);
  }
  int StoredInt(const std::string& key) { return SqliteKeyValueStore::Open(file)->GetInt(key, -1); }
  // A start from a store holding only `key` = `value`, the log cleared before it.
  Session& StartFromOnly(const std::string& key, int value) {
    session.reset();
    fs::remove_all(dir);
    fs::create_directories(dir);
    Stored({{key, value}});
    log.Clear();
    return Start();
  }

  LogCapture log;
  fs::path dir;
  fs::path file;
  std::unique_ptr<Session> session;
};

// An empty reference counts as hidden, so a check for hidden also passes on a widget nobody wired;
// Session fills in each one that is asked about here.
bool Shown(const Ref<GameObject>& object) { return object && object->activeSelf(); }

TEST_F(PlayerPrefsManagerTest, AFreshStoreStartsOnDefaultsAndShowsThem) {
  Session& s = Start();
  PlayerPrefsManager& p = *s.profile;
  EXPECT_EQ(p.money(), 100);
  EXPECT_EQ(p.level(), 1);
  EXPECT_EQ(p.reviveNum(), 3);
  EXPECT_FALSE(p.guideLevel1() || p.guideLevel2() || p.guideLevel3() || p.guideLevel4() || p.superPropOpening());
  EXPECT_EQ(s.hud->gameMoneyText->text, "100");
  // The level caption is the run's to show, not the stored level's.
  EXPECT_EQ(s.hud->gameCurrentLevelText->text, "");
  for (PropButton* prop : s.props()) {
    EXPECT_EQ(prop->propNumText->text, "0");
    EXPECT_FALSE(Shown(prop->useButton));
  }
  for (RevivePanel* panel : {&s.hud->spotParkingRevivePanel, &s.hud->visitorRefreshRevivePanel}) {
    EXPECT_EQ(panel->reviveNumText->text, "（免费复活次数剩余3次）");
    EXPECT_TRUE(Shown(&panel->reviveNumText->gameObject()));
    EXPECT_TRUE(Shown(panel->useRevivePropButton));
    EXPECT_FALSE(Shown(panel->closeButton));
    EXPECT_FALSE(Shown(panel->videoReviveButton));
  }
  // Init writes what it loaded, so the defaults are in the file from the first start.
  EXPECT_EQ(StoredInt("Money"), 100);
  EXPECT_EQ(StoredInt("ReviveNum"), 3);
  // A missing key would read as -1, so 0 proves that the cleared flag was really written.
  EXPECT_EQ(StoredInt("guideLevel1"), 0);
}

// Each property is set in one run, read from the file by a second connection
// while the first is still open (written at once, nothing waits for a close),
// then seen by the next start.
TEST_F(PlayerPrefsManagerTest, EveryKeyIsWrittenAtOnceAndTheNextStartSeesWhatItReadsBack) {
  using Set = std::function<void(PlayerPrefsManager&)>;
  using Get = std::function<int(const PlayerPrefsManager&)>;
  // The stored field is the integer expected in the file right after set, and afterRestart is what
  // get must answer in the next start. They differ where loading changes the value: five visitor
  // refreshes are stored as 5 and come back as 0.
  struct Case {
    const char* key;
    int stored;
    Set set;
    Get get;
    int afterRestart;
  };
  const Case cases[] = {
      {"Money", 250, [](auto& p) { p.SetMoney(250); }, [](auto& p) { return p.money(); }, 250},
      {"Level", 7, [](auto& p) { p.SetLevel(7); }, [](auto& p) { return p.level(); }, 7},
      {"ReviveNum", 1, [](auto& p) { p.SetReviveNum(1); }, [](auto& p) { return p.reviveNum(); }, 1},
      {"ReviveNum", 0, [](auto& p) { p.SetReviveNum(0); }, [](auto& p) { return p.reviveNum(); }, 0},
      // Prop counts are stored but a new start begins without props.
      {"VisitorRefreshNum", 5, [](auto& p) { p.SetVisitorRefreshNum(5); },
       [](auto& p) { return p.visitorRefreshNum(); }, 0},
      {"VehicleRefreshNum", 6, [](auto& p) { p.SetVehicleRefreshNum(6); },
       [](auto& p) { return p.vehicleRefreshNum(); }, 0},
      {"VipParckingNum", 2, [](auto& p) { p.SetVipParckingNum(2); }, [](auto& p) { return p.vipParckingNum(); }, 0},
      {"guideLevel1", 1, [](auto& p) { p.SetGuideLevel1(true); }, [](auto& p) { return int(p.guideLevel1()); }, 1},
      {"guideLevel2", 1, [](auto& p) { p.SetGuideLevel2(true); }, [](auto& p) { return int(p.guideLevel2()); }, 1},
      {"guideLevel3", 1, [](auto& p) { p.SetGuideLevel3(true); }, [](auto& p) { return int(p.guideLevel3()); }, 1},
      {"guideLevel4", 1, [](auto& p) { p.SetGuideLevel4(true); }, [](auto& p) { return int(p.guideLevel4()); }, 1},
      // A stored super start is read back as one of each prop, and used up.
      {"superPropOpening", 1, [](auto& p) { p.SetSuperPropOpening(true); },
       [](auto& p) { return p.vipParckingNum(); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.stored));
    // The session must let go of the file before its folder is removed. ReviveNum appears twice in
    // the table, and the empty folder makes both cases begin from the default of 3.
    session.reset();
    fs::remove_all(dir);
    fs::create_directories(dir);
    Session& s = Start();
    // Init writes to the store too, so the count is taken after the start and only the difference
    // made by one setter is compared.
    const int saves = s.store.saves;
    c.set(*s.profile);
    EXPECT_EQ(s.store.saves, saves + 1) << "every change is flushed at once";
    EXPECT_EQ(StoredInt(c.key), c.stored);

    // This destroys the Session behind s, which must not be used below.
    Session& next = Start();
    EXPECT_EQ(c.get(*next.profile), c.afterRestart);
  }
}

// The rule runs one way, from the first flag to the others: 1, 0, 0, 0 loads as four finished
// tutorials and is written back that way, while a finished third tutorial leaves the second one
// open.
TEST_F(PlayerPrefsManagerTest, AFinishedFirstTutorialMarksTheOtherThreeDoneAtTheNextStart) {
  Stored({{"guideLevel1", 1}, {"guideLevel2", 0}, {"guideLevel3", 0}, {"guideLevel4", 0}});
  Session& s = Start();
  EXPECT_TRUE(s.profile->guideLevel2() && s.profile->guideLevel3() && s.profile->guideLevel4());
  session.reset();
  for (const char* key : {"guideLevel1", "guideLevel2", "guideLevel3", "guideLevel4"}) EXPECT_EQ(StoredInt(key), 1) << key;

  Stored({{"guideLevel1", 0}, {"guideLevel2", 0}, {"guideLevel3", 1}, {"guideLevel4", 0}});
  Session& without = Start();
  EXPECT_FALSE(without.profile->guideLevel2()) << "only the first tutorial ends the others";
  EXPECT_TRUE(without.profile->guideLevel3());
}

// Revives are seeded with 1 instead of the default 3, so the check on them shows that the gift
// does not refill them.
TEST_F(PlayerPrefsManagerTest, ASuperStartGivesOneOfEachPropOnce) {
  Stored({{"superPropOpening", 1}, {"ReviveNum", 1}});
  Session& s = Start();
  EXPECT_EQ(s.profile->visitorRefreshNum(), 1);
  EXPECT_EQ(s.profile->vehicleRefreshNum(), 1);
  EXPECT_EQ(s.profile->vipParckingNum(), 1);
  for (PropButton* prop : s.props()) {
    EXPECT_EQ(prop->propNumText->text, "1");
    EXPECT_TRUE(Shown(prop->useButton));
  }
  EXPECT_FALSE(s.profile->superPropOpening());
  EXPECT_EQ(s.popups->shownMessages().back(), "超级道具开局激活");
  EXPECT_EQ(s.profile->reviveNum(), 1);

  // The first start used up the flag, so this one gives nothing and shows no popup, and the gifted
  // props do not carry over either.
  Session& next = Start();
  EXPECT_EQ(next.profile->vipParckingNum(), 0);
  EXPECT_TRUE(next.popups->shownMessages().empty());
}

TEST_F(PlayerPrefsManagerTest, RunningOutOfFreeRevivesSwapsBothRevivePanelsToCloseAndVideo) {
  Stored({{"ReviveNum", 1}});
  Session& s = Start();
  EXPECT_EQ(s.hud->visitorRefreshRevivePanel.reviveNumText->text, "（免费复活次数剩余1次）");
  // The swap has to come from the setter alone, in the running scene and without another Init.
  s.profile->SetReviveNum(0);
  for (RevivePanel* panel : {&s.hud->spotParkingRevivePanel, &s.hud->visitorRefreshRevivePanel}) {
    EXPECT_FALSE(Shown(&panel->reviveNumText->gameObject()));
    EXPECT_TRUE(Shown(panel->closeButton));
    EXPECT_TRUE(Shown(panel->videoReviveButton));
    EXPECT_FALSE(Shown(panel->useRevivePropButton));
  }
}

// The line is written when the count changes, so a switch in between must
// write it again in the new language.
TEST_F(PlayerPrefsManagerTest, TheFreeReviveLineFollowsALanguageSwitch) {
  Stored({{"ReviveNum", 2}});
  Session& s = Start();
  LocalizationManager::GetInstance().SwitchLanguage();
  for (RevivePanel* panel : {&s.hud->spotParkingRevivePanel, &s.hud->visitorRefreshRevivePanel})
    EXPECT_EQ(panel->reviveNumText->text, "(Free revives left: 2)");
  LocalizationManager::GetInstance().SwitchLanguage();
  EXPECT_EQ(s.hud->visitorRefreshRevivePanel.reviveNumText->text, "（免费复活次数剩余2次）");
}

// The run reports each level it starts; the profile keeps the furthest stop
// (level less one) over every play, and a play that passes the best it
// started with gets its moment once.
TEST_F(PlayerPrefsManagerTest, TheBestRunOutlivesTheStoreOnlyRisesAndItsMomentComesOncePerPlay) {
  auto reach = [&](Session& s, int level) { PlayContext::Of(s.world).runChanged.Raise(RunValue::Level, level); };
  auto moments = [](Session& s) {
    int count = 0;
    for (const std::string& message : s.popups->shownMessages()) count += message.rfind("新纪录", 0) == 0;
    return count;
  };
  Session& first = Start();
  EXPECT_EQ(first.profile->bestRun(), 0);
  for (int level : {1, 2, 5, 3}) reach(first, level);
  EXPECT_EQ(first.profile->bestRun(), 4);
  EXPECT_EQ(moments(first), 0) << "a first play has no best to pass";
  EXPECT_FALSE(first.profile->newBestThisPlay());

  Session& second = Start();  // the store is closed and opened again
  EXPECT_EQ(second.profile->bestRun(), 4);
  for (int level : {1, 2, 3, 4, 5}) reach(second, level);
  EXPECT_EQ(moments(second), 0) << "equal is not better";
  for (int level : {6, 7, 8}) reach(second, level);
  EXPECT_EQ(second.profile->bestRun(), 7);
  EXPECT_EQ(second.popups->shownMessages().back(), "新纪录！最佳：第5站");
  EXPECT_EQ(moments(second), 1);
  EXPECT_TRUE(second.profile->newBestThisPlay());
  reach(second, 2);  // a restart of the warm-up within the play
  EXPECT_EQ(StoredInt("BestRun"), 7);

  Session& third = Start();
  EXPECT_FALSE(third.profile->newBestThisPlay());
  EXPECT_EQ(third.profile->bestRun(), 7);
}

TEST_F(PlayerPrefsManagerTest, UnLockPropBelowLevelTwoHidesBothOverlaysAndGivesNothing) {
  Session& s = Start();
  s.profile->UnLockProp();
  for (PropButton* prop : s.props()) {
    EXPECT_FALSE(Shown(prop->propLockPanel));
    EXPECT_FALSE(Shown(prop->propUnLockPanel));
    EXPECT_EQ(prop->propNumText->text, "0");
  }
  EXPECT_FALSE(s.profile->guideLevel2());
  EXPECT_FALSE(s.profile->propsUnlocked());
  EXPECT_TRUE(s.popups->shownMessages().empty());
}

TEST_F(PlayerPrefsManagerTest, UnLockPropFromLevelTwoUnlocksAndGivesTheGiftOnlyOnce) {
  Stored({{"Level", 2}});
  Session& s = Start();
  s.profile->UnLockProp();
  s.profile->UnLockProp();
  EXPECT_EQ(s.profile->visitorRefreshNum(), 1);
  EXPECT_EQ(s.profile->vehicleRefreshNum(), 1);
  EXPECT_EQ(s.profile->vipParckingNum(), 1);
  EXPECT_EQ(s.popups->shownMessages(),
            (std::vector<std::string>{"获得人物排队刷新道具*1", "获得车辆位置刷新道具*1", "获得VIP车位道具*1"}));
  for (PropButton* prop : s.props()) {
    EXPECT_FALSE(Shown(prop->propLockPanel));
    EXPECT_TRUE(Shown(prop->propUnLockPanel));
    EXPECT_TRUE(Shown(prop->useButton));
  }
  EXPECT_EQ(StoredInt("guideLevel2"), 1);
  EXPECT_TRUE(s.profile->propsUnlocked());
}

TEST_F(PlayerPrefsManagerTest, ACorruptStoreIsMovedAsideAndTheProfileStartsOnDefaults) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // Start opens it. They lack the header an SQLite file begins with, and the 9999 must not turn up
  // as money.
  std::ofstream(file, std::ios::binary) << "Money=9999 but not a database";
  Session& s = Start();
  EXPECT_EQ(s.profile->money(), 100);
  EXPECT_EQ(s.profile->level(), 1);
  EXPECT_EQ(s.profile->reviveNum(), 3);
  EXPECT_FALSE(s.profile->guideLevel1());
  EXPECT_TRUE(fs::exists(dir / "store.db.corrupt-1")) << "the broken file is kept, not overwritten";

  s.profile->SetMoney(40);
  // 40 differs from the default of 100, so it can only have come from the file.
  EXPECT_EQ(Start().profile->money(), 40) << "the fresh store keeps what is set from now on";
}

}  // namespace
}  // namespace curb

namespace curb {
namespace {

// Values no play can leave behind (an edited or damaged file) are clamped
// with a warning naming the key, and the clamped value is what is stored.
TEST_F(PlayerPrefsManagerTest, StoredValuesOutsideWhatPlayCanReachAreClampedWithAWarning) {
  struct Case {
    const char* key;
    int stored;
    int loaded;
  };
  const Case cases[] = {
      {"Money", -50, 0},
      {"Money", INT_MAX, PlayerPrefsManager::kMaxMoney},
      {"Money", PlayerPrefsManager::kMaxMoney, PlayerPrefsManager::kMaxMoney},
      {"Level", 0, 1},
      {"Level", -3, 1},
      {"Level", INT_MAX, PlayerPrefsManager::kMaxLevel},
      {"ReviveNum", -1, 0},
      {"ReviveNum", 500, 3},
      {"ReviveNum", 0, 0},
      {"BestRun", -7, 0},
      {"BestRun", INT_MAX, PlayerPrefsManager::kMaxLevel},
      {"BestRun", 12, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.stored));
    Session& s = StartFromOnly(c.key, c.stored);
    const std::map<std::string, int> loaded = {
        {"Money", s.profile->money()},           {"Level", s.profile->level()},
        {"ReviveNum", s.profile->reviveNum()}, {"BestRun", s.profile->bestRun()},
    };
    EXPECT_EQ(loaded.at(c.key), c.loaded);
    const bool outside = c.stored != c.loaded;
    EXPECT_EQ(log.Contains(std::string("存档中 ") + c.key, LogLevel::Warning), outside);
    session.reset();
    EXPECT_EQ(StoredInt(c.key), c.loaded) << "the clamped value is what the store keeps";
  }
}

// A flag is true for any non-zero integer, as stored profiles have always
// been read: an edited or old -1 means done, never "not done".
TEST_F(PlayerPrefsManagerTest, StoredFlagsReadNonZeroAsTrueWithoutAWarning) {
  struct Case {
    const char* key;
    int stored;
    bool done;
  };
  const Case cases[] = {
      {"guideLevel1", -1, true}, {"guideLevel1", 7, true}, {"guideLevel1", 0, false},
      {"guideLevel3", -1, true}, {"guideLevel4", INT_MIN, true}, {"superPropOpening", -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.stored));
    Session& s = StartFromOnly(c.key, c.stored);
    const std::string key = c.key;
    if (key == "superPropOpening")  // used up at once: it reads back as the props it gave
      EXPECT_EQ(s.profile->visitorRefreshNum(), c.done ? 1 : 0);
    else if (key == "guideLevel1")
      EXPECT_EQ(s.profile->guideLevel1(), c.done);
    else if (key == "guideLevel3")
      EXPECT_EQ(s.profile->guideLevel3(), c.done);
    else
      EXPECT_EQ(s.profile->guideLevel4(), c.done);
    EXPECT_FALSE(log.Contains(std::string("存档中 ") + c.key, LogLevel::Warning));
  }
}

}  // namespace
}  // namespace curb
