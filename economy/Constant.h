#pragma once
// The door to the host's advertising and distribution-channel service.
// With a host that answers and test mode off, each operation calls the host
// method of the same name; otherwise it acts locally (videos pay at once).
// One instance for the program: it lives on a root object kept across scene loads.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/PlayContext.h"
#include "core/ChannelService.h"
#include "economy/HostSettings.h"
#include "platform/host/HostBridge.h"
#include "platform/scene/Component.h"

namespace curb {

class ComponentRegistry;

class Constant : public Component, public ChannelService {
 public:
  // The first live instance; a later copy destroys its own object.
  static constexpr InstanceOf<&PlayContext::constant> instance{};
  // Builds the "Constant" object (and the reward receiver) with these settings.
  static Constant* Create(World& world, const HostSettings& settings = {});

  ~Constant() override;

  bool isTest = false;
  std::string sChannel = "xiaomi";
  std::string contactAddress;
  // Test mode's exit button ends the program through this; the program sets it.
  std::function<void()> quitApplication;
  // The language switch behind the "LANG" button; the localisation sets it.
  std::function<void()> switchLanguage;

  // Shows a rewarded video; `callback` runs once the video has been watched to
  // the end. A newer request replaces a pending one.
  void openVideo(std::function<void()> callback) override;
  // Reports the game's state (1 title, 2 level start, 3 level end, 4-10 panels).
  void changeState(int num) override;
  std::string getChannel() override;
  int getAge();
  bool getReward();

  // The host reported a completed video: pays the pending request, once.
  void RewardSuccess();
  bool videoPending() const { return static_cast<bool>(rewardEvent_); }

  // True when calls go to the host: test mode off and a host answers.
  bool UsesHost() const;
  // Calls a host method, or logs it when calls stay local.
  void CallHost(std::string_view method, const std::vector<HostValue>& args = {});
  void QuitApplication();

  void Awake() override;
  void OnDestroy() override;

 private:
  void Release();

  // The one listener of a completed video. Cleared when it fires (one video
  // pays once) and when a scene loads (its owner has gone with the scene).
  std::function<void()> rewardEvent_;
  bool watchingSceneLoads_ = false;
};

// Scene-file readers for "Constant", "RewardNode", "ButtonMgr" and "Health".
void RegisterChannelComponents(ComponentRegistry& registry);

}  // namespace curb
