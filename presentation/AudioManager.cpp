#include "presentation/AudioManager.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace curb {

AudioManager* AudioManager::instance = nullptr;

AudioManager::~AudioManager() {
  if (instance == this) instance = nullptr;
}

void AudioManager::Awake() {
  if (instance && instance != this) {
    world().Destroy(&gameObject());
    return;
  }
  instance = this;
  if (!transform().parent()) world().DontDestroyOnLoad(&gameObject());
}

void AudioManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void AudioManager::PlayOneShot(std::string_view oneShotSound) {
  if (soundMute || oneShotSound.empty()) return;
  playedClips_.emplace_back(oneShotSound);
}

}  // namespace curb
