#pragma once
// The desktop's stand-in for the host application. It answers the channel
// questions from its options, keeps one rewarded video open until the player
// watches it to the end (FinishVideo: "RewardSuccess" to "RewardNode") or
// closes it (CloseVideo: no reward), and records every call it gets.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/HostBridge.h"

namespace curb {

struct SimulatedHostOptions {
  std::string channel = "none";  // answer to "getChannel"
  int age = 18;                  // answer to "getAge"
  bool reward = false;           // answer to "getReward"
};

struct HostCall {
  std::string method;
  std::vector<HostValue> args;
};

class SimulatedHost : public HostBridge {
 public:
  explicit SimulatedHost(SimulatedHostOptions options = {}) : options_(std::move(options)) {}

  bool available() const override { return true; }
  void Call(std::string_view method, const std::vector<HostValue>& args = {}) override;
  std::string CallString(std::string_view method, const std::vector<HostValue>& args = {}) override;
  int CallInt(std::string_view method, const std::vector<HostValue>& args = {}) override;
  bool CallBool(std::string_view method, const std::vector<HostValue>& args = {}) override;

  SimulatedHostOptions& options() { return options_; }

  // Every call so far, in order.
  const std::vector<HostCall>& calls() const { return calls_; }
  int CallCount(std::string_view method) const;
  // The most recent call of `method`, or null.
  const HostCall* LastCall(std::string_view method) const;

  bool videoShowing() const { return videoShowing_; }
  // The player watched the video to the end.
  void FinishVideo();
  // The player closed the video early.
  void CloseVideo();
  // Runs when a video opens (the window build draws its overlay from here).
  std::function<void()> onVideoOpened;

  // Set by "exit"; the program's loop ends when it sees it.
  bool quitRequested() const { return quitRequested_; }

 private:
  // Records and serves one call; the answer of a query method, if any.
  std::optional<HostValue> Serve(std::string_view method, const std::vector<HostValue>& args);

  SimulatedHostOptions options_;
  std::vector<HostCall> calls_;
  bool videoShowing_ = false;
  bool quitRequested_ = false;
};

}  // namespace curb
