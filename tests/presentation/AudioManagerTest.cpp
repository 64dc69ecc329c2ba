// The audio manager over the real clips: the two mute switches and the
// channels they silence, the persisted settings across a restart, and the
// background music schedule on game time.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/curbside/Options.h"
#include "app/curbside/Session.h"
#include "platform/audio/Audio.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/scenes/SceneManager.h"
#include "platform/storage/ResourceStore.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "presentation/AudioManager.h"
#include "presentation/LanguageSwitch.h"
#include "presentation/LocalizationManager.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh world reading the shipped clips, with no store attached: a test that
// needs saved settings calls SetStore before Create. Members are destroyed in reverse order, so
// `world` goes first and the store, resources and log capture outlive it.
class AudioScene : public ::testing::Test {
 protected:
  AudioScene() { world.SetResources(&resources); }

  // The manager chooses its first track when construction ends, so `bgms` has to be filled between
  // AddComponent and EndConstruction. Set any later, the list would miss that first choice, and
  // the tests that look for a track right after Create would find none.
  AudioManager* Create(std::vector<std::string> bgms = {}) {
    world.BeginConstruction();
    auto* audio = world.CreateObject("AudioManager")->AddComponent<AudioManager>();
    audio->bgms = std::move(bgms);
    world.EndConstruction();
    return audio;
  }

  // Plays recorded on the channel object named `channel`, oldest first.
  std::vector<AudioPlay> PlaysOn(const std::string& channel) {
    // The result is a copy taken at the moment of the call, so tests ask again after running
    // frames to see new plays.
    std::vector<AudioPlay> found;
    for (const AudioPlay& play : world.audio().headless()->plays())
      if (play.sourceName == channel) found.push_back(play);
    return found;
  }

  LogCapture log;
  ResourceStore resources{CURBSIDE_RESOURCES};
  std::unique_ptr<SqliteKeyValueStore> store = SqliteKeyValueStore::OpenInMemory();
  World world;
};

TEST_F(AudioScene, MutingSoundSilencesBothEffectChannelsAndUnmutingRestoresThem) {
  world.SetStore(store.get());
  AudioManager* audio = Create();
  // SoundMute is a toggle: this call mutes and saves 1, and the same call further down unmutes and
  // saves 0.
  audio->SoundMute();
  audio->PlayOneShot(audio->coinClip);
  audio->Walk(audio->passengerGetInCarClip);
  EXPECT_TRUE(PlaysOn("Sound").empty());
  EXPECT_TRUE(PlaysOn("Walk").empty());
  // The manager's own record stays empty as well, so playedClips lists what was let through, not
  // what was asked for.
  EXPECT_TRUE(audio->playedClips().empty());
  EXPECT_EQ(store->GetInt("soundMute"), 1);

  audio->SoundMute();
  audio->PlayOneShot(audio->coinClip);
  audio->Walk(audio->passengerGetInCarClip);
  // One play and not two: what was asked for while muted is dropped, not held back until the
  // unmute.
  ASSERT_EQ(PlaysOn("Sound").size(), 1u);
  EXPECT_EQ(PlaysOn("Sound")[0].clip, "coin");
  ASSERT_EQ(PlaysOn("Walk").size(), 1u);
  EXPECT_EQ(PlaysOn("Walk")[0].clip, "passengerGetInCar");
  EXPECT_EQ(store->GetInt("soundMute"), 0);
}

TEST_F(AudioScene, StoredMutesApplyAtCreation) {
  world.SetStore(store.get());
  // Both values must be in the store before Create, because the checks below run without a single
  // frame in between.
  store->SetInt("soundMute", 1);
  store->SetInt("musicMute", 1);
  AudioManager* audio = Create({"bgm1"});
  EXPECT_TRUE(audio->soundMute);
  EXPECT_TRUE(audio->musicMute);
  // The stored mute has to reach the channel itself, which is disabled, and not just the flag on
  // the manager.
  EXPECT_FALSE(audio->walk->enabled());
  EXPECT_TRUE(PlaysOn("Music").empty()) << "muted music is silent";
  EXPECT_EQ(audio->music->clip, "bgm1") << "but the track was chosen";
}

