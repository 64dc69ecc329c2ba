// The settings panel: its sound and music switches with their labels, the
// pause and the report that go with the panel, and the way back home.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/log/Log.h"
#include "platform/render/Renderer.h"
#include "platform/scene/World.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "presentation/AudioManager.h"
#include "presentation/LocalizationManager.h"
#include "screens/SettingManager.h"
#include "tests/scenes/GameSceneFixture.h"

namespace curb {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Each line is key=Chinese=English. The fixture starts in Chinese, so the English column appears
// only after a language switch.
constexpr const char* kLabels =
    "Panel/Settings/SoundOn=音效：开=Sound: On\n"
    "Panel/Settings/SoundOff=音效：关=Sound: Off\n"
    "Panel/Settings/MusicOn=音乐：开=Music: On\n"
    "Panel/Settings/MusicOff=音乐：关=Music: Off\n"
    "Panel/Settings/SymbolsOn=颜色符号：开=Colour symbols: On\n"
    "Panel/Settings/SymbolsOff=颜色符号：关=Colour symbols: Off\n";

// A settings manager with its two labels beside the audio manager, on a store
// that outlives the world (a second world is the next run of the program).
class SettingLabels : public ::testing::Test {
 protected:
  // Member initialisers run before this body, so the localization below is already in place when
  // the labels are loaded into it.
  SettingLabels() { LocalizationManager::GetInstance().Load(kLabels, "test"); }

  // Stands for one run of the program. The store is attached before any component is added, and
  // the labels are linked before the first tick, which fills them in. For a second run, reset the
  // world first: the assignment builds the new world before it drops the old one, so both would
  // exist for a moment.
  void Start() {
    world = std::make_unique<World>();
    world->SetStore(store.get());
    audio = world->CreateObject("Audio")->AddComponent<AudioManager>();
    settings = world->CreateObject("SettingManager")->AddComponent<SettingManager>();
    settings->soundText = world->CreateObject("SoundLabel")->AddComponent<Text>();
    settings->musicText = world->CreateObject("MusicLabel")->AddComponent<Text>();
    settings->symbolsText = world->CreateObject("SymbolsLabel")->AddComponent<Text>();
    world->Tick(kFrame);
  }

  LogCapture log;
  // Declared before the localization and the world, which both hold a plain pointer to it. Members
  // are destroyed in reverse order, so the store goes after its two users.
  std::unique_ptr<SqliteKeyValueStore> store = SqliteKeyValueStore::OpenInMemory();
  ScopedLocalization localization{{.store = store.get(), .channel = {}, .language = "zh"}};
  std::unique_ptr<World> world;
  AudioManager* audio = nullptr;
  SettingManager* settings = nullptr;
};

TEST_F(SettingLabels, EachSwitchFlipsItsLabelAndMuteAndTwoFlipsComeBackToTheStart) {
  Start();
  // Both switches are tried in the same world. Finding the music label still on in the second pass
  // shows that flipping the sound left it alone.
  for (const bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "sound" : "music");
    Text* label = sound ? settings->soundText : settings->musicText;
    auto flip = [&] { sound ? settings->SoundMute() : settings->MusicMute(); };
    // Reads the mute from the audio manager, not from the panel, so a label that changes without
    // silencing anything fails.
    auto muted = [&] { return sound ? audio->soundMute : audio->musicMute; };
    const std::string on = sound ? "音效：开" : "音乐：开";
    const std::string off = sound ? "音效：关" : "音乐：关";
    EXPECT_EQ(label->text, on);
    flip();
    EXPECT_EQ(label->text, off);
    EXPECT_TRUE(muted());
    // The mute is in the store right after the flip, with no frame in between. 1 means muted here,
    // so a missing value reads as sound on.
    EXPECT_EQ(store->GetInt(sound ? "soundMute" : "musicMute"), 1);
    flip();
    EXPECT_EQ(label->text, on);
    EXPECT_FALSE(muted());
  }
}

// On by default; the renderer reads the same key.
TEST_F(SettingLabels, ColourSymbolsStartOnAndTheSwitchIsKeptForTheNextRun) {
  Start();
  EXPECT_EQ(settings->symbolsText->text, "颜色符号：开");
  settings->ColourSymbolsSwitch();
  EXPECT_EQ(settings->symbolsText->text, "颜色符号：关");
  // The value counts the other way round from the mutes: 1 is on and 0 is off. The fallback is the
  // opposite of what is expected, here and in the later check, so a key that was never written
  // fails the test.
  EXPECT_EQ(store->GetInt(kColourSymbolsKey, 1), 0);
  world.reset();

  Start();
  EXPECT_FALSE(settings->colourSymbols());
  EXPECT_EQ(settings->symbolsText->text, "颜色符号：关");
  settings->ColourSymbolsSwitch();
  EXPECT_EQ(settings->symbolsText->text, "颜色符号：开");
  EXPECT_EQ(store->GetInt(kColourSymbolsKey, 0), 1);
}

