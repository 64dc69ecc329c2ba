#pragma once
// The one way game code tells the player something (a toast, a sound) or
// tells the host where the game is (a state report). Each goes through the
// play context's popups, audio and channel; without one (a bare test scene)
// a toast is logged and the rest does nothing.

#include <string>
#include <string_view>

namespace curb {

class AudioManager;
class PlayContext;
class World;

class Feedback {
 public:
  explicit Feedback(World& world);
  explicit Feedback(PlayContext* play) : play_(play) {}

  // A toast with `message` as it stands.
  void Popup(std::string_view message) const;
  // A toast with the text under `key` in the current language.
  void PopupKey(std::string_view key) const;
  // One shot of the audio manager's clip `clip` (`&AudioManager::coinClip` ...).
  void Sound(std::string AudioManager::*clip) const;
  // A state report to the host (1 title, 2 level start, 3 level end, 4-10 panels).
  void ReportState(int state) const;

 private:
  PlayContext* play_ = nullptr;
};

}  // namespace curb
