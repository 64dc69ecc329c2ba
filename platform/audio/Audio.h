#pragma once
// Sound: clips, sources and the audio service the world owns.
//
// A clip is named after its file: "coin" is resources/Audio/coin.wav (.ogg in
// the browser build). The service loads a clip on first use and keeps its
// length in seconds; a missing or broken file gives one warning and length 0,
// and playing it does nothing audible. Sources (AudioSource components) play
// clips through the backend.
//
// Backends. The world starts with HeadlessAudio: it reads clip lengths from
// the WAV headers, records every play with the real time it happened at, and
// plays nothing. A sounding backend (SDL2_mixer in the window build) implements
// AudioBackend and is handed to AudioSystem::SetBackend once, at start:
//   - LoadClip(name, file): decode the file; return its length in seconds, or
//     0 (after a warning) when it is missing or broken. Called once per name.
//   - Play(source, clip, loop): `source` starts `clip` from its beginning,
//     replacing what that source played before; with `loop` it repeats until Stop.
//   - PlayOneShot(source, clip): `clip` plays once, mixed over what `source`
//     plays; a later Play of the same source does not cut it.
//   - Stop(source): silences everything `source` plays, one-shots included.
// Source ids are small positive integers handed out by the service; a clip is
// only passed once LoadClip has seen it. Every call comes from the main thread.
//
// Audio runs on real time: pausing the game (time scale 0) does not stop a sound.
//
// Clips that arrive late. The browser build fetches its sounds after the game
// has started; until they are in (SetClipsArriving's test says so) a clip is
// neither loaded nor kept: it has length 0, plays nothing, and is loaded on
// its first use after they came. Everywhere else the clips are there from
// the start and a failed load is kept for good.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/scene/Component.h"

namespace curb {

class World;

struct AudioClip {
  std::string name;
  float length = 0;  // seconds; 0 when the file is missing or broken
  bool arriving = false;  // its file is not in yet: nothing was loaded
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual float LoadClip(const std::string& name, const std::filesystem::path& file) = 0;
  virtual void Play(int source, const std::string& clip, bool loop) = 0;
  virtual void PlayOneShot(int source, const std::string& clip) = 0;
  virtual void Stop(int source) = 0;
};

// One play as the headless backend saw it.
struct AudioPlay {
  int source = 0;
  std::string sourceName;  // the name of the source's object
  std::string clip;
  bool oneShot = false;
  bool loop = false;
  double time = 0;  // real seconds since the world started
};

// Plays nothing; keeps the most recent plays (oldest dropped past kMaxRecords).
// The record is for checks of the last few seconds of play; kept small, so a
// long headless run's memory stays flat (a level makes hundreds of plays).
class HeadlessAudio : public AudioBackend {
 public:
  static constexpr size_t kMaxRecords = 2048;

  // `clock` gives the real time a play is recorded at.
  explicit HeadlessAudio(std::function<double()> clock = {});

  float LoadClip(const std::string& name, const std::filesystem::path& file) override;
  void Play(int source, const std::string& clip, bool loop) override;
  void PlayOneShot(int source, const std::string& clip) override;
  void Stop(int source) override;

  const std::deque<AudioPlay>& plays() const { return plays_; }
  void ClearPlays() { plays_.clear(); }
  // Names the source in later records (the service does this as sources play).
  void NameSource(int source, std::string name) { sourceNames_[source] = std::move(name); }

 private:
  void Record(int source, const std::string& clip, bool oneShot, bool loop);

  std::function<double()> clock_;
  std::deque<AudioPlay> plays_;
  std::map<int, std::string> sourceNames_;
};

// Length in seconds of a RIFF/WAVE file (frames from a "fact" chunk, else
// data bytes over the byte rate), or nullopt when it is not a readable WAV.
std::optional<float> WavSeconds(std::string_view bytes);
// The same, reading only the file's chunk headers.
std::optional<float> ReadWavSeconds(const std::filesystem::path& file);

class AudioSource;

class AudioSystem {
 public:
  explicit AudioSystem(World& world);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // Replaces the backend (null is refused); clips are loaded again through it.
  void SetBackend(std::unique_ptr<AudioBackend> backend);
  AudioBackend& backend() { return *backend_; }
  // The recorder when the headless backend serves, else null.
  HeadlessAudio* headless();

  // The clip named `name`, loaded on first use. An empty or unsafe name
  // (path separators, "..") gives a clip of length 0.
  const AudioClip& Clip(std::string_view name);
  // Where the clip files are: <resources root>/Audio, or the folder set here.
  void SetClipFolder(std::filesystem::path folder) { clipFolder_ = std::move(folder); }
  std::filesystem::path clipFolder() const;
  // `arriving` says whether the clip files are still on their way (null: never).
  void SetClipsArriving(std::function<bool()> arriving) { clipsArriving_ = std::move(arriving); }
  bool clipsArriving() const { return clipsArriving_ && clipsArriving_(); }

  // For AudioSource.
  int NewSourceId() { return nextSourceId_++; }
  void Play(int source, std::string_view sourceName, const AudioClip& clip, bool loop);
  void PlayOneShot(int source, std::string_view sourceName, const AudioClip& clip);
  void Stop(int source);

 private:
  void Name(int source, std::string_view sourceName);

  World& world_;
  std::unique_ptr<AudioBackend> backend_;
  std::map<std::string, AudioClip, std::less<>> clips_;
  std::optional<std::filesystem::path> clipFolder_;
  std::function<bool()> clipsArriving_;
  AudioClip arriving_;  // what Clip hands out while the clips are on their way
  int nextSourceId_ = 1;
};

// A channel that plays clips. Disabling it (or deactivating its object)
// silences it, and plays asked for while it is disabled are dropped.
class AudioSource : public Component {
 public:
  std::string clip;   // the clip Play plays
  bool loop = false;  // Play repeats the clip until Stop

  // Plays `clip` from its start, replacing what this source played.
  void Play();
  // Plays a clip once over whatever the source plays.
  void PlayOneShot(std::string_view clipName);
  void Stop();
  // The clip started by Play is sounding: looping, or its length has not yet
  // passed in real time. One-shots do not count.
  bool isPlaying() const;

  int id();

  void OnDisable() override;

 private:
  int id_ = 0;
  bool playing_ = false;
  bool playingLoop_ = false;
  double playEnds_ = 0;
};

}  // namespace curb
