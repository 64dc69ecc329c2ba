#pragma once
// The loading screen. One for the process: created in the title scene, the
// first one becomes `instance` and its root object survives scene loads; a
// later copy removes its own root. A load fills the bar over 2 s of real
// time whatever the scene costs, then loads the scene in the background with
// activation held back, lets it activate and hides the panel 0.5 s later.

#include <memory>
#include <string>
#include <string_view>

#include "core/PlayContext.h"
#include "core/SceneLoader.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace curb {

class ProgressBar;
class SceneLoad;

class LoadingManager : public Component, public SceneLoader {
 public:
  static constexpr InstanceOf<&PlayContext::loadingManager> instance{};
  static constexpr float kFakeSeconds = 2.0f;
  static constexpr float kHoldSeconds = 0.5f;

  // Set in the scene; a Ref, as the panel may lie outside the kept root.
  Ref<GameObject> loadingPanel;
  Ref<ProgressBar> loadingSlider;

  bool CanLoad() const override { return isActiveAndEnabled(); }

  // Shows the loading panel and loads `sceneName`. While an earlier load is
  // held back the request is refused (that load cannot be called off).
  void Load(std::string sceneName) override;
  // A load has been asked for and its scene has not been built yet.
  bool isLoading() const;

  ~LoadingManager() override;
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Leave();
  Routine Loading(std::string sceneName);
  void SetBar(float value);
  void ShowPanel(bool show);

  RoutineHandle routine_;
  bool faking_ = false;
  std::shared_ptr<SceneLoad> load_;
};

}  // namespace curb
