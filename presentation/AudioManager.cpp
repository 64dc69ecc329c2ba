/*
 * Runs the game's sound on three channels and keeps background music going from track to track.
 * Awake claims the play context's slot, makes missing channels, loads the mute switches and starts
 * the first track. From then on PlayRandomBGM and ScheduleNextBGM lead to each other through
 * NextBGM, one track length at a time, with nextBgm_ holding the single pending wait. Mutes act by
 * enabling and disabling channels, so that wait does not depend on them.
 */
#include "presentation/AudioManager.h"

#include "platform/audio/Audio.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/storage/KeyValueStore.h"

namespace curb {

namespace {

constexpr const char* kSoundMuteKey = "soundMute";
constexpr const char* kMusicMuteKey = "musicMute";
constexpr size_t kPlayedClipsKept = 4096;

}  // namespace


AudioManager::~AudioManager() {
  LeaveSlot(&PlayContext::audioManager, *this);
}

void AudioManager::Awake() {
  // A copy that is refused the slot stops here, before it makes channels or starts a second music
  // schedule.
  if (!TakeSlot(&PlayContext::audioManager, *this)) return;
  if (!transform().parent()) world().DontDestroyOnLoad(&gameObject());
  // A copy of the world's stream: seeded runs repeat, and no gameplay draw is taken.
  musicRandom_ = world().random();

  if (!sound) sound = MakeChannel("Sound");
  if (!music) music = MakeChannel("Music");
  if (!walk) walk = MakeChannel("Walk");

  if (KeyValueStore* store = world().store()) {
    soundMute = store->GetInt(kSoundMuteKey, 0) != 0;
    musicMute = store->GetInt(kMusicMuteKey, 0) != 0;
  }
  ApplyMutes();
  PlayRandomBGM();
}

void AudioManager::OnDestroy() {
  LeaveSlot(&PlayContext::audioManager, *this);
}

AudioSource* AudioManager::MakeChannel(const char* name) {
  GameObject* child = world().CreateObject(name, &transform());
  return child->AddComponent<AudioSource>();
}

void AudioManager::ApplyMutes() {
  if (sound) sound->SetEnabled(!soundMute);
  if (walk) walk->SetEnabled(!soundMute);
  if (music) music->SetEnabled(!musicMute);
}

void AudioManager::PlayOneShot(std::string_view oneShotSound) {
  if (soundMute || oneShotSound.empty() || !sound) return;
  sound->PlayOneShot(oneShotSound);
  // At 4096 entries the oldest 2048 go at once, so the costly shift of the vector happens once per
  // 2048 clips and not on each play.
  if (playedClips_.size() >= kPlayedClipsKept)
    playedClips_.erase(playedClips_.begin(), playedClips_.begin() + kPlayedClipsKept / 2);
  playedClips_.emplace_back(oneShotSound);
}

void AudioManager::Walk(std::string_view oneShotSound) {
  if (soundMute || oneShotSound.empty() || !walk) return;
  walk->PlayOneShot(oneShotSound);
}

void AudioManager::SoundMute() {
  soundMute = !soundMute;
  ApplyMutes();
  if (KeyValueStore* store = world().store()) store->SetInt(kSoundMuteKey, soundMute ? 1 : 0);
}

void AudioManager::MusicMute() {
  musicMute = !musicMute;
  ApplyMutes();
  // Unmuted music starts the current track again rather than waiting for the next.
  if (!musicMute && music && !music->clip.empty()) music->Play();
  if (KeyValueStore* store = world().store()) store->SetInt(kMusicMuteKey, musicMute ? 1 : 0);
}

void AudioManager::PlayRandomBGM() {
  // Dropping the pending wait first keeps a direct call from leaving two schedules running side by
  // side.
  StopCoroutine(nextBgm_);
  if (bgms.empty() || !music) return;
  // The upper bound is exclusive: three tracks give index 0, 1 or 2.
  const std::string& track = bgms[musicRandom_.Range(0, static_cast<int>(bgms.size()))];
  music->clip = track;
  music->loop = false;
  music->Play();
  const AudioClip& clip = world().audio().Clip(track);
  const float length = clip.length;
  if (clip.arriving) {
    // The sounds are still on their way (the browser build): the music starts once they are in.
    nextBgm_ = StartCoroutine(StartBGMWhenClipsArrive());
    return;
  }
  if (length <= 0) {
    // A broken track would otherwise be restarted every frame.
    Log::Warning("背景音乐时长为 0, 停止排播: " + track);
    return;
  }
  nextBgm_ = StartCoroutine(ScheduleNextBGM(length));
}

void AudioManager::NextBGM() { PlayRandomBGM(); }

Routine AudioManager::StartBGMWhenClipsArrive() {
  AudioSystem* audio = &world().audio();
  auto arrived = [audio] { return !audio->clipsArriving(); };
  co_await WaitUntil(arrived);
  nextBgm_ = {};
  PlayRandomBGM();
}

Routine AudioManager::ScheduleNextBGM(float seconds) {
  co_await WaitForSeconds(seconds);
  // The handle still names this very routine. Clearing it keeps the StopCoroutine in PlayRandomBGM
  // from stopping the routine that is calling it.
  nextBgm_ = {};
  NextBGM();
}

}  // namespace curb
