// The audio service: WAV lengths, clips loaded once from the clip folder,
// and sources that play through the headless recorder on real time.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

// The low byte goes out first, as RIFF sizes are little-endian: 22050 is 0x5622 and comes out as
// 22 56 00 00.
void PutU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// declaredSize is written as given, independent of the body, so a test can make the two disagree.
// The pad byte after an odd body is not counted: "abc" is declared as 3 but takes 4 bytes, which
// keeps the next chunk on an even offset. id has to be exactly four characters.
void PutChunk(std::string& out, const char* id, const std::string& body, uint32_t declaredSize) {
  out += id;
  PutU32(out, declaredSize);
  out += body;
  if (body.size() % 2) out += '\0';
}

// A PCM WAV header of `channels` x 16 bit at `rate`, optionally with an odd
// chunk before "data" and a data size that differs from the bytes present.
std::string Wav(uint32_t rate, uint16_t channels, uint32_t dataBytes, bool oddChunk = false,
                uint32_t declaredData = 0) {
  // Format tag, channels, rate, byte rate, block size and bits per sample add up to the 16 bytes
  // declared for this chunk below. Channels and block size are each one char plus a zero byte, so
  // channels has to stay below 128.
  std::string fmt;
  fmt += '\x01';
  fmt += '\0';
  fmt += static_cast<char>(channels);
  fmt += '\0';
  PutU32(fmt, rate);
  PutU32(fmt, rate * channels * 2);
  fmt += static_cast<char>(channels * 2);
  fmt += '\0';
  fmt += '\x10';
  fmt += '\0';
  std::string body = "WAVE";
  PutChunk(body, "fmt ", fmt, 16);
  if (oddChunk) PutChunk(body, "LIST", "abc", 3);
  // Zero for declaredData means "use dataBytes", so a declared size of zero cannot be combined
  // with data bytes that are present.
  PutChunk(body, "data", std::string(dataBytes, '\0'), declaredData ? declaredData : dataBytes);
  std::string file = "RIFF";
  PutU32(file, static_cast<uint32_t>(body.size()));
  return file + body;
}

// The file reader reads only chunk headers; it must give what the bytes give.
std::optional<float> FromFile(const std::string& bytes) {
  const fs::path file = fs::temp_directory_path() / ("curbside-wav-" + std::to_string(::getpid()) + ".wav");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before ReadWavSeconds opens it.
  std::ofstream(file, std::ios::binary) << bytes;
  std::optional<float> seconds = ReadWavSeconds(file);
  fs::remove(file);
  return seconds;
}

TEST(WavLength, ReadsTheLengthFromTheHeader) {
  struct Case {
    const char* name;
    std::string bytes;
    float seconds;
  };
  // Each expected length is data bytes over byte rate: 352800 / (44100 * 2 * 2) is 2.0. In the
  // last two rows the declared size exceeds what follows, so the 44100 bytes present count
  // instead, at 44100 per second: 1.0.
  const Case cases[] = {
      {"mono 22 kHz", Wav(22050, 1, 22050), 0.5f},
      {"stereo 44.1 kHz", Wav(44100, 2, 44100 * 4 * 2), 2.0f},
      {"odd chunk padded before data", Wav(22050, 1, 4410, true), 0.1f},
      {"streamed: size left unset", Wav(22050, 1, 44100, false, 0xFFFFFFFFu), 1.0f},
      {"declared size past the end", Wav(22050, 1, 44100, false, 1000000), 1.0f},
  };
  for (const Case& c : cases) {
    const auto seconds = WavSeconds(c.bytes);
    ASSERT_TRUE(seconds.has_value()) << c.name;
    EXPECT_NEAR(*seconds, c.seconds, 1e-4f) << c.name;
    EXPECT_EQ(FromFile(c.bytes), seconds) << c.name << ", from a file";
  }
}

TEST(WavLength, RefusesWhatIsNotAWav) {
  const std::string good = Wav(22050, 1, 100);
  std::string zeroRate = good;
  // Offset 28 is 12 bytes of RIFF header, 8 of chunk header and 8 into the fmt body. A length is
  // data size divided by this rate, so zero has to be refused.
  zeroRate.replace(28, 4, std::string(4, '\0'));  // byte rate of the fmt chunk
  const std::string cases[] = {
      "",
      "RIFF",
      "RIFF\x10\0\0\0WAVX",
      good.substr(0, 30),                   // cut inside fmt
      good.substr(0, 36),                   // no data chunk
      zeroRate,
      std::string(64, '\xff'),
  };
  for (const std::string& bytes : cases) {
    EXPECT_FALSE(WavSeconds(bytes).has_value()) << bytes.size();
    EXPECT_FALSE(FromFile(bytes).has_value()) << bytes.size() << ", from a file";
  }
}

class AudioWorld : public ::testing::Test {
 protected:
  AudioWorld() {
    folder = fs::temp_directory_path() / ("curbside-audio-" + std::to_string(::getpid()));
    // Tests run in one process share the pid and so this path; clearing it first keeps files of an
    // earlier test out.
    fs::remove_all(folder);
    fs::create_directories(folder);
    Write("beep", Wav(22050, 1, 22050));  // 0.5 s
    Write("broken", "RIFF nonsense");
    world.audio().SetClipFolder(folder);
    source = world.CreateObject("Speaker")->AddComponent<AudioSource>();
  }
  ~AudioWorld() override {
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder / (name + ".wav"), std::ios::binary) << bytes;
  }
  const std::deque<AudioPlay>& plays() { return world.audio().headless()->plays(); }

  // Declared before world, so it is built first and destroyed last, and exists for the world's
  // whole life.
  LogCapture log;
  fs::path folder;
  World world;
  AudioSource* source = nullptr;
};