TEST_F(SettingLabels, TheNextRunShowsTheStoredMutesAndTheLabelsFollowALanguageSwitch) {
  Start();
  // Only the sound is muted, so the next run has to show one label off and the other on, which
  // would reveal mixed-up keys.
  settings->SoundMute();
  world.reset();

  Start();
  EXPECT_EQ(settings->soundText->text, "音效：关");
  EXPECT_EQ(settings->musicText->text, "音乐：开");
  LocalizationManager::GetInstance().SwitchLanguage();
  // The labels are rewritten by the next frame, not by the call that switches the language.
  world->Tick(kFrame);
  EXPECT_EQ(settings->soundText->text, "Sound: Off");
  EXPECT_EQ(settings->musicText->text, "Music: On");
}

TEST_F(SettingLabels, WithoutAnAudioManagerTheSwitchesOnlyWarn) {
  // Built by hand without a store or an audio manager, and with only the sound label linked.
  // MusicMute therefore also has to cope with a missing label.
  world = std::make_unique<World>();
  settings = world->CreateObject("SettingManager")->AddComponent<SettingManager>();
  settings->soundText = world->CreateObject("SoundLabel")->AddComponent<Text>();
  world->Tick(kFrame);
  settings->SoundMute();
  settings->MusicMute();
  // Without an audio manager nothing is muted, so the label must go on saying that the sound is
  // on.
  EXPECT_EQ(settings->soundText->text, "音效：开");
  EXPECT_TRUE(log.Contains("没有音频管理器", LogLevel::Warning));
}

// ---------------------------------------------------------------- in the level scene

class SettingPanel : public ::testing::Test, public scenetest::GameScene {
 protected:
  void SetUp() override { ExpectPlayable(); }

  // Resolves a slash-separated path through a short-lived SceneContext, the class that also serves
  // object building. The result is null when the object or its button is missing.
  Button* ButtonAt(const std::string& path) {
    GameObject* found = SceneContext(world, nullptr).FindObject(path);
    return found ? found->GetComponent<Button>() : nullptr;
  }
};

TEST_F(SettingPanel, OpeningReportsFourAndPausesClosingUnpausesAtOnceAndReportsNothing) {
  auto* settings = world.FindObjectOfType<SettingManager>();
  ASSERT_NE(settings, nullptr);
  ASSERT_NE(settings->settingPanel, nullptr);
  // Clears what loading the scene logged, so the report found next can come only from the click.
  log.Clear();
  ASSERT_TRUE(ButtonAt("UI/GameUI/TopBar/SettingButton")->Click());
  EXPECT_TRUE(log.Contains("上报状态(未发出): 4"));
  EXPECT_TRUE(game->isPause());
  Advance(0.55f);
  EXPECT_TRUE(settings->settingPanel->activeInHierarchy());

  log.Clear();
  ASSERT_TRUE(ButtonAt("Panels/SettingPanel/CloseButton")->Click());
  // The pause ends with the click, while the panel itself is switched off only once its closing
  // animation is over, hence the wait further down.
  EXPECT_FALSE(game->isPause());
  EXPECT_FALSE(log.Contains("上报状态"));
  Advance(0.55f);
  EXPECT_FALSE(settings->settingPanel->activeSelf());
}

TEST_F(SettingPanel, BackHomeUnpausesAndLeavesForTheTitleScene) {
  ASSERT_TRUE(ButtonAt("UI/GameUI/TopBar/SettingButton")->Click());
  Advance(0.55f);
  ASSERT_TRUE(ButtonAt("Panels/SettingPanel/BackHomeButton")->Click());
  EXPECT_FALSE(game->isPause());
  // Checked apart from isPause, because a time scale left at 0 would freeze the world even though
  // the game reports no pause.
  EXPECT_EQ(world.time().timeScale, 1.0f);
  // The level scene was loaded without the title scene's loading screen: straight there.
  world.Tick(kFrame);
  EXPECT_EQ(scenes.activeSceneName(), "Main");
}

}  // namespace
}  // namespace curb
