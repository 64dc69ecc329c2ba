// The SDL2_mixer backend on SDL's dummy driver (no sound device needed):
// clip lengths agree with the files, and broken input stays quiet.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/audio/Audio.h"
#include "platform/audio/SdlMixerAudio.h"
#include "platform/log/Log.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<SdlMixerAudio> OpenSilent() {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return SdlMixerAudio::Open();
}

TEST(SdlMixerAudio, ClipLengthsMatchTheirFiles) {
  auto audio = OpenSilent();
  ASSERT_NE(audio, nullptr);
  EXPECT_TRUE(audio->limited()) << "the mix has its limiter";
  const fs::path folder = fs::path(CURBSIDE_RESOURCES) / "Audio";
  int clips = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".wav") continue;
    const auto expected = ReadWavSeconds(entry.path());
    ASSERT_TRUE(expected.has_value()) << entry.path();
    const std::string name = entry.path().stem().string();
    EXPECT_NEAR(audio->LoadClip(name, entry.path()), *expected, 0.01f) << name;
    ++clips;
  }
  EXPECT_GT(clips, 0);
}

TEST(SdlMixerAudio, BrokenOrUnknownClipsAreQuietAndHarmless) {
  auto audio = OpenSilent();
  ASSERT_NE(audio, nullptr);
  const fs::path broken = fs::temp_directory_path() / "curbside-broken-clip.wav";
  std::ofstream(broken) << "RIFF but not really";
  LogCapture log;
  EXPECT_EQ(audio->LoadClip("broken", broken), 0);
  EXPECT_EQ(audio->LoadClip("missing", "/nonexistent/clip.wav"), 0);
  EXPECT_EQ(log.Count("声音文件无法读取"), 2);
  fs::remove(broken);

  // Plays of clips never loaded, and stops of sources that never played, do nothing.
  audio->Play(1, "missing", true);
  audio->PlayOneShot(2, "never-loaded");
  audio->Stop(3);
  const fs::path clip = fs::path(CURBSIDE_RESOURCES) / "Audio" / "coin.wav";
  ASSERT_GT(audio->LoadClip("coin", clip), 0);
  for (int source = 1; source <= SdlMixerAudio::kSourceChannels + 4; ++source) audio->Play(source, "coin", false);
  for (int i = 0; i < SdlMixerAudio::kChannels * 2; ++i) audio->PlayOneShot(1, "coin");
  audio->Stop(1);
}

}  // namespace
}  // namespace curb
