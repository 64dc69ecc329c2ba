// The flow between the title and level scenes behind the loading screen,
// what survives a reload and what it is bound to afterwards, the level-start
// banner, and the level scene's panel controls as the player presses them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/curbside/Registration.h"
#include "run/GameManager.h"
#include "economy/Constant.h"
#include "screens/GameOverManager.h"
#include "economy/PlayerPrefsManager.h"
#include "screens/TipsManager.h"
#include "level/LevelManager.h"
#include "platform/host/SimulatedHost.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Renderers.h"
#include "platform/scene/World.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneManager.h"
#include "platform/storage/ResourceStore.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "screens/GameUIManager.h"
#include "presentation/LanguageSwitch.h"
#include "screens/LoadingManager.h"
#include "presentation/PopupTextManager.h"
#include "presentation/LocalizationManager.h"
#include "presentation/LocalizationText.h"
#include "screens/RankingListInfo.h"
#include "screens/RankingListManager.h"
#include "screens/SettingManager.h"
#include "tests/scenes/GameSceneFixture.h"

namespace curb {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

GameObject* At(World& world, const std::string& path) { return SceneContext(world, nullptr).FindObject(path); }

template <class T>
T* At(World& world, const std::string& path) {
  GameObject* found = At(world, path);
  return found ? found->GetComponent<T>() : nullptr;
}

// The program from the title scene on: every reader, the real resources, a
// store in memory and the channel in test mode.
class SceneFlow : public ::testing::Test {
 protected:
  SceneFlow() {
    RegisterAllComponents(registry);
    world.SetResources(&resources);
    world.SetStore(store.get());
    world.SetScenes(&scenes);
    world.SetHost(&host);
    Constant::Create(world, {.isTest = true});
  }

  // The numbers reported to the host, in order.
  std::vector<int> StatesReported() const {
    std::vector<int> states;
    for (const HostCall& call : host.calls())
      if (call.method == "changeState" && !call.args.empty() && std::holds_alternative<int>(call.args[0]))
        states.push_back(std::get<int>(call.args[0]));
    return states;
  }

  void Run(float seconds) { world.RunFrames(static_cast<int>(seconds / kFrame + 0.5f), kFrame); }
  bool RunUntil(const std::function<bool()>& done, float seconds) { return world.RunUntil(done, seconds, kFrame); }
  // `before`: the level controller of a scene since unloaded (a new one may reuse its address).
  bool InLevelScene(const std::weak_ptr<GameObject>* before = nullptr) {
    if (scenes.activeSceneName() != "Game" || !GameManager::instance) return false;
    return !before || before->expired();
  }

