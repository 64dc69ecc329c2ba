#pragma once
// The start-up notice scene "health": shows its notice for a few seconds of
// real time where the channel asks for one, sets the language to the
// channel's default, then moves on to the next scene.

#include <string>
#include <string_view>

#include "platform/scene/Component.h"

namespace curb {

class PlayContext;

class Health : public Component {
 public:
  static constexpr std::string_view kSceneName = "health";

  // The program's first scene request: loads "health" unless it is active.
  static void EnsureShown(World& world);
  // Channels that skip the notice: "none", "overseas", "hwedu".
  static bool ShowsNotice(std::string_view channel);

  std::string nextScene = "Main";
  float noticeSeconds = 3;

  void Awake() override;
  void Start() override;

 private:
  Routine ShowNotice(float seconds);
  void LoadNextScene();
  PlayContext* play_ = nullptr;
};

}  // namespace curb
