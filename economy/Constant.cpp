/*
 * Passes the game's requests to the host and gives local answers when test mode is on or no host
 * is available. Awake claims the play context's slot, registers as the channel service, keeps a
 * root object across scene loads and makes sure a reward receiver exists. A video request parks
 * its callback in rewardEvent_, and RewardSuccess pays it out, either at once or when the host
 * reports completion. The scene readers for the channel components are registered at the end.
 */
#include "economy/Constant.h"

#include <utility>

#include "economy/ButtonMgr.h"
#include "economy/Health.h"
#include "economy/RewardNode.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"
#include "platform/scene/World.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneManager.h"

namespace curb {


// Returns the existing instance unchanged if there is one; the given settings are then ignored.
Constant* Constant::Create(World& world, const HostSettings& settings) {
  if (Constant* existing = PlayContext::Of(world).constant.get()) {
    Log::Warning("渠道服务已存在, 不再创建");
    return existing;
  }
  GameObject* object = world.CreateObject("Constant");
  auto* constant = object->AddComponent<Constant>();
  constant->isTest = settings.isTest;
  constant->contactAddress = settings.contactAddress;
  return constant;
}

Constant::~Constant() { Release(); }

void Constant::Awake() {
  // A copy that does not get the slot stops here, before it can claim the channel or touch the
  // reward receiver.
  if (!TakeSlot(&PlayContext::constant, *this)) return;
  PlayContext::Of(world()).channel.Claim(this);
  if (!transform().parent()) world().DontDestroyOnLoad(&gameObject());
  RewardNode::Ensure(world());
}

void Constant::OnDestroy() { Release(); }

// Called from both OnDestroy and the destructor, so it must stay harmless when run twice. The
// context is looked up with Find and tested, because it may be gone by then.
void Constant::Release() {
  LeaveSlot(&PlayContext::constant, *this);
  if (PlayContext* context = PlayContext::Find(world())) context->channel.Release(this);
  rewardEvent_ = nullptr;
}

bool Constant::UsesHost() const {
  // Test mode wins even when a host is available. Callers that use world().host() unchecked rely
  // on a true result here to know it is not null.
  if (isTest) return false;
  HostBridge* host = world().host();
  return host && host->available();
}

void Constant::CallHost(std::string_view method, const std::vector<HostValue>& args) {
  if (!UsesHost()) {
    Log::Info("宿主调用未发出(测试模式或无宿主): " + DescribeHostCall(method, args));
    return;
  }
  world().host()->Call(method, args);
}

void Constant::openVideo(std::function<void()> callback) {
  if (!callback) {
    Log::Warning("激励视频请求没有回调, 已忽略");
    return;
  }
  // Stored before the host check, so the local path pays through RewardSuccess just as a host
  // report does.
  rewardEvent_ = std::move(callback);
  if (!UsesHost()) {
    RewardSuccess();
    return;
  }
  // The callback usually belongs to a scene object: a scene load drops it.
  if (!watchingSceneLoads_) {
    // The listener is added once per instance and stays in the scene manager's list. It therefore
    // holds a Ref and tests it first, and it does nothing when no video is pending.
    if (SceneManager* scenes = world().scenes()) {
      watchingSceneLoads_ = true;
      scenes->sceneLoaded.push_back([self = Ref<Constant>(this)](const std::string&) {
        if (!self || !self->rewardEvent_) return;
        Log::Info("场景已切换, 放弃未完成的激励视频");
        self->rewardEvent_ = nullptr;
      });
    }
  }
  world().host()->Call("openVideo");
}

void Constant::RewardSuccess() {
  if (!rewardEvent_) {
    Log::Info("收到激励视频完成, 但没有等待中的请求");
    return;
  }
  // Taken out first: the callback may ask for the next video.
  std::function<void()> callback = std::exchange(rewardEvent_, nullptr);
  callback();
}

void Constant::changeState(HostState num) {
  const int number = static_cast<int>(num);
  if (!UsesHost()) {
    Log::Info("上报状态(未发出): " + std::to_string(number));
    return;
  }
  world().host()->Call("changeState", {number});
}

std::string Constant::getChannel() {
  if (!UsesHost()) return "none";
  std::string channel = world().host()->CallString("getChannel");
  if (channel.empty()) {
    // An empty answer falls back to the last channel the host gave, or the field's initial value
    // if it has given none.
    Log::Warning("宿主没有给出渠道, 沿用 " + sChannel);
    return sChannel;
  }
  sChannel = std::move(channel);
  return sChannel;
}

int Constant::getAge() {
  // 18 is the lowest age at which the badge keeps its own picture.
  if (!UsesHost()) return 18;
  return world().host()->CallInt("getAge");
}

bool Constant::getReward() {
  if (!UsesHost()) return false;
  return world().host()->CallBool("getReward");
}

void Constant::QuitApplication() {
  Log::Info("退出游戏");
  if (quitApplication) quitApplication();
}

void RegisterChannelComponents(ComponentRegistry& registry) {
  registry.Add("Constant", [](GameObject& object, const Json& data, SceneContext&) {
    auto* constant = object.AddComponent<Constant>();
    constant->isTest = ReadBool(data, "isTest", constant->isTest);
    constant->contactAddress = ReadString(data, "contactAddress", constant->contactAddress);
  });
  registry.Add("RewardNode", [](GameObject& object, const Json&, SceneContext&) {
    object.AddComponent<RewardNode>();
  });
  registry.Add("ButtonMgr", [](GameObject& object, const Json& data, SceneContext&) {
    const int kind = ReadInt(data, "kind", 0);
    // Checked before the cast: only 0 (EXIT) to 6 (REWARD) are accepted, and for 7 or -1 the
    // object gets no ButtonMgr.
    if (kind < static_cast<int>(BTN::EXIT) || kind > static_cast<int>(BTN::REWARD)) {
      Log::Error("未知的渠道按钮种类: " + std::to_string(kind) + " (" + object.name + ")");
      return;
    }
    object.AddComponent<ButtonMgr>()->kind = static_cast<BTN>(kind);
  });
  registry.Add("Health", [](GameObject& object, const Json& data, SceneContext&) {
    auto* health = object.AddComponent<Health>();
    health->nextScene = ReadString(data, "nextScene", health->nextScene);
    health->noticeSeconds = ReadFloat(data, "noticeSeconds", health->noticeSeconds);
  });
}

}  // namespace curb