TEST_F(AudioWorld, ClipsLoadOnceAndBadFilesGiveLengthZeroWithOneWarning) {
  EXPECT_FLOAT_EQ(world.audio().Clip("beep").length, 0.5f);
  for (const char* bad : {"missing", "broken", "../beep", "a/beep", ""}) {
    log.Clear();
    // The second lookup of the same name must add no warning, so a failed load has to be
    // remembered just like a good one.
    EXPECT_EQ(world.audio().Clip(bad).length, 0) << bad;
    EXPECT_EQ(world.audio().Clip(bad).length, 0) << bad;
    int warnings = 0;
    for (const LogLine& line : log.lines()) warnings += line.level == LogLevel::Warning;
    EXPECT_EQ(warnings, 1) << bad;
  }
}

TEST_F(AudioWorld, ClipsStillArrivingAreNeitherLoadedNorKeptAndPlayOnceIn) {
  bool in = false;
  // The callback reads the local flag by reference, so setting it to true further down ends the
  // waiting without another call to the service.
  world.audio().SetClipsArriving([&in] { return !in; });
  source->clip = "beep";
  // Two rounds show that the waiting answer is not cached and that the dropped plays are not
  // queued: after arrival, one Play gives exactly one record.
  for (int i = 0; i < 2; ++i) {
    const AudioClip& waiting = world.audio().Clip("beep");
    EXPECT_TRUE(waiting.arriving);
    EXPECT_EQ(waiting.length, 0);
    source->Play();
    source->PlayOneShot("beep");
  }
  EXPECT_TRUE(plays().empty());
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(log.lines().empty());  // not a missing file: nothing to warn about

  in = true;
  EXPECT_FLOAT_EQ(world.audio().Clip("beep").length, 0.5f);
  source->Play();
  ASSERT_EQ(plays().size(), 1u);
  EXPECT_EQ(plays()[0].clip, "beep");
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioWorld, PlaysAreRecordedWithSourceClipAndRealTime) {
  world.RunFrames(30);
  source->clip = "beep";
  source->Play();
  source->PlayOneShot("missing");  // silent, but asked for: recorded like any play
  ASSERT_EQ(plays().size(), 2u);
  EXPECT_EQ(plays()[0].sourceName, "Speaker");
  EXPECT_EQ(plays()[0].clip, "beep");
  EXPECT_FALSE(plays()[0].oneShot);
  // 30 frames come to 0.5 s, so RunFrames steps 1/60 s of real time per frame.
  EXPECT_NEAR(plays()[0].time, 0.5, 1e-6);
  EXPECT_TRUE(plays()[1].oneShot);
  EXPECT_EQ(plays()[1].source, plays()[0].source);

  // A long run keeps only the most recent plays: memory stays flat.
  for (size_t i = 0; i < HeadlessAudio::kMaxRecords + 10; ++i) source->PlayOneShot(std::to_string(i));
  // The two earlier plays and kMaxRecords + 10 new ones make kMaxRecords + 12, so the oldest 12
  // are dropped: those two and "0" to "9".
  ASSERT_EQ(plays().size(), HeadlessAudio::kMaxRecords);
  EXPECT_EQ(plays().front().clip, "10");  // the two plays above went first
  EXPECT_EQ(plays().back().clip, std::to_string(HeadlessAudio::kMaxRecords + 9));
}

TEST_F(AudioWorld, IsPlayingLastsTheClipLengthInRealTimeEvenWhilePaused) {
  source->clip = "beep";
  source->Play();
  world.time().timeScale = 0;
  // The beep lasts 0.5 s, or 30 frames. Checking at 27 and then 31 frames stays clear of the exact
  // end, where rounding could decide the result.
  world.RunFrames(27);  // 0.45 s
  EXPECT_TRUE(source->isPlaying());
  world.RunFrames(4);
  EXPECT_FALSE(source->isPlaying());

  source->loop = true;
  source->Play();
  // 120 frames are 2 s, four times the clip length, so only looping can keep the source playing.
  world.RunFrames(120);
  EXPECT_TRUE(source->isPlaying());
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioWorld, ADisabledSourceIsSilentAndDropsPlays) {
  source->clip = "beep";
  source->loop = true;
  source->Play();
  source->SetEnabled(false);
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  source->PlayOneShot("beep");
  // The one record is the Play made before disabling; the two calls on the disabled source added
  // none.
  EXPECT_EQ(plays().size(), 1u);

  source->SetEnabled(true);
  // The component itself is enabled again here, so this covers the other way to be silenced: an
  // inactive game object.
  source->gameObject().SetActive(false);
  source->PlayOneShot("beep");
  EXPECT_EQ(plays().size(), 1u);
}

TEST_F(AudioWorld, ANullBackendIsRefused) {
  world.audio().SetBackend(nullptr);
  EXPECT_TRUE(log.Contains("音频后端为空", LogLevel::Error));
  // The recorder must still be there after the refusal, since plays() dereferences it unchecked.
  ASSERT_NE(world.audio().headless(), nullptr);
}

}  // namespace
}  // namespace curb
