#include "platform/audio/SdlMixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/audio/MixLimiter.h"
#include "platform/log/Log.h"

namespace curb {

namespace {

bool OpenDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  // The clips are 22,050 Hz mono (tools/make-sounds.sh) and nothing is panned:
  // mixing at their own rate keeps each loaded clip its file's size, where
  // 44.1 kHz stereo held four times that. 512 frames keep the latency.
  if (Mix_OpenAudio(22050, MIX_DEFAULT_FORMAT, 1, 512) == 0) return true;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

// Runs on the mixer's thread, after every channel is summed.
void LimitMix(void* limiter, Uint8* stream, int bytes) {
  if (!limiter || !stream || bytes <= 0) return;
  static_cast<MixLimiter*>(limiter)->Process(reinterpret_cast<int16_t*>(stream),
                                             static_cast<size_t>(bytes) / sizeof(int16_t));
}

}  // namespace

std::unique_ptr<SdlMixerAudio> SdlMixerAudio::Open() {
  if (!OpenDevice()) {
    Log::Warning(std::string("没有可用的声音设备, 改用静音驱动: ") + Mix_GetError());
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!OpenDevice()) {
      Log::Error(std::string("声音无法启动: ") + Mix_GetError());
      return nullptr;
    }
  }
  std::unique_ptr<SdlMixerAudio> audio(new SdlMixerAudio());
  const char* driver = SDL_GetCurrentAudioDriver();
  audio->driver_ = driver ? driver : "";
  Mix_AllocateChannels(kChannels);
  Mix_ReserveChannels(kSourceChannels);
  Uint16 format = 0;
  int channels = 0;
  Mix_QuerySpec(&audio->frequency_, &format, &channels);
  audio->bytesPerFrame_ = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
  // Headroom on every channel and a limiter on the sum; the limiter reads
  // 16-bit samples, so another format gets the headroom alone.
  Mix_Volume(-1, MixLimiter::kChannelVolume);
  if (format == AUDIO_S16SYS) {
    audio->limiter_ = std::make_unique<MixLimiter>(audio->frequency_, channels);
    Mix_SetPostMix(LimitMix, audio->limiter_.get());
  } else {
    Log::Warning("声音格式不是 16 位, 混音不限幅: " + std::to_string(format));
  }
  Log::Info("声音驱动: " + audio->driver_);
  return audio;
}

SdlMixerAudio::~SdlMixerAudio() {
  Mix_SetPostMix(nullptr, nullptr);
  Mix_HaltChannel(-1);
  for (auto& [name, chunk] : chunks_) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

float SdlMixerAudio::LoadClip(const std::string& name, const std::filesystem::path& file) {
  Mix_Chunk* chunk = Mix_LoadWAV(file.string().c_str());
  if (!chunk) {
    Log::Warning("声音文件无法读取: " + file.string() + " (" + Mix_GetError() + ")");
    return 0;
  }
  if (auto old = chunks_.find(name); old != chunks_.end()) {
    Mix_HaltChannel(-1);  // a chunk may not be freed while a channel plays it
    Mix_FreeChunk(old->second);
  }
  chunks_[name] = chunk;
  if (frequency_ <= 0 || bytesPerFrame_ <= 0) return 0;
  // With 4 bytes per frame at 44100 Hz, 176400 bytes last 1 second.
  return static_cast<float>(chunk->alen) / static_cast<float>(bytesPerFrame_) / static_cast<float>(frequency_);
}

Mix_Chunk* SdlMixerAudio::Chunk(const std::string& clip) const {
  const auto found = chunks_.find(clip);
  return found == chunks_.end() ? nullptr : found->second;
}

int SdlMixerAudio::ChannelOf(int source) {
  auto found = sourceChannels_.find(source);
  if (found != sourceChannels_.end()) return found->second;
  // More sources than reserved channels share them; a handful is all the game uses.
  const int channel = static_cast<int>(sourceChannels_.size()) % kSourceChannels;
  // The size was taken before this insertion, so the first source gets channel 0 and the 17th gets
  // 16 % 16 = 0 again.
  sourceChannels_[source] = channel;
  return channel;
}

void SdlMixerAudio::Play(int source, const std::string& clip, bool loop) {
  const int channel = ChannelOf(source);
  // Halting comes before the lookup, so even an unknown clip ends the previous sound.
  Mix_HaltChannel(channel);
  Mix_Chunk* chunk = Chunk(clip);
  if (!chunk) return;
  if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) Log::Warning(std::string("声音无法播放: ") + clip);
  channelOwner_[static_cast<size_t>(channel)] = source;
}

void SdlMixerAudio::PlayOneShot(int source, const std::string& clip) {
  Mix_Chunk* chunk = Chunk(clip);
  if (!chunk) return;
  const int channel = Mix_PlayChannel(-1, chunk, 0);
  if (channel < 0) return;  // every channel busy: this one-shot is dropped
  if (channel < kChannels) channelOwner_[static_cast<size_t>(channel)] = source;
}

void SdlMixerAudio::Stop(int source) {
  if (auto found = sourceChannels_.find(source); found != sourceChannels_.end()) Mix_HaltChannel(found->second);
  for (int channel = kSourceChannels; channel < kChannels; ++channel)
    if (channelOwner_[static_cast<size_t>(channel)] == source && Mix_Playing(channel)) Mix_HaltChannel(channel);
}

}  // namespace curb
