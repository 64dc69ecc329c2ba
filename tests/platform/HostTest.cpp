/*
 * Exercises SimulatedHost along both directions of its traffic. Messages from the host are queued
 * by SendMessage and reach the receivers in a World only when Pump runs, so each delivery test
 * sends first, pumps second and then looks at what an Inbox wrote down. Requests to the host go
 * through Call and its typed variants, which keep a record and log a warning for a name or an
 * argument they do not accept. The video tests join the two directions, since finishing a video
 * puts a message into the same queue.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/SimulatedHost.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"

namespace curb {
namespace {

// Writes down what the host told it.
class Inbox : public Component, public HostMessageReceiver {
 public:
  std::vector<std::string> received;
  // When set, each delivery sends a message back to this component's own object, which lets a test
  // send from inside a pump. The host is not owned, and null means the Inbox only records.
  SimulatedHost* replyTo = nullptr;
  void OnHostMessage(std::string_view message, std::string_view payload) override {
    // The colon is added even when the payload is empty, so a "reply" sent without one is recorded
    // as "reply:".
    received.push_back(std::string(message) + ":" + std::string(payload));
    if (replyTo) replyTo->SendMessage(gameObject().name, "reply");
  }
};

TEST(HostBridge, PumpDeliversToActiveReceiversOfTheNamedObjectOnly) {
  World world;
  SimulatedHost host;
  GameObject* node = world.CreateObject("Node");
  auto* first = node->AddComponent<Inbox>();
  auto* second = node->AddComponent<Inbox>();
  auto* disabled = node->AddComponent<Inbox>();
  disabled->SetEnabled(false);
  auto* other = world.CreateObject("Other")->AddComponent<Inbox>();

  host.SendMessage("Node", "RewardSuccess", "ad-7");
  EXPECT_TRUE(first->received.empty()) << "nothing arrives before the pump";
  host.Pump(world);

  EXPECT_EQ(first->received, std::vector<std::string>{"RewardSuccess:ad-7"});
  EXPECT_EQ(second->received, std::vector<std::string>{"RewardSuccess:ad-7"});
  EXPECT_TRUE(disabled->received.empty());
  EXPECT_TRUE(other->received.empty());
  EXPECT_EQ(host.pendingMessages(), 0);
}

TEST(HostBridge, AReplySentWhileDeliveringWaitsForTheNextPump) {
  World world;
  SimulatedHost host;
  auto* inbox = world.CreateObject("Node")->AddComponent<Inbox>();
  inbox->replyTo = &host;

  host.SendMessage("Node", "ping");
  host.Pump(world);
  EXPECT_EQ(inbox->received.size(), 1u);
  EXPECT_EQ(host.pendingMessages(), 1);
  // The second pump delivers the queued reply to this same Inbox, which would answer again if
  // replyTo were still set.
  inbox->replyTo = nullptr;
  host.Pump(world);
  EXPECT_EQ(inbox->received.back(), "reply:");
}

TEST(HostBridge, AMessageToAnUnknownOrInactiveReceiverIsDroppedWithAWarning) {
  World world;
  SimulatedHost host;
  GameObject* hidden = world.CreateObject("Hidden");
  auto* inbox = hidden->AddComponent<Inbox>();
  hidden->SetActive(false);
  // An active object without a receiver is the third way to be undeliverable, next to an unknown
  // name and an inactive object.
  world.CreateObject("Plain");

  LogCapture log;
  host.SendMessage("Nobody", "RewardSuccess");
  host.SendMessage("Hidden", "RewardSuccess");
  host.SendMessage("Plain", "RewardSuccess");
  host.Pump(world);
  EXPECT_TRUE(log.Contains("Nobody", LogLevel::Warning));
  EXPECT_TRUE(log.Contains("Hidden", LogLevel::Warning));
  EXPECT_TRUE(log.Contains("Plain", LogLevel::Warning));
  EXPECT_TRUE(inbox->received.empty());

  hidden->SetActive(true);
  host.Pump(world);
  EXPECT_TRUE(inbox->received.empty()) << "a dropped message does not come back later";
}

TEST(SimulatedHost, AnswersTheChannelQuestionsFromItsOptions) {
  SimulatedHost defaults;
  EXPECT_EQ(defaults.CallString("getChannel"), "none");
  EXPECT_EQ(defaults.CallInt("getAge"), 18);
  EXPECT_FALSE(defaults.CallBool("getReward"));

  SimulatedHost oppo({.channel = "oppo", .age = 12, .reward = true});
  EXPECT_EQ(oppo.CallString("getChannel"), "oppo");
  EXPECT_EQ(oppo.CallInt("getAge"), 12);
  EXPECT_TRUE(oppo.CallBool("getReward"));
  // The typed questions are recorded as well, one entry for each of the three.
  EXPECT_EQ(oppo.calls().size(), 3u);
}

TEST(SimulatedHost, RecordsCallsAndWarnsAboutUnknownMethodsOrWrongArguments) {
  SimulatedHost host;
  LogCapture log;
  host.Call("changeState", {4});
  host.Call("openDialog", {std::string("客服邮箱"), std::string("a@b.example")});
  host.Call("moreGame");
  host.Call("clickYS");
  EXPECT_TRUE(log.lines().empty());

  // The right name with a string where an integer is accepted above. The quotes in the logged text
  // tell "4" from 4.
  host.Call("changeState", {std::string("4")});
  EXPECT_TRUE(log.Contains("changeState(\"4\")", LogLevel::Warning));
  host.Call("launchRocket");
  EXPECT_TRUE(log.Contains("launchRocket", LogLevel::Warning));

  // Refused calls are recorded too: four accepted and two that warned make six, and the count of 2
  // for changeState includes the refused one.
  ASSERT_EQ(host.calls().size(), 6u);
  EXPECT_EQ(host.CallCount("changeState"), 2);
  ASSERT_NE(host.LastCall("openDialog"), nullptr);
  EXPECT_EQ(std::get<std::string>(host.LastCall("openDialog")->args[1]), "a@b.example");
}

TEST(SimulatedHost, OneVideoShowsAtATimeAndOnlyAFinishedOnePays) {
  SimulatedHost host;
  int overlays = 0;
  host.onVideoOpened = [&] { ++overlays; };

  host.Call("openVideo");
  // Ignored because the first video is still showing, so onVideoOpened has run once only.
  host.Call("openVideo");
  EXPECT_TRUE(host.videoShowing());
  EXPECT_EQ(overlays, 1);

  host.CloseVideo();
  EXPECT_FALSE(host.videoShowing());
  EXPECT_EQ(host.pendingMessages(), 0) << "closing early pays nothing";

  host.Call("openVideo");
  EXPECT_EQ(overlays, 2);
  host.FinishVideo();
  EXPECT_FALSE(host.videoShowing());
  EXPECT_EQ(host.pendingMessages(), 1);

  LogCapture log;
  // With no video showing this logs one line and queues nothing. The count stays at 1 because the
  // earlier reward has not been pumped.
  host.FinishVideo();
  EXPECT_EQ(host.pendingMessages(), 1) << "no video, no second reward";
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST(SimulatedHost, ExitRequestsQuit) {
  SimulatedHost host;
  EXPECT_FALSE(host.quitRequested());
  host.Call("exit");
  EXPECT_TRUE(host.quitRequested());
}

}  // namespace
}  // namespace curb