  LogCapture log;
  ResourceStore resources{CURBSIDE_RESOURCES};
  std::unique_ptr<SqliteKeyValueStore> store = SqliteKeyValueStore::OpenInMemory();
  ScopedLocalization localization{{.resources = &resources, .store = store.get(), .channel = {}, .language = "zh"}};
  ComponentRegistry registry;
  SimulatedHost host;  // answers only where a test turns test mode off
  World world;
  SceneManager scenes{world, resources, registry};
};

TEST_F(SceneFlow, TheTitleScenePassesOnToTheLevelSceneBehindABarThatFillsInTwoSeconds) {
  Constant::instance->isTest = false;
  ASSERT_TRUE(scenes.LoadSceneNow("Main"));
  world.Tick(kFrame);
  EXPECT_EQ(StatesReported(), (std::vector<int>{1, 2})) << "the title scene reports 1, its load of the level scene 2";
  LoadingManager* loading = LoadingManager::instance;
  ASSERT_NE(loading, nullptr);
  ASSERT_NE(loading->loadingPanel, nullptr);
  ASSERT_NE(loading->loadingSlider, nullptr);
  EXPECT_TRUE(loading->loadingPanel->activeInHierarchy());

  Run(1.0f);
  EXPECT_NEAR(loading->loadingSlider->value(), 0.5f, 1e-3f);
  EXPECT_EQ(scenes.activeSceneName(), "Main") << "the scene waits for the bar";
  Run(1.0f);
  EXPECT_FLOAT_EQ(loading->loadingSlider->value(), 1.0f);
  ASSERT_TRUE(RunUntil([&] { return InLevelScene(); }, 0.2f));
  EXPECT_TRUE(loading->loadingPanel->activeInHierarchy()) << "the panel stays half a second longer";
  Run(0.55f);
  EXPECT_FALSE(loading->loadingPanel->activeInHierarchy());
  EXPECT_EQ(LoadingManager::instance, loading);
}

// The title and the loading screen over it name the best run, read again
// each time the loading screen comes back; a stored value no play can leave
// is logged and read as none.
TEST_F(SceneFlow, TheTitleNamesTheBestRunAndABadStoredOneAsNone) {
  store->SetInt("BestRun", 7);
  ASSERT_TRUE(scenes.LoadSceneNow("Main"));
  world.Tick(kFrame);
  Text* title = At<Text>(world, "Canvas/BestRun");
  Text* loading = At<Text>(world, "Loading/LoadingPanel/BestRun");
  ASSERT_TRUE(title && loading);
  EXPECT_EQ(title->text, "最佳：第7站");
  EXPECT_EQ(loading->text, "最佳：第7站");
  ASSERT_TRUE(RunUntil([&] { return InLevelScene() && !LoadingManager::instance->loadingPanel->activeInHierarchy(); }, 4));

  store->SetInt("BestRun", 9);
  GameManager::instance->RestartGame();  // a new play, through the loading screen
  world.Tick(kFrame);
  ASSERT_TRUE(LoadingManager::instance->loadingPanel->activeInHierarchy());
  EXPECT_EQ(loading->text, "最佳：第9站");

  for (const int bad : {-4, PlayerPrefsManager::kMaxLevel + 1}) {
    SCOPED_TRACE(bad);
    store->SetInt("BestRun", bad);
    log.Clear();
    EXPECT_EQ(PlayerPrefsManager::ReadBestRun(store.get()), bad < 0 ? 0 : PlayerPrefsManager::kMaxLevel);
    EXPECT_TRUE(log.Contains("存档中 BestRun", LogLevel::Warning));
  }
  EXPECT_EQ(PlayerPrefsManager::ReadBestRun(nullptr), 0);
}

TEST_F(SceneFlow, AfterGoingHomeAndBackOneDisplayAndOneLoadingScreenServeTheNewScene) {
  ASSERT_TRUE(scenes.LoadSceneNow("Main"));
  ASSERT_TRUE(RunUntil([&] { return InLevelScene(); }, 3));
  Run(0.6f);
  GameUIManager* hud = GameUIManager::instance;
  LoadingManager* loading = LoadingManager::instance;
  ASSERT_NE(hud, nullptr);
  GameObject* hudRoot = &hud->transform().root().gameObject();
  const std::weak_ptr<GameObject> first = GameManager::instance->gameObject().weak();

  world.FindObjectOfType<SettingManager>()->BackHome();
  ASSERT_TRUE(RunUntil([&] { return scenes.activeSceneName() == "Main"; }, 3));
  EXPECT_FALSE(hudRoot->activeSelf()) << "the title scene shows no level display";
  EXPECT_FALSE(hud->gameOverCurrentLevelText) << "the unloaded scene's widgets read as gone";
  EXPECT_FALSE(hud->spotParkingRevivePanel.closeButton);
  EXPECT_TRUE(hud->gameMoneyText) << "the display's own stay";
  ASSERT_TRUE(RunUntil([&] { return InLevelScene(&first); }, 3));
  Run(0.6f);
  EXPECT_TRUE(hudRoot->activeSelf());

  EXPECT_EQ(GameUIManager::instance, hud);
  EXPECT_EQ(world.FindObjectsOfType<GameUIManager>(true).size(), 1u);
  EXPECT_EQ(&hud->transform().root().gameObject(), hudRoot);
  EXPECT_EQ(LoadingManager::instance, loading);
  EXPECT_EQ(world.FindObjectsOfType<LoadingManager>(true).size(), 1u);

  GameManager* game = GameManager::instance;
  EXPECT_NE(hud, nullptr);
  EXPECT_EQ(hud->gameOverCurrentLevelText, At<Text>(world, "Panels/LosePanel/LevelText"));
  EXPECT_EQ(hud->spotParkingRevivePanel.closeButton, At(world, "Panels/SpotParkingRevivePanel/CloseButton"));
  EXPECT_EQ(hud->visitorRefreshRevivePanel.reviveNumText, At<Text>(world, "Panels/VisitorRevivePanel/UseReviveButton/Num"));
  ASSERT_EQ(hud->surplusVisitorText, At<TextLabel>(world, "SurplusVisitorLabel"));
  EXPECT_EQ(hud->surplusVisitorText->text, std::to_string(game->totalCanSpawnVisitors - game->pickedUpVisitors()));
  ASSERT_TRUE(hud->gameCurrentLevelText) << "its own caption, not the removed copy's";
  EXPECT_EQ(&hud->gameCurrentLevelText->transform().root().gameObject(), hudRoot);
  EXPECT_EQ(hud->gameCurrentLevelText->text, GameManager::LevelCaption(1));

  // The surviving settings button opens the new scene's settings panel.
  log.Clear();
  ASSERT_TRUE(hud->transform().Find("TopBar/SettingButton")->gameObject().GetComponent<Button>()->Click());
  EXPECT_TRUE(log.Contains("上报状态(未发出): 4"));
  EXPECT_TRUE(game->isPause());
  EXPECT_TRUE(world.FindObjectOfType<SettingManager>()->settingPanel->activeSelf());
}

// A later display hands over what it found in its scene, never what lies in
// its own tree: that goes with it, and the live display keeps its own.
TEST(DisplayHandOver, TheLiveDisplayTakesTheNewScenesWidgetsAndKeepsItsOwn) {
  World world;
  auto display = [&world](const char* root, const char* scene) {
    world.BeginConstruction();
    GameObject* canvas = world.CreateObject(root);
    auto* hud = world.CreateObject("GameUI", &canvas->transform())->AddComponent<GameUIManager>();
    hud->gameCurrentLevelText = world.CreateObject("LevelText", &canvas->transform())->AddComponent<Text>();
    hud->visitorComingPanel_Hard = world.CreateObject("Banner", &canvas->transform());
    hud->gameOverCurrentLevelText = world.CreateObject(scene)->AddComponent<Text>();
    world.EndConstruction();
    return hud;
  };
  GameUIManager* live = display("UI", "LosePanel");
  Text* ownCaption = live->gameCurrentLevelText.get();
  GameObject* ownBanner = live->visitorComingPanel_Hard.get();
  world.DestroySceneObjects();
  world.RunFrames(1);
  ASSERT_FALSE(live->gameOverCurrentLevelText) << "the first scene's panel has gone";

  GameUIManager* copy = display("UI (next scene)", "NextLosePanel");
  Text* nextLossCaption = copy->gameOverCurrentLevelText.get();
  world.RunFrames(1);
  EXPECT_EQ(GameUIManager::instance.get(), live);
  EXPECT_EQ(live->gameOverCurrentLevelText.get(), nextLossCaption);
  EXPECT_EQ(live->gameCurrentLevelText.get(), ownCaption);
  EXPECT_EQ(live->visitorComingPanel_Hard.get(), ownBanner);
  EXPECT_EQ(world.FindObjectsOfType<GameUIManager>(true).size(), 1u);
}

// ---------------------------------------------------------------- in the level scene

class PanelFlow : public ::testing::Test, public scenetest::GameScene {
 protected:
  void SetUp() override { ExpectPlayable(); }
  Button* ButtonAt(const std::string& path) { return At<Button>(world, path); }
};

// The hard banner refuses taps while it is up; a pausing panel opened
// meanwhile keeps them refused after it goes. Both banners go after 2.5 s
// of real time, also while the game is paused.
TEST_F(PanelFlow, TheLevelStartBannersHideThemselvesAndTheHardOneHoldsTapsMeanwhile) {
  GameUIManager* hud = GameUIManager::instance.get();
  ASSERT_TRUE(hud->visitorComingPanel_Normal && hud->visitorComingPanel_Hard);
  game->SetCurrentLevel(3);
  PlayContext::Of(world).layoutBuilt.Raise(true);
  hud->ShowVisitorComingPanel(true);
  Advance(0.2f);
  EXPECT_TRUE(hud->visitorComingPanel_Normal->activeSelf());
  EXPECT_TRUE(game->canClick()) << "the normal banner lets taps through";
  Advance(2.4f);
  EXPECT_FALSE(hud->visitorComingPanel_Normal->activeSelf());

  for (const bool pausedMeanwhile : {false, true}) {
    SCOPED_TRACE(pausedMeanwhile ? "paused meanwhile" : "in play");
    game->SetCurrentLevel(2);
    hud->ShowVisitorComingPanel(true);
    Advance(0.2f);
    EXPECT_TRUE(hud->visitorComingPanel_Hard->activeSelf());
    EXPECT_FALSE(game->canClick());
    if (pausedMeanwhile) game->Hold(RunHold::Panel, game);
    Advance(2.4f);
    EXPECT_FALSE(hud->visitorComingPanel_Hard->activeSelf());
    EXPECT_EQ(game->canClick(), !pausedMeanwhile);
    game->Release(RunHold::Panel, game);
    EXPECT_TRUE(game->canClick());
  }
}

// The captions follow the language when it changes, without waiting for a
// frame; setting the language it already has rewrites nothing.
TEST_F(PanelFlow, TheLevelCaptionsFollowALanguageChangeAtOnce) {
  GameUIManager* hud = GameUIManager::instance.get();
  ASSERT_TRUE(hud->gameCurrentLevelText && hud->gameOverCurrentLevelText);
  LocalizationManager& languages = LocalizationManager::GetInstance();
  languages.setLang("zh");
  game->SetCurrentLevel(3);
  const std::string chinese = GameManager::LevelCaption(3);

  languages.SwitchLanguage();
  const std::string english = GameManager::LevelCaption(3);
  ASSERT_NE(english, chinese);
  EXPECT_EQ(hud->gameCurrentLevelText->text, english);
  EXPECT_EQ(hud->gameOverCurrentLevelText->text, english);

  hud->gameCurrentLevelText->SetText("by hand");
  languages.setLang("en");
  EXPECT_EQ(hud->gameCurrentLevelText->text, "by hand") << "no change, no rewrite";
  languages.setLang("zh");
  EXPECT_EQ(hud->gameCurrentLevelText->text, chinese);
}

TEST_F(PanelFlow, TheLevelStartBannerIsTheHardOneOnLevelTwoAndOnHardLayouts) {
  GameUIManager* hud = GameUIManager::instance.get();
  ASSERT_NE(hud->visitorComingPanel_Normal, nullptr);
  ASSERT_NE(hud->visitorComingPanel_Hard, nullptr);
  struct Case {
    int level;
    bool normalLayout;
    bool hardBanner;
  };
  for (const Case& c : {Case{1, true, false}, Case{2, true, true}, Case{3, true, false}, Case{3, false, true},
                        Case{1, false, true}}) {
    SCOPED_TRACE(c.level);
    game->SetCurrentLevel(c.level);
    PlayContext::Of(world).layoutBuilt.Raise(c.normalLayout);
    hud->ShowVisitorComingPanel(false);
    hud->ShowVisitorComingPanel(true);
    EXPECT_EQ(hud->visitorComingPanel_Hard->activeSelf(), c.hardBanner);
    EXPECT_EQ(hud->visitorComingPanel_Normal->activeSelf(), !c.hardBanner);
  }
  hud->ShowVisitorComingPanel(false);
  EXPECT_FALSE(hud->visitorComingPanel_Hard->activeSelf());
  EXPECT_FALSE(hud->visitorComingPanel_Normal->activeSelf());
}

TEST_F(PanelFlow, EachHudControlOpensItsPanelWithItsStateAndThePanelsCloseControlResumes) {
  struct Case {
    const char* control;
    const char* panel;
    int state;
  };
  for (const Case& c : {Case{"UI/GameUI/TopBar/RestartButton", "Panels/RestartPanel", 5},
                        Case{"UI/GameUI/PropBar/VisitorRefresh", "Panels/VisitorRefreshUsePanel", 6},
                        Case{"UI/GameUI/PropBar/VehicleRefresh", "Panels/VehicleRefreshUsePanel", 6},
                        Case{"UI/GameUI/PropBar/VipParcking", "Panels/VipSpotParkingUsePanel", 6}}) {
    SCOPED_TRACE(c.control);
    log.Clear();
    ASSERT_TRUE(ButtonAt(c.control)->Click());
    EXPECT_TRUE(log.Contains("上报状态(未发出): " + std::to_string(c.state)));
    EXPECT_TRUE(game->isPause());
    Advance(0.55f);
    ASSERT_TRUE(ButtonAt(std::string(c.panel) + "/CloseButton")->Click());
    EXPECT_FALSE(game->isPause());
    Advance(0.55f);
    EXPECT_FALSE(At(world, c.panel)->activeSelf());
  }
}

// On a fresh profile each use panel offers its tutorial gift once.
TEST_F(PanelFlow, EachUsePanelOffersItsTutorialGiftOnceOnAFreshProfile) {
  PlayerPrefsManager* profile = PlayerPrefsManager::instance;
  ASSERT_NE(profile, nullptr);
  struct Case {
    const char* control;
    const char* panel;
    std::function<int()> count;
  };
  for (const Case& c : {Case{"UI/GameUI/PropBar/VisitorRefresh", "Panels/VisitorRefreshUsePanel",
                             [&] { return profile->visitorRefreshNum(); }},
                        Case{"UI/GameUI/PropBar/VehicleRefresh", "Panels/VehicleRefreshUsePanel",
                             [&] { return profile->vehicleRefreshNum(); }},
                        Case{"UI/GameUI/PropBar/VipParcking", "Panels/VipSpotParkingUsePanel",
                             [&] { return profile->vipParckingNum(); }}}) {
    SCOPED_TRACE(c.control);
    const std::string gift = std::string(c.panel) + "/GiftButton";
    const int before = c.count();
    ASSERT_TRUE(ButtonAt(c.control)->Click());
    Advance(0.55f);
    ASSERT_TRUE(At(world, gift)->activeInHierarchy());
    ASSERT_TRUE(ButtonAt(gift)->Click());
    EXPECT_EQ(c.count(), before + 1);
    Advance(0.55f);
    EXPECT_FALSE(At(world, c.panel)->activeSelf());
    ASSERT_TRUE(ButtonAt(c.control)->Click());
    Advance(0.55f);
    EXPECT_FALSE(At(world, gift)->activeSelf()) << "given once";
    ASSERT_TRUE(ButtonAt(std::string(c.panel) + "/CloseButton")->Click());
    Advance(0.55f);
  }
}

TEST_F(PanelFlow, EscapeOpensTheSettingsInPlayClosesThemAndLeavesOtherPanelsAlone) {
  GameObject* settings = At(world, "Panels/SettingPanel");
  ASSERT_NE(settings, nullptr);
  auto escape = [&] {
    world.input().SetKeyDown(Key::Escape);
    Advance(kFrame);
    world.input().SetKeyUp(Key::Escape);
    Advance(0.55f);
  };
  escape();
  EXPECT_TRUE(settings->activeSelf());
  EXPECT_TRUE(log.Contains("上报状态(未发出): 4"));
  EXPECT_TRUE(game->isPause());
  escape();
  EXPECT_FALSE(settings->activeSelf());
  EXPECT_FALSE(game->isPause());

  ASSERT_TRUE(ButtonAt("UI/GameUI/TopBar/RestartButton")->Click());
  Advance(0.55f);
  escape();
  EXPECT_FALSE(settings->activeSelf()) << "closing it would unpause under the restart panel";
  EXPECT_TRUE(game->isPause());
}

TEST_F(PanelFlow, TheRestartPanelsConfirmStartsTheSameLevelAgain) {
  game->SetCurrentLevel(3);
  game->Init();
  const std::string name = game->currentLevelName;
  ASSERT_TRUE(ButtonAt("UI/GameUI/TopBar/RestartButton")->Click());
  Advance(0.55f);
  ASSERT_TRUE(ButtonAt("Panels/RestartPanel/ConfirmButton")->Click());
  EXPECT_FALSE(game->isPause());
  EXPECT_EQ(game->currentLevel(), 3);
  EXPECT_EQ(game->currentLevelName, name);
  Advance(0.55f);
  EXPECT_FALSE(tips->restartPanel->activeSelf());
}

TEST_F(PanelFlow, DecliningEitherReviveLosesTheLevelAndTheLossPanelRetriesIt) {
  ASSERT_NE(PlayerPrefsManager::instance, nullptr);
  PlayerPrefsManager::instance->SetReviveNum(0);  // the offers now show their close control
  GameOverManager* end = GameOverManager::instance;
  ASSERT_NE(end, nullptr);
  struct Case {
    const char* panel;
    void (TipsManager::*open)(bool);
    bool TipsManager::*opened;
  };
  for (const Case& c : {Case{"Panels/SpotParkingRevivePanel", &TipsManager::OpenOrCloseSpotParkingRevive,
                             &TipsManager::spotParkingRevivePanelIsOpened},
                        Case{"Panels/VisitorRevivePanel", &TipsManager::OpenOrCloseVisitorRevive,
                             &TipsManager::visitorRevivePanelIsOpened}}) {
    SCOPED_TRACE(c.panel);
    const int level = game->currentLevel();
    (tips->*c.open)(true);
    Advance(0.55f);
    ASSERT_TRUE(ButtonAt(std::string(c.panel) + "/CloseButton")->Click());
    EXPECT_TRUE(game->gameOver());
    EXPECT_FALSE(tips->*c.opened);
    EXPECT_TRUE(end->isLosePanelOpend);
    EXPECT_TRUE(game->isPause()) << "the loss panel's pause outlasts the closed offer";

    Advance(0.55f);
    ASSERT_TRUE(ButtonAt("Panels/LosePanel/RestartButton")->Click());
    EXPECT_FALSE(end->isLosePanelOpend);
    EXPECT_FALSE(game->gameOver());
    EXPECT_FALSE(game->isPause());
    EXPECT_EQ(game->currentLevel(), level);
    Advance(0.55f);
    EXPECT_FALSE(end->losePanel->activeSelf());
    EXPECT_FALSE(At(world, c.panel)->activeSelf());
  }
}

TEST_F(PanelFlow, TheWinPanelsNextControlGoesOnWithTheChosenCardAndNotWithout) {
  GameOverManager* end = GameOverManager::instance;
  ASSERT_NE(end, nullptr);
  const int level = game->currentLevel();
  end->Win(true);
  Advance(0.55f);
  Button* next = ButtonAt("Panels/WinPanel/NextButton");
  ASSERT_TRUE(next->Click());
  EXPECT_TRUE(end->isWinPanelOpened) << "no card chosen yet";
  EXPECT_EQ(game->currentLevel(), level);

  Toggle* card = At<Toggle>(world, "Panels/WinPanel/RewardCards/Card0");
  ASSERT_NE(card, nullptr);
  card->Click();
  ASSERT_TRUE(next->Click());
  EXPECT_EQ(game->currentLevel(), level + 1);
  EXPECT_FALSE(end->isWinPanelOpened);
  EXPECT_FALSE(game->isPause());
}

// A card chosen and then the coin video taken gave the coins and silently
// dropped the card. The panel says it is one or the other, in both
// languages, and the coin button pays the number its label names.
TEST_F(PanelFlow, TheWinPanelSaysItIsACardOrTheCoinsAndTheCoinButtonPaysWhatItSays) {
  GameOverManager* end = GameOverManager::instance;
  PlayerPrefsManager* profile = PlayerPrefsManager::instance;
  ASSERT_TRUE(end && profile);
  struct Case {
    const char* language;
    const char* card;    // the subtitle names both sides
    const char* coins;   // ... and the coin button's label too, with the amount
    const char* noCard;  // the coin button says the card is left behind
    const char* doubling;
  };
  for (const Case& c : {Case{"zh", "卡", "70金币", "不要卡", "双倍"}, Case{"en", "card", "70 coins", "No card", "ouble"}}) {
    SCOPED_TRACE(c.language);
    LocalizationManager::GetInstance().setLang(c.language);
    end->Win(true);
    Advance(0.55f);
    const std::string pick = At<Text>(world, "Panels/WinPanel/Board/Subtitle")->text;
    const std::string coinLabel = At<Text>(world, "Panels/WinPanel/DoubleMoneyButton/Label")->text;
    EXPECT_NE(pick.find(c.card), std::string::npos) << pick;
    EXPECT_NE(pick.find(c.coins), std::string::npos) << pick;
    EXPECT_NE(coinLabel.find(c.noCard), std::string::npos) << coinLabel;
    EXPECT_NE(coinLabel.find(c.coins), std::string::npos) << coinLabel;
    for (const std::string& text : {pick, coinLabel}) EXPECT_EQ(text.find(c.doubling), std::string::npos) << text;

    int promised = 0;
    for (char ch : coinLabel)
      if (ch >= '0' && ch <= '9') promised = promised * 10 + (ch - '0');
    At<Toggle>(world, "Panels/WinPanel/RewardCards/Card0")->Click();
    const int money = profile->money();
    const int props = profile->visitorRefreshNum() + profile->vehicleRefreshNum() + profile->vipParckingNum();
    ASSERT_TRUE(ButtonAt("Panels/WinPanel/DoubleMoneyButton")->Click());
    EXPECT_EQ(profile->money() - money, promised);
    EXPECT_FALSE(end->isWinPanelOpened);
    Advance(2.5f);
    EXPECT_EQ(profile->visitorRefreshNum() + profile->vehicleRefreshNum() + profile->vipParckingNum(), props)
        << "the card stayed behind, as the panel said";
  }
}

// A play always starts at the warm-up, which read as progress lost: the
// warm-up says a run starts there and names the best run, the loss panel
// names it too, and says so when this play has set it.
TEST_F(PanelFlow, TheWarmUpStartsARunAndTheLossPanelNamesTheBestRun) {
  Text* runLine = At<Text>(world, "UI/GameUI/TopBar/RunText");
  Text* lossLine = At<Text>(world, "Panels/LosePanel/BestRun");
  ASSERT_TRUE(runLine && lossLine);
  EXPECT_EQ(runLine->text, "新的一程从这里出发") << "a fresh profile has no best yet";

  store->SetInt("BestRun", 3);
  PlayerPrefsManager::instance->Init();  // the next play
  game->SetCurrentLevel(1);
  EXPECT_EQ(runLine->text, "新的一程从这里出发 · 最佳：第3站");
  struct Case {
    int level;
    const char* lossLine;
    const char* english;
  };
  for (const Case& c : {Case{3, "最佳：第3站", "best: stop 3"}, Case{6, "新纪录！最佳：第5站", "New best: stop 5!"}}) {
    SCOPED_TRACE(c.level);
    game->SetCurrentLevel(c.level);
    game->RestartInit();
    game->GameOver(false);
    Advance(0.55f);
    ASSERT_TRUE(GameOverManager::instance->isLosePanelOpend);
    EXPECT_EQ(lossLine->text, c.lossLine);
    LocalizationManager::GetInstance().SwitchLanguage();
    EXPECT_EQ(lossLine->text, c.english) << "the open panel follows a language switch";
    LocalizationManager::GetInstance().SwitchLanguage();
    GameOverManager::instance->Lose(false);
    Advance(0.55f);
  }
  EXPECT_EQ(runLine->text, "最佳：第5站");
}

// A super prop start shows where the props went: a "+1" rises from each of
// the three prop counts, in the scene's own floating text.
TEST_F(PanelFlow, ASuperPropStartFloatsAPlusOneFromEachPropCount) {
  GameUIManager* hud = GameUIManager::instance.get();
  store->SetInt("superPropOpening", 1);
  PlayerPrefsManager::instance->Init();
  for (const PropButton* prop : {&hud->visitorRefreshPanel, &hud->vehicleRefreshPanel, &hud->vipParckingPanel}) {
    ASSERT_NE(prop->propNumText, nullptr);
    SCOPED_TRACE(prop->propNumText->transform().parent()->gameObject().name);
    EXPECT_EQ(prop->propNumText->text, "1");
    int floats = 0;
    for (int i = 0; i < prop->propNumText->transform().childCount(); ++i) {
      GameObject& child = prop->propNumText->transform().GetChild(i)->gameObject();
      for (const Text* text : child.GetComponentsInChildren<Text>())
        if (child.activeInHierarchy() && text->text == "+1") ++floats;
    }
    EXPECT_EQ(floats, 1);
  }
  EXPECT_EQ(store->GetInt("superPropOpening", -1), 0);
}

// The stored level is always 1, so a caption made from it named "第0关" on
// every loss. The loss panel names the stop being played, as the HUD does,
// and the player's own row of the ranking list shows the same number.
TEST_F(PanelFlow, TheLossPanelNamesTheStopThatWasLost) {
  GameUIManager* hud = GameUIManager::instance.get();
  ASSERT_NE(hud->gameOverCurrentLevelText, nullptr);
  auto* ranking = world.FindObjectOfType<RankingListManager>(true);
  ASSERT_NE(ranking, nullptr);
  struct Case {
    int level;
    const char* caption;
    const char* playerRow;
  };
  for (const Case& c : {Case{5, "第4站 - 武汉", "4"}, Case{1, "准备阶段", "0"}, Case{12, "第11站 - 无锡", "11"}}) {
    SCOPED_TRACE(c.level);
    game->SetCurrentLevel(c.level);
    game->RestartInit();  // a level ends once: each case plays its own
    game->GameOver(false);
    Advance(0.55f);
    ASSERT_TRUE(GameOverManager::instance->isLosePanelOpend);
    EXPECT_EQ(hud->gameOverCurrentLevelText->text, c.caption);
    EXPECT_EQ(hud->gameCurrentLevelText->text, c.caption);
    const RankingListInfo* me = nullptr;
    for (const RankingListInfo* row : ranking->rankingListInfos)
      if (row->nameText && row->nameText->text == "我") me = row;
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->currentLevelText->text, c.playerRow);
    GameOverManager::instance->Lose(false);
    Advance(0.55f);
  }
}

