#pragma once
// Click actions that call one operation of the target's component, for the
// reader files of every folder from here up.

#include <functional>
#include <string>
#include <utility>

#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scenes/ComponentRegistry.h"

namespace curb {

// An action that runs `call` on the target's component of type T.
template <class T>
void AddCall(ComponentRegistry& registry, std::string name, std::function<void(T&, const Json&)> call) {
  registry.AddAction(name, [name, call = std::move(call)](GameObject& target, const Json& arg) {
    T* component = target.GetComponent<T>();
    if (!component) {
      Log::Error("点击动作的目标上没有对应组件: " + name + " (" + target.name + ")");
      return;
    }
    call(*component, arg);
  });
}

// Scene arguments: true/false or 1/0; an absent argument gives the fallback.
bool ArgBool(const Json& arg, bool fallback, const std::string& what);

std::string ArgString(const Json& arg, const std::string& what);

// "Owner.Operation" taking an on/off argument (true when absent).
template <class T>
void AddSwitch(ComponentRegistry& registry, const std::string& name, void (T::*operation)(bool)) {
  AddCall<T>(registry, name, [name, operation](T& owner, const Json& arg) { (owner.*operation)(ArgBool(arg, true, name)); });
}

template <class T>
void AddPlain(ComponentRegistry& registry, const std::string& name, void (T::*operation)()) {
  AddCall<T>(registry, name, [operation](T& owner, const Json&) { (owner.*operation)(); });
}

}  // namespace curb
