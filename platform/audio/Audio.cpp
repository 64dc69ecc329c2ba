/*
 * Works out how long WAV clips last, caches loaded clips in front of a replaceable backend, and
 * lets scene components start and stop them. An AudioSource looks its clip up through
 * AudioSystem::Clip, which has the backend load it on a first use, then passes the result to the
 * system's Play or PlayOneShot. Whether a source is still playing is worked out from the clip
 * length and the world's unscaled clock, without asking the backend.
 */
#include "platform/audio/Audio.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/storage/ResourceStore.h"

namespace curb {

// The browser build carries its sounds as Ogg Vorbis (made from the WAVs at build time).
#ifdef CURBSIDE_SOUND_EXTENSION
constexpr const char* kSoundExtension = CURBSIDE_SOUND_EXTENSION;
#else
constexpr const char* kSoundExtension = ".wav";
#endif

namespace {

// Little-endian whatever the machine: bytes 44 AC 00 00 give 0xAC44, 44100. The caller makes sure
// four bytes exist at `at`; the cast keeps bytes above 0x7F from sign-extending.
uint32_t ReadU32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// A clip name is a file name inside the clip folder, never a path.
bool SafeClipName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

}  // namespace

namespace {

// The bytes of a whole text, for WavSecondsIn.
class BytesSource {
 public:
  explicit BytesSource(std::string_view bytes) : bytes_(bytes) {}
  uint64_t size() const { return bytes_.size(); }
  // `count` bytes from `at`; the caller keeps within size().
  std::string_view Read(uint64_t at, size_t count) { return bytes_.substr(at, count); }

 private:
  std::string_view bytes_;
};

// A file read a chunk header at a time: a clip's length is in its first bytes.
class FileSource {
 public:
  FileSource(std::ifstream& in, uint64_t size) : in_(in), size_(size) {}
  uint64_t size() const { return size_; }
  // The view points into buffer_, so it is good only until the next Read. A short read still
  // returns `count` bytes, zero-filled, which keeps the parser's indexing in range while failed_
  // remembers the problem.
  std::string_view Read(uint64_t at, size_t count) {
    buffer_.assign(count, '\0');
    // An earlier short read leaves the fail bit set, and seekg would then do nothing.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(at));
    in_.read(buffer_.data(), static_cast<std::streamsize>(count));
    if (in_.gcount() != static_cast<std::streamsize>(count)) failed_ = true;
    return buffer_;
  }
  bool failed() const { return failed_; }

 private:
  std::ifstream& in_;
  uint64_t size_;
  std::string buffer_;
  bool failed_ = false;
};

template <class Source>
std::optional<float> WavSecondsIn(Source& source) {
  const uint64_t total = source.size();
  if (total < 12) return std::nullopt;
  const std::string_view head = source.Read(0, 12);
  if (head.substr(0, 4) != "RIFF" || head.substr(8, 4) != "WAVE") return std::nullopt;
  uint32_t byteRate = 0;
  uint32_t sampleRate = 0;
  std::optional<uint32_t> factFrames;
  std::optional<uint64_t> dataBytes;
  uint64_t at = 12;
  while (at + 8 <= total) {
    // Copied because `id` must outlive the Read calls on the chunk's body, which overwrite a
    // FileSource's buffer.
    const std::string header(source.Read(at, 8));
    const std::string_view id = std::string_view(header).substr(0, 4);
    const uint32_t size = ReadU32(header, 4);
    const uint64_t body = at + 8;
    if (id == "fmt ") {
      if (size < 16 || body + 16 > total) return std::nullopt;
      const std::string_view format = source.Read(body, 16);
      sampleRate = ReadU32(format, 4);
      byteRate = ReadU32(format, 8);
    } else if (id == "fact" && size >= 4 && body + 4 <= total) {
      factFrames = ReadU32(source.Read(body, 4), 0);
    } else if (id == "data") {
      // A writer that streamed may leave the size unset: take what the file holds.
      const uint64_t available = total - body;
      dataBytes = (size == 0xFFFFFFFFu || size > available) ? available : size;
      break;
    }
    // The sum is 64-bit, so a huge size ends the loop instead of wrapping back. A chunk of 5 bytes
    // moves on by 6.
    at = body + size + (size & 1u);  // chunks are padded to even sizes
  }
  // A "data" chunk ends the walk, so a "fmt " chunk placed after it is not seen and the byte rate
  // is still 0 here.
  if (!dataBytes || byteRate == 0) return std::nullopt;
  // The frame count wins where there is one: 44100 frames at 22050 Hz are 2 seconds. Without it,
  // 88200 data bytes at 44100 bytes a second give the same.
  if (factFrames && sampleRate > 0) return static_cast<float>(static_cast<double>(*factFrames) / sampleRate);
  return static_cast<float>(static_cast<double>(*dataBytes) / byteRate);
}

}  // namespace

std::optional<float> WavSeconds(std::string_view bytes) {
  BytesSource source(bytes);
  return WavSecondsIn(source);
}

std::optional<float> ReadWavSeconds(const std::filesystem::path& file) {
  // Opened at the end, so tellg gives the file's size.
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  FileSource source(in, static_cast<uint64_t>(size));
  const std::optional<float> seconds = WavSecondsIn(source);
  // Zero-filled bytes from a short read may have parsed as chunks, so the result is dropped.
  if (source.failed()) return std::nullopt;
  return seconds;
}

// --- HeadlessAudio

HeadlessAudio::HeadlessAudio(std::function<double()> clock) : clock_(std::move(clock)) {}

float HeadlessAudio::LoadClip(const std::string& name, const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    Log::Warning("音频文件缺失: " + name + " (" + file.string() + ")");
    return 0;
  }
  const std::optional<float> seconds = ReadWavSeconds(file);
  if (!seconds) {
    Log::Warning("音频文件无法读取: " + name + " (" + file.string() + ")");
    return 0;
  }
  return *seconds;
}