// A language switch shows on the next frame in every localised text, the
// level captions included (they once kept "准备阶段" until the next level).
TEST_F(PanelFlow, TheLevelCaptionsFollowALanguageSwitchOnTheNextFrame) {
  GameUIManager* hud = GameUIManager::instance.get();
  ASSERT_EQ(hud->gameCurrentLevelText->text, "准备阶段");
  auto* language = world.FindObjectOfType<LanguageSwitch>(true);
  ASSERT_NE(language, nullptr) << "the settings panel's language control";
  language->Switch();
  world.Tick(kFrame);
  EXPECT_EQ(hud->gameCurrentLevelText->text, "Warm-up");
  EXPECT_EQ(hud->gameOverCurrentLevelText->text, "Warm-up");

  game->SetCurrentLevel(5);
  world.Tick(kFrame);
  EXPECT_EQ(hud->gameCurrentLevelText->text, "Stop 4 - Wuhan");
  language->Switch();
  world.Tick(kFrame);
  EXPECT_EQ(hud->gameCurrentLevelText->text, "第4站 - 武汉");
  EXPECT_EQ(hud->gameOverCurrentLevelText->text, "第4站 - 武汉");
}

// A price and its label side by side ("100" and "Pay coins") read as two
// words in either language: the texts, as wide as the layout measures
// them, keep a gap of a quarter of their height.
TEST_F(PanelFlow, EveryPriceStandsApartFromItsLabel) {
  // The drawn span of a one-line text in its rectangle, by its alignment.
  auto span = [this](const Text& text, const std::string& shown) {
    const Rect box = text.gameObject().GetComponent<RectTransform>()->canvasRect();
    const float width = std::min(world.ui().MeasureText(shown, text.fontSize).x, box.width);
    const int column = static_cast<int>(text.alignment) % 3;
    const float left = column == 0 ? box.x : column == 1 ? box.x + (box.width - width) / 2 : box.x + box.width - width;
    return std::pair<float, float>(left, left + width);
  };
  int pairs = 0;
  for (const char* language : {"zh", "en"}) {
    LocalizationManager::GetInstance().setLang(language);
    for (Text* price : world.FindObjectsOfType<Text>(true)) {
      if (price->gameObject().name != "Price") continue;
      Transform* label = price->transform().parent()->Find("Label");
      if (!label) continue;
      const Text* words = label->gameObject().GetComponent<Text>();
      const auto* key = label->gameObject().GetComponent<LocalizationText>();
      ASSERT_TRUE(words && key);
      const std::string wording = Localize(key->key);
      SCOPED_TRACE(std::string(language) + ": " + price->text + " / " + wording);
      const auto [priceLeft, priceRight] = span(*price, price->text);
      const auto [labelLeft, labelRight] = span(*words, wording);
      EXPECT_GE(labelLeft - priceRight, 0.25f * static_cast<float>(words->fontSize));
      EXPECT_LE(world.ui().MeasureText(wording, words->fontSize).x,
                words->gameObject().GetComponent<RectTransform>()->canvasRect().width)
          << "the label fits on one line";
      ++pairs;
    }
  }
  EXPECT_GE(pairs, 16) << "every coin button of the panels and the shop";
}

