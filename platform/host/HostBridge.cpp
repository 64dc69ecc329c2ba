/*
 * Queues messages from the host and delivers them to scene objects by name. SendMessage only
 * stores; Pump takes the whole queue, finds each receiver and calls its enabled
 * HostMessageReceiver components in order. DescribeHostCall is a separate formatter for log text.
 */
#include "platform/host/HostBridge.h"

#include <memory>
#include <utility>

#include "platform/log/Log.h"
#include "platform/scene/World.h"

namespace curb {

void HostBridge::SendMessage(std::string receiver, std::string message, std::string payload) {
  inbox_.push_back({std::move(receiver), std::move(message), std::move(payload)});
}

void HostBridge::Pump(World& world) {
  if (inbox_.empty()) return;
  std::vector<Message> batch;
  // Handlers may call SendMessage, which would grow the list being walked; after the swap their
  // messages land in the emptied inbox.
  batch.swap(inbox_);
  for (const Message& message : batch) {
    GameObject* object = world.Find(message.receiver);
    if (!object) {
      Log::Warning("宿主消息没有接收物体, 已丢弃: " + message.receiver + "." + message.message);
      continue;
    }
    // A handler may destroy the object (or load a scene): re-check before each call.
    std::weak_ptr<GameObject> alive = object->weak();
    // Gathered before any handler runs, since a handler could change the object's component list.
    std::vector<Component*> targets;
    for (const auto& component : object->components())
      if (dynamic_cast<HostMessageReceiver*>(component.get())) targets.push_back(component.get());
    bool delivered = false;
    for (Component* component : targets) {
      if (!World::Alive(alive)) break;
      // Asked just before each call, because an earlier handler may have disabled this component.
      if (!component->isActiveAndEnabled()) continue;
      dynamic_cast<HostMessageReceiver*>(component)->OnHostMessage(message.message, message.payload);
      delivered = true;
    }
    if (!delivered)
      Log::Warning("宿主消息的接收物体上没有可用的接收组件, 已丢弃: " + message.receiver + "." + message.message);
  }
}

std::string DescribeHostCall(std::string_view method, const std::vector<HostValue>& args) {
  std::string text(method);
  text += '(';
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += ", ";
    if (const int* number = std::get_if<int>(&args[i]))
      text += std::to_string(*number);
    else
      text += '"' + std::get<std::string>(args[i]) + '"';
  }
  text += ')';
  return text;
}

}  // namespace curb
