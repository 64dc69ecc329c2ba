#pragma once
// Sound effects and music. The process keeps one: the first created becomes
// `instance` and survives scene loads, a later copy removes its own object.
//
// Three channels: `sound` and `walk` for effects (switched together by the
// sound mute), `music` for the background tracks. The mute switches persist
// under "soundMute" and "musicMute" (0 or 1). A muted channel is disabled, so
// it is silent; the track schedule keeps running on game time while music is
// muted, and stands still while the game is paused.
// Clips are names of files under resources/Audio (platform/audio/Audio.h).

#include <string>
#include <string_view>
#include <vector>

#include "core/PlayContext.h"
#include "platform/random/Random.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace curb {

class AudioSource;

class AudioManager : public Component {
 public:
  static constexpr InstanceOf<&PlayContext::audioManager> instance{};

  // Background tracks; the scene fills the list.
  std::vector<std::string> bgms;
  // The channels; made as child objects "Sound", "Music" and "Walk" at
  // creation unless the scene gives them. One the scene gives from outside
  // the kept object goes silent when that scene unloads.
  Ref<AudioSource> sound;
  Ref<AudioSource> music;
  Ref<AudioSource> walk;

  bool soundMute = false;
  bool musicMute = false;

  std::string carMoveToBusStopClip = "carMoveToBusStop";
  std::string carLeaveBusStopClip = "carLeaveBusStop";
  std::string hitCarClip = "hitCar";
  std::string helicopterClip = "helicopter";
  std::string passengerGetInCarClip = "passengerGetInCar";
  std::string coinClip = "coin";
  std::string winGameClip = "winGame";
  std::string loseGameClip = "loseGame";
  std::string tapButtonClip = "tapButton";
  std::string difficultyIncreaseClip = "difficultyIncrease";
  // The moment a level is won, before the win panel.
  std::string celebrateClip = "celebrate";

  // Plays a clip once on `sound` (silent while sound is muted).
  void PlayOneShot(std::string_view oneShotSound);
  // Plays a clip once on `walk` (silent while sound is muted).
  void Walk(std::string_view oneShotSound);
  // Flip a mute switch, apply it to its channels and store it.
  void SoundMute();
  void MusicMute();
  // Plays a random track of `bgms` (repeats allowed) and schedules NextBGM
  // after its length in game seconds. No tracks: no music.
  void PlayRandomBGM();
  void NextBGM();

  // Clips that sounded on `sound`, oldest first (the most recent few thousand).
  const std::vector<std::string>& playedClips() const { return playedClips_; }

  ~AudioManager() override;
  void Awake() override;
  void OnDestroy() override;

 private:
  AudioSource* MakeChannel(const char* name);
  void ApplyMutes();
  Routine ScheduleNextBGM(float seconds);
  Routine StartBGMWhenClipsArrive();

  std::vector<std::string> playedClips_;
  RoutineHandle nextBgm_;
  // Music picks draw from their own stream (copied from the world's at
  // creation), so neither the manager nor the track lengths shift gameplay draws.
  Random musicRandom_{0};
};

}  // namespace curb