// A tap that lands on a panel still popping in presses nothing there (and
// reaches nothing behind it); once the panel stands, the same tap picks.
TEST_F(PanelFlow, APanelTakesTapsOnlyOnceItHasOpened) {
  GameOverManager* end = GameOverManager::instance;
  ASSERT_NE(end, nullptr);
  Toggle* card = At<Toggle>(world, "Panels/WinPanel/RewardCards/Card0");
  ASSERT_NE(card, nullptr);
  auto tapCard = [&] {
    ASSERT_TRUE(world.ui().TapScreen(RectTransform::ScreenRectOf(card->gameObject()).center()));
    Advance(kFrame);
  };
  end->Win(true);
  Advance(0.25f);
  tapCard();
  EXPECT_FALSE(card->isOn()) << "picked while the panel popped in";
  Advance(0.3f);
  tapCard();
  EXPECT_TRUE(card->isOn());

}

// A toast, the level-start banners and the HUD's chips stand apart on a
// phone and on a taller one; the chips stay off the lot between the bars.
TEST_F(PanelFlow, ToastsBannersAndChipsNeverCoverEachOther) {
  GameUIManager* hud = GameUIManager::instance.get();
  ASSERT_NE(PopupTextManager::instance, nullptr);
  auto overlap = [](const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  for (Vector2 screen : {Vector2(540, 960), Vector2(450, 1050)}) {
    SCOPED_TRACE(testing::Message() << screen.x << " x " << screen.y);
    world.ui().SetScreenSize(screen);
    PopupTextManager::instance->ShowPopup("空余车位不足");
    tips->ShowCurrentReward("VIP", true);
    tips->OpenOrCloseVipSpotParkingTipsPanel(true);
    Advance(0.6f);
    std::vector<Rect> toasts;
    for (Text* text : world.FindObjectsOfType<Text>())
      if (text->text == "空余车位不足" && text->gameObject().activeInHierarchy())
        toasts.push_back(RectTransform::ScreenRectOf(text->transform().parent()->gameObject()));  // the toast's card
    ASSERT_FALSE(toasts.empty());
    const Rect chip = RectTransform::ScreenRectOf(*tips->currentRewardPanel);
    const Rect choose = RectTransform::ScreenRectOf(*tips->vipPanel);
    for (GameObject* banner : {hud->visitorComingPanel_Normal.get(), hud->visitorComingPanel_Hard.get()}) {
      const Rect b = RectTransform::ScreenRectOf(*banner);
      for (const Rect& toast : toasts) EXPECT_FALSE(overlap(toast, b)) << banner->name;
      EXPECT_FALSE(overlap(chip, b));
      EXPECT_FALSE(overlap(choose, b));
    }
    for (const Rect& toast : toasts) EXPECT_FALSE(overlap(toast, chip));
    // Both chips stand clear of the lot: in the HUD's top band or just above the prop bar.
    EXPECT_LT(chip.y + chip.height, screen.y * 230 / (1080 * screen.y / screen.x));
    EXPECT_GE(choose.y + 0.5f, screen.y - screen.y * 390 / (1080 * screen.y / screen.x));
    tips->OpenOrCloseVipSpotParkingTipsPanel(false);
    tips->ShowCurrentReward("", false);
    Advance(2.0f);
  }
}

// The last chance's countdown strip and the VIP choosing chip share the place
// above the prop bar: choosing a vehicle to lift during the countdown, the chip shows.
TEST_F(PanelFlow, TheLastChanceStripGivesWayToTheVipChoice) {
  tips->StartCoroutine(tips->OpenOrCloseWaittingUsePropRevive(true, [] {}));
  Advance(0.6f);
  ASSERT_TRUE(tips->waittingUsePropRevivePanel->activeInHierarchy());
  EXPECT_FLOAT_EQ(tips->waittingUsePropRevivePanel->transform().localScale().x, 1.0f);
  tips->OpenOrCloseVipSpotParkingTipsPanel(true);
  Advance(0.6f);
  EXPECT_FLOAT_EQ(tips->waittingUsePropRevivePanel->transform().localScale().x, 0.0f);
  tips->OpenOrCloseVipSpotParkingTipsPanel(false);
  Advance(0.6f);
  EXPECT_FLOAT_EQ(tips->waittingUsePropRevivePanel->transform().localScale().x, 1.0f);
}

}  // namespace
}  // namespace curb