TEST_F(AudioScene, EveryClipAndTrackShipsWithAUsableLength) {
  AudioManager* audio = Create();
  for (const std::string* clip :
       {&audio->carMoveToBusStopClip, &audio->carLeaveBusStopClip, &audio->hitCarClip, &audio->helicopterClip,
        &audio->passengerGetInCarClip, &audio->coinClip, &audio->winGameClip, &audio->loseGameClip,
        &audio->tapButtonClip, &audio->difficultyIncreaseClip}) {
    // The lower bound rejects a clip with no real length. The upper one keeps effects short, well
    // under the 10 to 30 seconds of a track.
    const float length = world.audio().Clip(*clip).length;
    EXPECT_GT(length, 0.02f) << *clip;
    EXPECT_LT(length, 3.0f) << *clip;
  }
  for (const char* track : {"bgm1", "bgm2", "bgm3"}) {
    const float length = world.audio().Clip(track).length;
    EXPECT_GE(length, 10.0f) << track;
    EXPECT_LE(length, 30.0f) << track;
  }
  // The text is the Chinese word for audio: none of the thirteen lookups above may have logged a
  // warning that mentions it.
  EXPECT_FALSE(log.Contains("音频", LogLevel::Warning));
}

TEST_F(AudioScene, TheNextTrackStartsAfterTheTrackLengthOfGameTime) {
  AudioManager* audio = Create({"bgm1"});
  const double length = world.audio().Clip("bgm1").length;
  ASSERT_EQ(PlaysOn("Music").size(), 1u);

  // At 60 frames a second the 600 frames last 10 seconds, but with a time scale of 0 no game time
  // passes, so the track must not move towards its end.
  world.time().timeScale = 0;
  world.RunFrames(600);  // a paused game holds the schedule
  world.time().timeScale = 1;
  // Stops two frames short of the end of the track: 12 seconds would give 718 frames. The four
  // frames that follow cross the end, with room for rounding in the summed steps.
  world.RunFrames(static_cast<int>(length * 60) - 2);
  EXPECT_EQ(PlaysOn("Music").size(), 1u);
  world.RunFrames(4);
  ASSERT_EQ(PlaysOn("Music").size(), 2u);
  // The time of a play includes the pause, which is why 10 is added: a 12 second track is followed
  // at about 22. The tolerance of 0.05 is three frames.
  EXPECT_NEAR(PlaysOn("Music")[1].time, 10.0 + length, 0.05);
  EXPECT_EQ(audio->music->clip, "bgm1");
}

TEST_F(AudioScene, MutedMusicKeepsItsScheduleAndComesBackOnUnmute) {
  AudioManager* audio = Create({"bgm1", "bgm2", "bgm3"});
  const size_t before = PlaysOn("Music").size();
  audio->MusicMute();
  EXPECT_FALSE(audio->music->isPlaying());
  // Tracks last 30 seconds at most, so in these 70 seconds the schedule moves on at least twice
  // while nothing is heard.
  world.RunFrames(60 * 70);  // longer than any two tracks
  EXPECT_EQ(PlaysOn("Music").size(), before);
  // Read just before unmuting, since the schedule may have picked another track in the meantime.
  // The unmute must start this one, and start it once.
  const std::string scheduled = audio->music->clip;
  audio->MusicMute();
  ASSERT_EQ(PlaysOn("Music").size(), before + 1);
  EXPECT_EQ(PlaysOn("Music").back().clip, scheduled);
  EXPECT_TRUE(audio->music->isPlaying());
}

TEST_F(AudioScene, NoTracksOrABrokenTrackMeanNoMusicAndNoRetries) {
  Create({});
  world.RunFrames(10);
  EXPECT_TRUE(PlaysOn("Music").empty());

  // The manager was built with an empty list, so the new list is tried by calling PlayRandomBGM
  // directly.
  AudioManager::instance->bgms = {"no-such-track"};
  AudioManager::instance->PlayRandomBGM();
  world.RunFrames(10);
  // One play and not ten: a track of zero length would be over at once, and without a stop the
  // next try would come due on every frame.
  EXPECT_EQ(PlaysOn("Music").size(), 1u);
  EXPECT_TRUE(log.Contains("背景音乐时长为 0", LogLevel::Warning));
}

