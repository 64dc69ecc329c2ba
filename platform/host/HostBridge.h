#pragma once
// The host application's current activity, seen from the game: named methods
// the game calls, and named messages the host sends back to a scene object.
//
// Messages are queued and handed out by Pump, which the program calls once at
// the start of every frame, so a host reply never runs in the middle of the
// game code that caused it. Everything runs on the main thread.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace curb {

class World;

// An argument of a host method: the host's methods take integers and strings.
using HostValue = std::variant<int, std::string>;

// Implemented by a component that wants the host's messages to its object.
class HostMessageReceiver {
 public:
  virtual ~HostMessageReceiver() = default;
  virtual void OnHostMessage(std::string_view message, std::string_view payload) = 0;
};

class HostBridge {
 public:
  virtual ~HostBridge() = default;

  // True when a host (real or simulated) answers calls.
  virtual bool available() const = 0;

  // Calls a host method; the typed forms return the host's answer, or the
  // type's empty value when the method gives none.
  virtual void Call(std::string_view method, const std::vector<HostValue>& args = {}) = 0;
  virtual std::string CallString(std::string_view method, const std::vector<HostValue>& args = {}) = 0;
  virtual int CallInt(std::string_view method, const std::vector<HostValue>& args = {}) = 0;
  virtual bool CallBool(std::string_view method, const std::vector<HostValue>& args = {}) = 0;

  // The host sends `message` to the object named `receiver`; delivered by the next Pump.
  void SendMessage(std::string receiver, std::string message, std::string payload = {});
  // Delivers every queued message to the active receiver components on the
  // first active object with the receiver's name; unknown receivers are logged
  // and dropped. Messages sent while pumping wait for the next Pump.
  void Pump(World& world);
  int pendingMessages() const { return static_cast<int>(inbox_.size()); }

 private:
  struct Message {
    std::string receiver;
    std::string message;
    std::string payload;
  };
  std::vector<Message> inbox_;
};

// "changeState(3)", "openDialog(\"a\", \"b\")": for log lines.
std::string DescribeHostCall(std::string_view method, const std::vector<HostValue>& args);

}  // namespace curb
