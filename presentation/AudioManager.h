#pragma once
// Sound effects and music. The process keeps one: the first created becomes
// `instance` and survives scene loads, a later copy removes its own object.
// Clips are named here; until the mixer backend arrives every play is
// recorded (as headless runs do) and nothing is heard. Music, the mute
// switches and their persisted settings come with the audio work.

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"

namespace curb {

class AudioManager : public Component {
 public:
  static AudioManager* instance;

  bool soundMute = false;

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

  // Plays a clip once on the sound-effect channel (silent while muted).
  void PlayOneShot(std::string_view oneShotSound);
  // Every clip played on the sound-effect channel, oldest first.
  const std::vector<std::string>& playedClips() const { return playedClips_; }

  ~AudioManager() override;
  void Awake() override;
  void OnDestroy() override;

 private:
  std::vector<std::string> playedClips_;
};

}  // namespace curb
