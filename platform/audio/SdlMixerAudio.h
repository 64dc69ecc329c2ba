#pragma once
// The SDL2_mixer backend of the audio service: what the window build hears.
// Each source owns one reserved mixer channel for Play; one-shots take any
// free channel and remember their source, so Stop silences them too. With no
// sound device the mixer opens SDL's dummy driver and the game carries on
// silent. Every channel plays with headroom and the sum goes through a
// limiter (MixLimiter), so a burst of clips never saturates.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"

struct Mix_Chunk;

namespace curb {

class MixLimiter;

class SdlMixerAudio : public AudioBackend {
 public:
  static constexpr int kSourceChannels = 16;
  static constexpr int kChannels = 64;

  // Opens the device (or the dummy driver); null, with an error line, when neither opens.
  static std::unique_ptr<SdlMixerAudio> Open();
  ~SdlMixerAudio() override;
  SdlMixerAudio(const SdlMixerAudio&) = delete;
  SdlMixerAudio& operator=(const SdlMixerAudio&) = delete;

  float LoadClip(const std::string& name, const std::filesystem::path& file) override;
  void Play(int source, const std::string& clip, bool loop) override;
  void PlayOneShot(int source, const std::string& clip) override;
  void Stop(int source) override;

  // The SDL audio driver in use ("pulseaudio", "alsa", "dummy"...).
  const std::string& driver() const { return driver_; }
  // The sum goes through the limiter (the device took 16-bit samples).
  bool limited() const { return limiter_ != nullptr; }

 private:
  SdlMixerAudio() = default;
  Mix_Chunk* Chunk(const std::string& clip) const;
  int ChannelOf(int source);

  std::string driver_;
  std::map<std::string, Mix_Chunk*> chunks_;
  std::map<int, int> sourceChannels_;
  std::vector<int> channelOwner_ = std::vector<int>(kChannels, 0);
  int frequency_ = 0;
  int bytesPerFrame_ = 0;
  // Read on the mixer's thread from the post-mix hook; lives until the device closes.
  std::unique_ptr<MixLimiter> limiter_;
};

}  // namespace curb