void HeadlessAudio::Record(int source, const std::string& clip, bool oneShot, bool loop) {
  AudioPlay play;
  play.source = source;
  if (auto found = sourceNames_.find(source); found != sourceNames_.end()) play.sourceName = found->second;
  play.clip = clip;
  play.oneShot = oneShot;
  play.loop = loop;
  // Without a clock, plays are recorded at time 0.
  play.time = clock_ ? clock_() : 0;
  plays_.push_back(std::move(play));
  if (plays_.size() > kMaxRecords) plays_.pop_front();
}

void HeadlessAudio::Play(int source, const std::string& clip, bool loop) { Record(source, clip, false, loop); }

void HeadlessAudio::PlayOneShot(int source, const std::string& clip) { Record(source, clip, true, false); }

void HeadlessAudio::Stop(int) {}

// --- AudioSystem

AudioSystem::AudioSystem(World& world)
    : world_(world), backend_(std::make_unique<HeadlessAudio>([&world] { return world.time().unscaledTime(); })) {}

AudioSystem::~AudioSystem() = default;

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
  if (!backend) {
    Log::Error("音频后端为空, 保留原后端");
    return;
  }
  backend_ = std::move(backend);
  // Cached lengths came from the old backend, and the new one has loaded nothing yet. References
  // returned by Clip before this call dangle afterwards.
  clips_.clear();
}

HeadlessAudio* AudioSystem::headless() { return dynamic_cast<HeadlessAudio*>(backend_.get()); }

std::filesystem::path AudioSystem::clipFolder() const {
  // A folder set by hand wins, then the world's resource store; the last resort is relative to the
  // working directory.
  if (clipFolder_) return *clipFolder_;
  if (ResourceStore* resources = world_.resources()) return resources->root() / "Audio";
  return "resources/Audio";
}

// Failures are cached too, so a bad name warns once and is not tried again until the backend
// changes. References into the map survive later insertions.
const AudioClip& AudioSystem::Clip(std::string_view name) {
  if (auto found = clips_.find(name); found != clips_.end()) return found->second;
  if (clipsArriving()) {
    // One shared slot, not cached: the next call made while clips are arriving overwrites what
    // this reference shows.
    arriving_ = AudioClip{std::string(name), 0, true};
    return arriving_;
  }
  AudioClip clip;
  clip.name = std::string(name);
  if (!SafeClipName(name)) {
    Log::Warning("音频名无效: " + clip.name);
  } else {
    clip.length = backend_->LoadClip(clip.name, clipFolder() / (clip.name + kSoundExtension));
  }
  // The key is copied before the clip is moved, as a pair builds its first member first.
  return clips_.emplace(clip.name, std::move(clip)).first->second;
}

void AudioSystem::Name(int source, std::string_view sourceName) {
  if (HeadlessAudio* recorder = headless()) recorder->NameSource(source, std::string(sourceName));
}

void AudioSystem::Play(int source, std::string_view sourceName, const AudioClip& clip, bool loop) {
  Name(source, sourceName);
  // The backend has not loaded this clip, so it is not asked to play it. A clip whose load failed
  // is still passed on.
  if (clip.arriving) return;
  backend_->Play(source, clip.name, loop);
}

void AudioSystem::PlayOneShot(int source, std::string_view sourceName, const AudioClip& clip) {
  Name(source, sourceName);
  if (clip.arriving) return;
  backend_->PlayOneShot(source, clip.name);
}

void AudioSystem::Stop(int source) { backend_->Stop(source); }

// --- AudioSource

int AudioSource::id() {
  // 0 means no id yet; the service counts from 1.
  if (id_ == 0) id_ = world().audio().NewSourceId();
  return id_;
}

void AudioSource::Play() {
  if (!isActiveAndEnabled() || clip.empty()) return;
  AudioSystem& audio = world().audio();
  const AudioClip& played = audio.Clip(clip);
  audio.Play(id(), gameObject().name, played, loop);
  playing_ = true;
  // A copy, so changing `loop` during playback does not alter what isPlaying reports.
  playingLoop_ = loop;
  // A 1.5 second clip started at 10.0 counts as playing until 11.5; an unlooped clip of length 0
  // is over at once.
  playEnds_ = world().time().unscaledTime() + played.length;
}

void AudioSource::PlayOneShot(std::string_view clipName) {
  if (!isActiveAndEnabled() || clipName.empty()) return;
  AudioSystem& audio = world().audio();
  audio.PlayOneShot(id(), gameObject().name, audio.Clip(clipName));
}

void AudioSource::Stop() {
  if (id_ != 0) world().audio().Stop(id_);  // a source that never played has nothing to stop
  playing_ = false;
}

bool AudioSource::isPlaying() const {
  if (!playing_) return false;
  return playingLoop_ || world().time().unscaledTime() < playEnds_;
}

// Clearing playing_ here keeps isPlaying false even if the source is enabled again before the
// clip's time would have run out.
void AudioSource::OnDisable() { Stop(); }

}  // namespace curb
