/*
 * Receives the host's messages and passes a finished video on to the channel service. Ensure
 * returns the registered receiver or creates one, Awake registers it and keeps its object across
 * scene loads, and both OnDestroy and the destructor give the slot up.
 */
#include "economy/RewardNode.h"

#include <string>

#include "economy/Constant.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace curb {


RewardNode* RewardNode::Ensure(World& world) {
  if (RewardNode* existing = PlayContext::Of(world).rewardNode.get()) return existing;
  GameObject* object = world.CreateObject(std::string(kObjectName));
  return object->AddComponent<RewardNode>();
}

RewardNode::~RewardNode() {
  LeaveSlot(&PlayContext::rewardNode, *this);
}

void RewardNode::Awake() {
  if (!TakeSlot(&PlayContext::rewardNode, *this)) return;
  play_ = &PlayContext::Of(world());
  // A wrong name is only reported; the receiver keeps its slot and is still carried across scenes.
  if (gameObject().name != kObjectName)
    Log::Warning("激励回调物体必须名为 RewardNode, 现在是 " + gameObject().name);
  world().DontDestroyOnLoad(&gameObject());
}

void RewardNode::OnDestroy() {
  LeaveSlot(&PlayContext::rewardNode, *this);
}

void RewardNode::OnHostMessage(std::string_view message, std::string_view) {
  if (message != "RewardSuccess") {
    Log::Warning("未知的宿主消息: " + std::string(message));
    return;
  }
  // The service is fetched for each message rather than stored, so the one current at that moment
  // gets the result.
  Constant* constant = play_ ? play_->constant.get() : nullptr;
  if (!constant) {
    Log::Warning("收到激励视频完成, 但渠道服务不存在");
    return;
  }
  constant->RewardSuccess();
}

}  // namespace curb
