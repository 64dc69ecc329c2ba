/*
 * Answers host calls in-process from a fixed method table and a set of options. The four Call
 * forms all go through Serve, which records the call, checks it against the table and returns a
 * value for the query methods; the typed forms then convert that value or fall back to an empty
 * one. Opening a video sets a flag that FinishVideo or CloseVideo clears, and only finishing
 * queues the reward message.
 */
#include "platform/host/SimulatedHost.h"

#include "platform/log/Log.h"

namespace curb {
namespace {

enum class Arg { Int, String };

struct MethodShape {
  std::string_view name;
  std::vector<Arg> args;
};

// The methods the host application offers, with the arguments each takes.
const std::vector<MethodShape>& Methods() {
  // Built on first use and kept for the whole run, so the pointer Serve takes into it stays valid.
  static const std::vector<MethodShape> methods{
      {"openVideo", {}},
      {"changeState", {Arg::Int}},
      {"getChannel", {}},
      {"getAge", {}},
      {"getReward", {}},
      {"exit", {}},
      {"moreGame", {}},
      {"clickYS", {}},
      {"openDialog", {Arg::String, Arg::String}},
  };
  return methods;
}

bool Matches(const std::vector<Arg>& shape, const std::vector<HostValue>& args) {
  if (shape.size() != args.size()) return false;
  for (size_t i = 0; i < args.size(); ++i) {
    const bool isInt = std::holds_alternative<int>(args[i]);
    // A HostValue holds an int or a string, so one test settles both kinds.
    if (isInt != (shape[i] == Arg::Int)) return false;
  }
  return true;
}

}  // namespace

std::optional<HostValue> SimulatedHost::Serve(std::string_view method, const std::vector<HostValue>& args) {
  // Recorded before any check, so unknown and mismatched calls count in CallCount too.
  calls_.push_back({std::string(method), args});
  const MethodShape* shape = nullptr;
  for (const MethodShape& known : Methods())
    if (known.name == method) shape = &known;
  if (!shape) {
    Log::Warning("宿主没有这个方法: " + DescribeHostCall(method, args));
    return std::nullopt;
  }
  // A mismatch is only logged; the call is still served.
  if (!Matches(shape->args, args)) Log::Warning("宿主方法参数不符: " + DescribeHostCall(method, args));

  if (method == "getChannel") return options_.channel;
  if (method == "getAge") return options_.age;
  // HostValue has no bool, so the answer travels as 1 or 0 and CallBool turns it back.
  if (method == "getReward") return options_.reward ? 1 : 0;
  if (method == "exit") {
    quitRequested_ = true;
  } else if (method == "openVideo") {
    // One video at a time: a second request leaves the open one showing.
    if (!videoShowing_) {
      // Set before the callback, so a callback that calls FinishVideo finds the video open.
      videoShowing_ = true;
      if (onVideoOpened) onVideoOpened();
    }
  }
  return std::nullopt;
}

void SimulatedHost::Call(std::string_view method, const std::vector<HostValue>& args) { Serve(method, args); }

std::string SimulatedHost::CallString(std::string_view method, const std::vector<HostValue>& args) {
  auto answer = Serve(method, args);
  if (!answer) return {};
  if (const auto* text = std::get_if<std::string>(&*answer)) return *text;
  // Reached when the method answers with the other type, as getAge does here.
  Log::Warning("宿主方法不返回字符串: " + std::string(method));
  return {};
}

int SimulatedHost::CallInt(std::string_view method, const std::vector<HostValue>& args) {
  auto answer = Serve(method, args);
  if (!answer) return 0;
  if (const int* number = std::get_if<int>(&*answer)) return *number;
  Log::Warning("宿主方法不返回整数: " + std::string(method));
  return 0;
}

bool SimulatedHost::CallBool(std::string_view method, const std::vector<HostValue>& args) {
  auto answer = Serve(method, args);
  if (!answer) return false;
  if (const int* number = std::get_if<int>(&*answer)) return *number != 0;
  Log::Warning("宿主方法不返回布尔值: " + std::string(method));
  return false;
}

int SimulatedHost::CallCount(std::string_view method) const {
  int count = 0;
  for (const HostCall& call : calls_)
    if (call.method == method) ++count;
  return count;
}

// Searches from the newest call back. The pointer leads into the call list, so it may dangle once
// another call is recorded.
const HostCall* SimulatedHost::LastCall(std::string_view method) const {
  for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
    if (it->method == method) return &*it;
  return nullptr;
}

void SimulatedHost::FinishVideo() {
  if (!videoShowing_) {
    Log::Warning("没有正在播放的视频");
    return;
  }
  // Clearing the flag first means a second FinishVideo earns no second reward. The message waits
  // in the inbox until the next Pump.
  videoShowing_ = false;
  SendMessage("RewardNode", "RewardSuccess");
}

void SimulatedHost::CloseVideo() { videoShowing_ = false; }

}  // namespace curb
