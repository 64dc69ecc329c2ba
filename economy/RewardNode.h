#pragma once
// The object the host sends its video results to. It lives on a root object
// named "RewardNode" kept across scene loads, and forwards "RewardSuccess"
// to the channel bridge.

#include <string_view>

#include "core/PlayContext.h"
#include "platform/host/HostBridge.h"
#include "platform/scene/Component.h"

namespace curb {

class RewardNode : public Component, public HostMessageReceiver {
 public:
  static constexpr std::string_view kObjectName = "RewardNode";
  // The first live receiver; a later copy destroys its own object.
  static constexpr InstanceOf<&PlayContext::rewardNode> instance{};
  // The live receiver, made on its own root object when there is none.
  static RewardNode* Ensure(World& world);

  ~RewardNode() override;

  void Awake() override;
  void OnDestroy() override;
  void OnHostMessage(std::string_view message, std::string_view payload) override;

 private:
  PlayContext* play_ = nullptr;
};

}  // namespace curb