TEST_F(AudioScene, MusicWaitsForSoundsThatArriveLateThenKeepsItsSchedule) {
  bool in = false;
  // The callback answers true while clips are still on their way. It captures `in` by reference,
  // so setting the flag later is enough to end the wait.
  world.audio().SetClipsArriving([&in] { return !in; });
  Create({"bgm1"});
  world.RunFrames(120);
  EXPECT_TRUE(PlaysOn("Music").empty());
  // A clip that has not arrived must not be taken for one of zero length, which would log this
  // warning and end the music for good.
  EXPECT_FALSE(log.Contains("背景音乐时长为 0", LogLevel::Warning));

  in = true;
  world.RunFrames(2);
  ASSERT_EQ(PlaysOn("Music").size(), 1u);
  const double length = world.audio().Clip("bgm1").length;
  // The track's length counts from its late start, not from the 120 silent frames before it.
  world.RunFrames(static_cast<int>(length * 60) + 4);
  EXPECT_EQ(PlaysOn("Music").size(), 2u);
}

TEST_F(AudioScene, ALaterManagerRemovesItself) {
  AudioManager* first = Create();
  AudioManager* second = Create();
  // A frame runs before the count so that the removal has taken effect. After it, `second` points
  // to an object that is gone and must not be used.
  world.RunFrames(1);
  EXPECT_EQ(AudioManager::instance, first);
  EXPECT_EQ(world.FindObjectsOfType<AudioManager>().size(), 1u);
  (void)second;
}

// A channel the scene gives from outside the kept manager goes with that
// scene: the manager carries on without it rather than through freed memory.
TEST_F(AudioScene, AChannelGivenFromTheSceneGoesSilentWithItsScene) {
  // Create is not used here because the speaker has to be assigned before construction ends. The
  // other channels are left to the manager.
  world.BeginConstruction();
  auto* audio = world.CreateObject("AudioManager")->AddComponent<AudioManager>();
  audio->sound = world.CreateObject("SceneSpeaker")->AddComponent<AudioSource>();
  world.EndConstruction();
  audio->PlayOneShot(audio->coinClip);
  ASSERT_EQ(PlaysOn("SceneSpeaker").size(), 1u);

  world.DestroySceneObjects();
  world.RunFrames(1);
  ASSERT_EQ(AudioManager::instance, audio);
  // The reference turns false once the component behind it is destroyed, which gives the manager
  // something to test before using the channel.
  EXPECT_FALSE(audio->sound);
  // Toggled twice, so that muting and unmuting both meet the missing channel and sound is on again
  // for the play below.
  audio->SoundMute();
  audio->SoundMute();
  audio->PlayOneShot(audio->coinClip);
  EXPECT_EQ(PlaysOn("SceneSpeaker").size(), 1u);
  EXPECT_TRUE(audio->walk) << "its own channels stay";
}

// A restart: the game program ends and starts again over the same data folder.
TEST(AudioRestart, MutesSurviveARestartWhileTheLanguageReturnsToTheChannelDefault) {
  // The process id keeps runs at the same time apart, and the removal clears what an earlier run
  // with the same id may have left.
  const fs::path data = fs::temp_directory_path() / ("curbside-restart-" + std::to_string(::getpid()));
  fs::remove_all(data);
  Options options;
  options.headless = true;
  options.data = data.string();
  {
    // The first session must be closed before the second opens the same folder, so each has its
    // own scope.
    Session first(options, CURBSIDE_RESOURCES);
    ASSERT_TRUE(first.storeOpened());
    ASSERT_TRUE(first.LoadScene("Main"));
    first.Tick();
    ASSERT_NE(AudioManager::instance, nullptr);
    AudioManager::instance->SoundMute();
    AudioManager::instance->MusicMute();
    LocalizationManager::GetInstance().SwitchLanguage();
    // Makes sure the language did change; otherwise the "zh" expected after the restart would
    // prove nothing.
    ASSERT_EQ(LocalizationManager::GetInstance().language, "en");
  }
  {
    Session second(options, CURBSIDE_RESOURCES);
    ASSERT_TRUE(second.LoadScene("Main"));
    second.Tick();
    ASSERT_NE(AudioManager::instance, nullptr);
    EXPECT_TRUE(AudioManager::instance->soundMute);
    EXPECT_TRUE(AudioManager::instance->musicMute);
    EXPECT_EQ(LocalizationManager::GetInstance().language, "zh");
  }
  // With an error code the removal does not throw, so a failed clean-up cannot fail the test.
  std::error_code ignored;
  fs::remove_all(data, ignored);
}

}  // namespace
}  // namespace curb
