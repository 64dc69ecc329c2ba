/*
 * Tests the bridge between the game and its host against a simulated host: rewarded videos, state
 * reports, channel queries, channel-dependent buttons and the start-up notice. ChannelTest joins a
 * World, a SimulatedHost and a Constant; ButtonTest and HealthTest extend it with buttons and with
 * scenes on disk. A test sets the host's options or isTest, acts through Constant or a button,
 * then runs Frame(), because host replies and the components' reactions are checked only once a
 * frame has passed. An expectation placed before Frame() therefore checks that nothing has
 * happened too early.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "economy/ButtonMgr.h"
#include "economy/Constant.h"
#include "economy/Health.h"
#include "economy/RewardNode.h"
#include "platform/host/SimulatedHost.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneManager.h"
#include "platform/storage/ResourceStore.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "platform/ui/Widgets.h"

namespace curb {
namespace {

// The notice test counts these steps as time: 180 of them make 3 s.
constexpr float kFrame = 1.0f / 60.0f;

// A world with the simulated host and the channel bridge on it.
class ChannelTest : public ::testing::Test {
 protected:
  // Starts outside test mode so that calls reach the host; tests of test mode switch isTest on
  // later. The address given here is the one the support dialog must carry in
  // TapsCallTheirHostMethods.
  ChannelTest() {
    world.SetHost(&host);
    constant = Constant::Create(world, {.isTest = false, .contactAddress = "help@curbside.test"});
  }

  // The host's replies arrive at the start of a frame.
  void Frame() {
    // Pumping comes before the tick, so a reply queued between two frames has taken effect by the
    // time the components run.
    host.Pump(world);
    world.Tick(kFrame);
  }

  World world;
  SimulatedHost host;
  // Not owned here: the object lives in the world, and destroying it there also clears
  // Constant::instance.
  Constant* constant = nullptr;
};

// ---------------------------------------------------------------- rewarded video

TEST_F(ChannelTest, AVideoPaysOnlyWhenTheHostReportsItWatchedToTheEnd) {
  int paid = 0;
  constant->openVideo([&] { ++paid; });
  EXPECT_TRUE(host.videoShowing());
  Frame();
  EXPECT_EQ(paid, 0) << "opening is not watching";

  host.CloseVideo();
  Frame();
  EXPECT_EQ(paid, 0) << "a closed video pays nothing";

  constant->openVideo([&] { ++paid; });
  // Finishing only queues the success message; the callback runs inside the next Pump, hence the
  // check for 0 before Frame().
  host.FinishVideo();
  EXPECT_EQ(paid, 0) << "the reply waits for the next frame";
  Frame();
  EXPECT_EQ(paid, 1);

  // Sends the success message by hand, with no video behind it. The callback was used up by the
  // first payment, so paid stays at 1.
  host.SendMessage("RewardNode", "RewardSuccess");
  Frame();
  EXPECT_EQ(paid, 1) << "one watched video pays once";
}

// Two worlds alive at once (a tool's second session, a test's): the receiver
// of the first pays the first world's request, though the later world's
// channel is the one the `instance` names see.
TEST_F(ChannelTest, EachWorldsReceiverPaysItsOwnWorldsRequest) {
  // Created after the fixture's world, so its Constant takes over Constant::instance, which the
  // assertion below confirms before the rest relies on it.
  World later;
  SimulatedHost laterHost;
  later.SetHost(&laterHost);
  Constant* laterConstant = Constant::Create(later, {.isTest = false});
  ASSERT_EQ(Constant::instance, laterConstant);

  int paid = 0, laterPaid = 0;
  constant->openVideo([&] { ++paid; });
  laterConstant->openVideo([&] { ++laterPaid; });
  // Only the first host reports success. A receiver that went through Constant::instance would pay
  // the later world's request and leave paid at 0.
  host.FinishVideo();
  Frame();
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(laterPaid, 0) << "the later world's video is still showing";
}

// Both requests reach the host, but only one callback is kept: the second overwrites the first, so
// a single finished video pays "revive" and never "slot".
TEST_F(ChannelTest, ANewerRequestReplacesAPendingOne) {
  std::vector<std::string> paid;
  constant->openVideo([&] { paid.push_back("slot"); });
  constant->openVideo([&] { paid.push_back("revive"); });
  EXPECT_EQ(host.CallCount("openVideo"), 2);
  EXPECT_TRUE(host.videoShowing());

  host.FinishVideo();
  Frame();
  EXPECT_EQ(paid, std::vector<std::string>{"revive"});
}

TEST_F(ChannelTest, AStaleSuccessWithNothingPendingDoesNothing) {
  host.SendMessage("RewardNode", "RewardSuccess");
  Frame();
  EXPECT_FALSE(constant->videoPending());

  // A callback may ask for the next video; that request stays pending.
  int paid = 0;
  // The pending callback has to be taken out before it is run. Clearing it afterwards would wipe
  // the request made from inside it. The first finish gives paid = 1 and leaves the inner request
  // pending; the second adds 10, giving 11.
  constant->openVideo([&] {
    ++paid;
    constant->openVideo([&] { paid += 10; });
  });
  host.FinishVideo();
  Frame();
  EXPECT_EQ(paid, 1);
  EXPECT_TRUE(constant->videoPending());
  host.FinishVideo();
  Frame();
  EXPECT_EQ(paid, 11);
}

// The first pass has a host but is in test mode, the second is out of test mode with no host. In
// both the callback runs inside openVideo itself, with no Frame() needed, and nothing stays
// pending.
TEST_F(ChannelTest, TestModeOrNoHostPaysAtOnceAndCallsNothing) {
  for (bool withHost : {true, false}) {
    SCOPED_TRACE(withHost ? "test mode" : "no host");
    constant->isTest = withHost;
    world.SetHost(withHost ? &host : nullptr);
    int paid = 0;
    constant->openVideo([&] { ++paid; });
    EXPECT_EQ(paid, 1);
    EXPECT_FALSE(constant->videoPending());
  }
  EXPECT_TRUE(host.calls().empty());
}

TEST_F(ChannelTest, TheRewardReceiverSurvivesSceneLoadsAndStaysSingle) {
  GameObject* node = world.Find("RewardNode");
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(world.SurvivesSceneLoad(*node));
  EXPECT_TRUE(world.SurvivesSceneLoad(constant->gameObject()));

  // Adding a second Constant or RewardNode destroys the object it was added to, not the one
  // already there, so a scene that carries its own copy cannot displace the survivor.
  GameObject* copy = world.CreateObject("Constant");
  copy->AddComponent<Constant>();
  GameObject* nodeCopy = world.CreateObject("RewardNode");
  nodeCopy->AddComponent<RewardNode>();
  EXPECT_TRUE(copy->destroyed());
  EXPECT_TRUE(nodeCopy->destroyed());
  world.DestroySceneObjects();
  EXPECT_EQ(Constant::instance, constant);

  // A full payment after the scene objects are gone shows that the surviving receiver and channel
  // still work together.
  int paid = 0;
  constant->openVideo([&] { ++paid; });
  host.FinishVideo();
  Frame();
  EXPECT_EQ(paid, 1);

  world.Destroy(&constant->gameObject());
  EXPECT_EQ(Constant::instance, nullptr);
}

// ---------------------------------------------------------------- state and channel

TEST_F(ChannelTest, ChangeStateReachesTheHostWithItsNumber) {
  constant->changeState(HostState::SpotParkingRevivePanel);
  const HostCall* call = host.LastCall("changeState");
  ASSERT_NE(call, nullptr);
  ASSERT_EQ(call->args.size(), 1u);
  EXPECT_EQ(std::get<int>(call->args[0]), 7);

  // In test mode the state's number goes to the log instead: LevelEnd is logged as 3, and the
  // host's call count stays at 1 from the call above.
  constant->isTest = true;
  LogCapture log;
  constant->changeState(HostState::LevelEnd);
  EXPECT_EQ(host.CallCount("changeState"), 1);
  EXPECT_TRUE(log.Contains("3"));
}

TEST_F(ChannelTest, ChannelAgeAndRewardComeFromTheHostUnlessInTestMode) {
  // Each option differs from the test-mode answer, so a value leaking from the host would show. In
  // test mode getChannel() returns "none" while sChannel still reads "xiaomi"; outside it, both
  // take the host's channel.
  host.options() = {.channel = "oppo", .age = 12, .reward = true};
  constant->isTest = true;
  EXPECT_EQ(constant->getChannel(), "none");
  EXPECT_EQ(constant->sChannel, "xiaomi");
  EXPECT_EQ(constant->getAge(), 18);
  EXPECT_FALSE(constant->getReward());
  EXPECT_TRUE(host.calls().empty());

  constant->isTest = false;
  EXPECT_EQ(constant->getChannel(), "oppo");
  EXPECT_EQ(constant->sChannel, "oppo");
  EXPECT_EQ(constant->getAge(), 12);
  EXPECT_TRUE(constant->getReward());
}

// ---------------------------------------------------------------- channel buttons

class ButtonTest : public ChannelTest {
 protected:
  // The kind is set after the component is added, so callers run Frame() before looking at the
  // result. The starting sprite lets the age test tell a replaced picture from an untouched one.
  ButtonMgr* MakeButton(BTN kind) {
    GameObject* object = world.CreateObject("Button");
    object->AddComponent<Button>();
    object->AddComponent<Image>()->sprite = "My/Textrues/default";
    auto* manager = object->AddComponent<ButtonMgr>();
    manager->kind = kind;
    return manager;
  }
};

TEST_F(ButtonTest, EachKindShowsOnlyOnTheChannelsThatOfferIt) {
  const std::vector<BTN> kinds{BTN::EXIT, BTN::MOREGAME, BTN::YINSI, BTN::KEFU, BTN::LANG, BTN::AGE, BTN::REWARD};
  struct Case {
    std::string channel;
    bool reward;
    std::set<BTN> shown;
  };
  // REWARD follows the host's reward flag, the other kinds follow the channel. Kinds missing from
  // a row must be hidden, so each row checks all seven.
  const std::vector<Case> cases{
      {"none", false, {BTN::EXIT, BTN::AGE}},
      {"overseas", true, {BTN::EXIT, BTN::REWARD}},
      {"oppo", false, {BTN::EXIT, BTN::MOREGAME, BTN::YINSI, BTN::KEFU, BTN::AGE}},
      {"vivo", false, {BTN::EXIT, BTN::YINSI, BTN::KEFU, BTN::AGE}},
      {"hwedu", false, {BTN::EXIT, BTN::YINSI, BTN::KEFU, BTN::AGE}},
      {"hw", true, {BTN::EXIT, BTN::YINSI, BTN::LANG, BTN::AGE, BTN::REWARD}},
      {"xiaomi", false, {BTN::EXIT, BTN::YINSI, BTN::AGE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    host.options().channel = c.channel;
    host.options().reward = c.reward;
    std::vector<ButtonMgr*> buttons;
    for (BTN kind : kinds) buttons.push_back(MakeButton(kind));
    Frame();
    for (ButtonMgr* button : buttons) {
      EXPECT_EQ(button->gameObject().activeSelf(), c.shown.count(button->kind) == 1)
          << "kind " << static_cast<int>(button->kind);
      world.Destroy(&button->gameObject());
    }
    Frame();
  }
}

// The host says "oppo", which would show KEFU, but test mode answers "none", so the buttons match
// that channel's row in the table above.
TEST_F(ButtonTest, TestModeShowsTheNoneChannelsButtons) {
  constant->isTest = true;
  host.options().channel = "oppo";
  ButtonMgr* kefu = MakeButton(BTN::KEFU);
  ButtonMgr* exit = MakeButton(BTN::EXIT);
  ButtonMgr* age = MakeButton(BTN::AGE);
  Frame();
  EXPECT_FALSE(kefu->gameObject().activeSelf());
  EXPECT_TRUE(exit->gameObject().activeSelf());
  EXPECT_TRUE(age->gameObject().activeSelf());
}

TEST_F(ButtonTest, TapsCallTheirHostMethods) {
  // Of the channels in the table above, only this one shows all four buttons tapped here.
  host.options().channel = "oppo";
  ButtonMgr* kefu = MakeButton(BTN::KEFU);
  ButtonMgr* more = MakeButton(BTN::MOREGAME);
  ButtonMgr* privacy = MakeButton(BTN::YINSI);
  ButtonMgr* exit = MakeButton(BTN::EXIT);
  Frame();

  ASSERT_TRUE(kefu->gameObject().GetComponent<Button>()->Click());
  const HostCall* dialog = host.LastCall("openDialog");
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->args.size(), 2u);
  EXPECT_EQ(std::get<std::string>(dialog->args[0]), "客服邮箱");
  EXPECT_EQ(std::get<std::string>(dialog->args[1]), "help@curbside.test");

  more->gameObject().GetComponent<Button>()->Click();
  privacy->gameObject().GetComponent<Button>()->Click();
  EXPECT_EQ(host.CallCount("moreGame"), 1);
  EXPECT_EQ(host.CallCount("clickYS"), 1);

  exit->gameObject().GetComponent<Button>()->Click();
  EXPECT_TRUE(host.quitRequested());
}

TEST_F(ButtonTest, ExitInTestModeQuitsTheProgramItself) {
  constant->isTest = true;
  int quits = 0;
  // Counting in place of quitting keeps the test process alive and shows that the hook ran rather
  // than the host's exit.
  constant->quitApplication = [&] { ++quits; };
  ButtonMgr* exit = MakeButton(BTN::EXIT);
  Frame();
  exit->gameObject().GetComponent<Button>()->Click();
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(host.CallCount("exit"), 0);
}

TEST_F(ButtonTest, TheAgeBadgeShowsTheHostsAgeBelowEighteen) {
  struct Case {
    int age;
    std::string sprite;
  };
  // Ages 12 and 16 pick a sprite named after the number. Both 18 and 0 leave the default, so zero
  // does not count as an age below eighteen; the badge is visible in all four cases.
  for (const Case& c : {Case{12, "My/Textrues/12"}, Case{16, "My/Textrues/16"}, Case{18, "My/Textrues/default"},
                        Case{0, "My/Textrues/default"}}) {
    SCOPED_TRACE(c.age);
    host.options().age = c.age;
    ButtonMgr* badge = MakeButton(BTN::AGE);
    Frame();
    EXPECT_TRUE(badge->gameObject().activeSelf());
    EXPECT_EQ(badge->gameObject().GetComponent<Image>()->sprite, c.sprite);
    world.Destroy(&badge->gameObject());
  }
}

TEST_F(ButtonTest, TheRewardButtonPlaysAVideoAndLogsWhenItPays) {
  host.options().reward = true;
  ButtonMgr* reward = MakeButton(BTN::REWARD);
  Frame();
  // Capturing starts after the button is set up, so the log holds only what the tap and the
  // payment write.
  LogCapture log;
  reward->gameObject().GetComponent<Button>()->Click();
  EXPECT_TRUE(host.videoShowing());
  EXPECT_FALSE(log.Contains("激励回调成功"));
  host.FinishVideo();
  Frame();
  EXPECT_TRUE(log.Contains("激励回调成功", LogLevel::Info));
}

// ---------------------------------------------------------------- start-up notice

// Scenes "health" (the notice) and "Main", written to a fresh folder.
class HealthTest : public ChannelTest {
 protected:
  // The test's name and the process id keep parallel runs out of each other's folders. Both scene
  // files are written and the components registered before any scene is loaded, since "health"
  // names the Health component by its type string.
  HealthTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = std::filesystem::temp_directory_path() /
           ("curbside-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Scenes");
    std::ofstream(root / "Scenes" / "health.json")
        << R"({"objects": [{"name": "Notice", "components": [{"type": "Health", "nextScene": "Main"}]}]})";
    std::ofstream(root / "Scenes" / "Main.json") << R"({"objects": [{"name": "Title"}]})";
    RegisterChannelComponents(registry);
    resources = std::make_unique<ResourceStore>(root);
    scenes = std::make_unique<SceneManager>(world, *resources, registry);
    world.SetScenes(scenes.get());
    world.SetStore(store.get());
  }
  ~HealthTest() override {
    // The scene manager is a member of this class and is destroyed before the base class's world,
    // so the world must let go of it first.
    world.SetScenes(nullptr);
    std::filesystem::remove_all(root);
  }

  std::filesystem::path root;
  ComponentRegistry registry;
  std::unique_ptr<ResourceStore> resources;
  std::unique_ptr<SceneManager> scenes;
  // Initialised in place, so it already exists when the constructor body hands it to the world.
  std::unique_ptr<SqliteKeyValueStore> store = SqliteKeyValueStore::OpenInMemory();
};

TEST_F(HealthTest, TheNoticeSetsTheChannelsLanguageAndMovesOnAfterItsTime) {
  struct Case {
    std::string channel;
    std::string lang;
    bool showsNotice;
  };
  const std::vector<Case> cases{
      {"oppo", "zh", true}, {"xiaomi", "zh", true}, {"none", "zh", false},
      {"overseas", "en", false}, {"hwedu", "zh", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    host.options().channel = c.channel;
    // Stores the opposite of the expected language, so the check passes only if the notice really
    // writes it: "oppo" starts from "en" and must end at "zh".
    store->SetString("lang", c.lang == "zh" ? "en" : "zh");  // the player's last choice
    ASSERT_TRUE(scenes->LoadSceneNow("health"));
    world.time().timeScale = 0;  // the notice runs on real time

    Frame();
    EXPECT_EQ(store->GetString("lang"), c.lang);
    if (c.showsNotice) {
      // With the frame above, 171 frames make 2.85 s and the notice is still up; 20 more make
      // about 3.18 s, past its end. Channels without a notice reach "Main" by their second frame.
      for (int i = 0; i < 170; ++i) Frame();
      EXPECT_EQ(scenes->activeSceneName(), "health") << "the notice stays about 3 s";
      for (int i = 0; i < 20; ++i) Frame();
    } else {
      Frame();
    }
    EXPECT_EQ(scenes->activeSceneName(), "Main");
    EXPECT_NE(world.Find("Title"), nullptr);
  }
}

TEST_F(HealthTest, EnsureShownLoadsTheNoticeOnlyWhenItIsNotActive) {
  host.options().channel = "oppo";  // a channel whose notice stays a while
  int loads = 0;
  scenes->sceneLoaded.push_back([&](const std::string&) { ++loads; });
  Health::EnsureShown(world);
  Frame();
  EXPECT_EQ(scenes->activeSceneName(), "health");
  EXPECT_EQ(loads, 1);

  // The notice is already active, so this must not load it again. On a channel that skips it, the
  // move to "Main" would raise the count too.
  Health::EnsureShown(world);
  world.Tick(kFrame);
  EXPECT_EQ(loads, 1);
}

TEST_F(HealthTest, ASceneLoadDropsAPendingVideoRequest) {
  // The request's owner belonged to the old scene; paying it would reach a dead object.
  auto owner = std::make_shared<int>(0);
  // The owner is kept alive here on purpose: a late payment would then show as 1 in the last
  // check.
  constant->openVideo([weak = std::weak_ptr<int>(owner)] { ++*weak.lock(); });
  ASSERT_TRUE(scenes->LoadSceneNow("Main"));
  EXPECT_FALSE(constant->videoPending());
  host.FinishVideo();
  Frame();
  EXPECT_EQ(*owner, 0);
}

}  // namespace
}  // namespace curb
