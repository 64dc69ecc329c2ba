/*
 * Loads scene data by name into a World and checks the objects, references, templates and click
 * actions that result, and when one scene replaces another. Each fixture registers component
 * builders and hands the manager to the world before loading anything. Builders put off path
 * lookups with Defer, so that a reference can be resolved once its target has been built.
 * LoadSceneNow switches before it returns, while LoadScene and LoadSceneAsync take effect as the
 * world runs frames. The manager is declared last in each fixture, so it is destroyed before the
 * world, store and registry it was built from.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/Navigation.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/scenes/PlatformComponents.h"
#include "platform/ui/Widgets.h"
#include "platform/routines/RoutineScheduler.h"
#include "platform/scene/World.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneManager.h"
#include "platform/storage/ResourceStore.h"

namespace curb {
namespace {

// A component read from scene data, with a reference and a template.
class Seats : public Component {
 public:
  float speed = 0;
  Transform* first = nullptr;
  const Template* spawns = nullptr;
  // Keeps what Awake saw, because by the time a test can look the reference is set either way.
  bool firstWiredAtAwake = false;
  void Awake() override { firstWiredAtAwake = first != nullptr; }
};

class SceneManagerTest : public ::testing::Test {
 protected:
  SceneManagerTest() {
    registry.Add("Seats", [](GameObject& object, const Json& data, SceneContext& context) {
      auto* seats = object.AddComponent<Seats>();
      seats->speed = ReadFloat(data, "speed", 0);
      // Both names are copied out of the data here, as the deferred function runs later and owns
      // its captures.
      const std::string first = ReadString(data, "first", "");
      const std::string spawns = ReadString(data, "template", "");
      // The context is captured by reference, so the deferred call must run while that context
      // still exists. The component pointer has to stay valid until then too.
      context.Defer([seats, first, spawns, &context] {
        seats->first = context.FindTransform(first);
        // An empty name means that no template was asked for, so the pointer stays null and
        // nothing is looked up.
        if (!spawns.empty()) seats->spawns = context.FindTemplate(spawns);
      });
    });
    // Lets components reach the manager through world().scenes(), as SceneSwitcher does below.
    world.SetScenes(&scenes);
  }

  World world;
  ResourceStore resources{CURBSIDE_TEST_FIXTURES "/scenes"};
  ComponentRegistry registry;
  SceneManager scenes{world, resources, registry};
};

TEST_F(SceneManagerTest, BuildsObjectsComponentsReferencesAndTemplatesFromData) {
  LogCapture log;
  ASSERT_TRUE(scenes.LoadSceneNow("Demo"));
  EXPECT_EQ(scenes.activeSceneName(), "Demo");
  // An unknown component type is logged as an error, but the load still succeeds and the rest of
  // the scene is built.
  EXPECT_TRUE(log.Contains("NoSuchComponent", LogLevel::Error));

  GameObject* manager = world.Find("Manager");
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->layer, Layers::IgnoreRaycast);
  auto* seats = manager->GetComponent<Seats>();
  ASSERT_NE(seats, nullptr);
  EXPECT_FLOAT_EQ(seats->speed, 3);
  EXPECT_TRUE(seats->firstWiredAtAwake) << "references are wired before Awake";
  EXPECT_TRUE(Approximately(seats->first->position(), {1, 0, -20}));
  EXPECT_EQ(world.Find("Hidden"), nullptr);

  GameObject* lot = world.Find("Lot");
  EXPECT_TRUE(Approximately(lot->transform().forward(), {1, 0, 0}));
  EXPECT_TRUE(Approximately(lot->transform().localScale(), Vector3(2)));

  ASSERT_NE(seats->spawns, nullptr);
  GameObject* car = world.Instantiate(*seats->spawns);
  EXPECT_EQ(car->name, "Car(Clone)");
  EXPECT_EQ(car->tag, "Car");
  auto* carSeats = car->GetComponent<Seats>();
  EXPECT_FLOAT_EQ(carSeats->speed, 12.5f);
  EXPECT_EQ(carSeats->first, car->transform().Find("Seats/Seat1")) << "template paths start at the copy";
}

TEST_F(SceneManagerTest, AMissingOrBrokenSceneKeepsTheCurrentOne) {
  ASSERT_TRUE(scenes.LoadSceneNow("Other"));
  LogCapture log;
  EXPECT_FALSE(scenes.LoadSceneNow("Broken"));
  // LoadScene gives its refusal at the call itself, with no frame run in between, so a caller
  // learns at once that no switch will come.
  EXPECT_FALSE(scenes.LoadScene("Missing"));
  EXPECT_FALSE(scenes.LoadScene("../Scenes/Other"));
  EXPECT_TRUE(log.Contains("场景文件损坏: Broken", LogLevel::Error));
  // A failed load must not have torn anything down: the old objects and the old active name both
  // remain.
  EXPECT_NE(world.Find("OtherRoot"), nullptr);
  EXPECT_EQ(scenes.activeSceneName(), "Other");
}

TEST_F(SceneManagerTest, ASceneSplitIntoPartsBuildsEachPartOnceAndWiresAcrossThem) {
  LogCapture log;
  ASSERT_TRUE(scenes.LoadSceneNow("Split"));
  auto* seats = world.Find("Root")->GetComponent<Seats>();
  ASSERT_NE(seats->first, nullptr) << "a path into an included part";
  EXPECT_TRUE(Approximately(seats->first->position(), {0, 5, 0}));
  EXPECT_NE(seats->spawns, nullptr) << "a template from an included part";
  // Counting the roots catches a part that is built twice, which a lookup by name would not
  // notice.
  EXPECT_EQ(world.RootObjects().size(), 2u) << "Root and HudRoot, each once";
  EXPECT_TRUE(log.Contains("Parts/Missing", LogLevel::Error));
  EXPECT_TRUE(log.Contains("Split -> ../Other", LogLevel::Error));
  EXPECT_EQ(world.Find("OtherRoot"), nullptr) << "a part outside the scenes folder is refused";
  EXPECT_NE(world.Find("Root")->transform().Find("Ribbon"), nullptr) << "placed under another part's object";
  EXPECT_TRUE(log.Contains("Parts/Hud -> NoSuchObject", LogLevel::Error));
}

class SceneSwitcher : public Component {
 public:
  Routine SwitchThenCarryOn() {
    // Only asks for the switch. The component belongs to the scene being left, so it has to stay
    // alive until this routine gives up control.
    world().scenes()->LoadScene("Other");
    ++steps;  // still safe: the old scene goes at the start of the next frame
    co_await WaitForFrame();
    ++steps;
  }
  int steps = 0;
};

TEST_F(SceneManagerTest, LoadingFromRunningGameCodeSwitchesAtTheNextFrame) {
  ASSERT_TRUE(scenes.LoadSceneNow("Demo"));
  GameObject* survivor = world.CreateObject("Loading");
  world.DontDestroyOnLoad(survivor);
  auto* switcher = world.Find("Lot")->AddComponent<SceneSwitcher>();
  switcher->StartCoroutine(switcher->SwitchThenCarryOn());
  // StartCoroutine runs the routine up to its first wait before it returns, so one step is already
  // counted. After the frame below the switcher has gone with its object and must not be read.
  EXPECT_EQ(switcher->steps, 1);
  EXPECT_NE(world.Find("Lot"), nullptr);
  world.RunFrames(1);
  EXPECT_EQ(world.Find("Lot"), nullptr);
  EXPECT_NE(world.Find("OtherRoot"), nullptr);
  // Comparing the pointer shows that the kept object itself survived, and not a new one of the
  // same name.
  EXPECT_EQ(world.Find("Loading"), survivor);
}

TEST_F(SceneManagerTest, BackgroundLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
  ASSERT_TRUE(scenes.LoadSceneNow("Other"));
  auto load = scenes.LoadSceneAsync("Demo");
  // Set before any frame runs; otherwise the load could finish and switch scenes first.
  load->allowSceneActivation = false;
  world.RunFrames(5);
  // A load that is ready but not released stays at 0.9 without being done, so a caller must
  // release it and not wait for isDone first.
  EXPECT_FLOAT_EQ(load->progress(), 0.9f);
  EXPECT_FALSE(load->isDone());
  EXPECT_NE(world.Find("OtherRoot"), nullptr);
  load->allowSceneActivation = true;
  world.RunFrames(1);
  EXPECT_TRUE(load->isDone());
  EXPECT_FALSE(load->failed());
  EXPECT_NE(world.Find("Manager"), nullptr);

  auto missing = scenes.LoadSceneAsync("Missing");
  world.RunFrames(2);
  EXPECT_TRUE(missing->isDone());
  // A missing scene ends as both done and failed, so isDone alone does not mean that the scene was
  // loaded.
  EXPECT_TRUE(missing->failed());
}

TEST_F(SceneManagerTest, AHeldBackgroundLoadWaitsBeforeReadingAndGoesOnOnceReleased) {
  ASSERT_TRUE(scenes.LoadSceneNow("Other"));
  bool held = true;
  // The hook reads the local by reference, so flipping it releases the load. No frame may run once
  // the local has gone out of scope.
  scenes.holdLoads = [&held] { return held; };
  auto load = scenes.LoadSceneAsync("Demo");
  world.RunFrames(5);
  // Unlike a load waiting for activation, which shows 0.9, one held here has made no progress at
  // all.
  EXPECT_EQ(load->progress(), 0.0f);
  EXPECT_FALSE(load->isDone());
  EXPECT_NE(world.Find("OtherRoot"), nullptr);
  held = false;
  world.RunFrames(3);
  EXPECT_TRUE(load->isDone());
  EXPECT_NE(world.Find("Manager"), nullptr);
}

}  // namespace
}  // namespace curb

namespace curb {
namespace {

class ServicesSceneTest : public ::testing::Test {
 protected:
  ServicesSceneTest() {
    RegisterPlatformComponents(registry);
    world.SetScenes(&scenes);
  }
  World world;
  ResourceStore resources{CURBSIDE_TEST_FIXTURES "/scenes"};
  ComponentRegistry registry;
  SceneManager scenes{world, resources, registry};
};

TEST_F(ServicesSceneTest, EngineComponentsWorkWhenReadFromASceneFile) {
  LogCapture log;
  ASSERT_TRUE(scenes.LoadSceneNow("Services"));
  EXPECT_TRUE(log.Contains("Canvas/Nowhere", LogLevel::Error));

  // The walkable surface was built at load: the bus drives round the corner.
  ASSERT_TRUE(world.navigation().HasSurface("Vehicle"));
  auto* agent = world.Find("Bus")->GetComponent<NavAgent>();
  ASSERT_TRUE(agent->SetDestination({9, 0, 10}));
  // The remaining distance is looked at only once the path is no longer pending. The last argument
  // bounds the wait, so a bus that never arrives fails the test.
  EXPECT_TRUE(world.RunUntil([&] { return !agent->pathPending() && agent->remainingDistance() < 0.1f; }, 10));
  EXPECT_NEAR(agent->transform().position().z, 10, 0.2);

  // The rotated box blocks a ray along z at x = 1.2, inside its 45° corner.
  RaycastHit hit;
  ASSERT_TRUE(world.physics().Raycast({1.2f, 0.5f, -5}, {0, 0, 1}, hit, 20));
  EXPECT_EQ(hit.gameObject().name, "Wall");
  EXPECT_TRUE(hit.gameObject().CompareTag("Road"));

  auto* music = world.Find("Music")->GetComponent<Toggle>();
  auto* sound = world.Find("Sound")->GetComponent<Toggle>();
  sound->SetIsOn(true);
  // Switching Sound on has to switch Music off, which depends on how the scene file links the two
  // toggles.
  EXPECT_FALSE(music->isOn());
  auto* bar = world.Find("Bar")->GetComponent<ProgressBar>();
  EXPECT_FLOAT_EQ(bar->value(), 1);
  ASSERT_NE(bar->fillImage(), nullptr);
  EXPECT_EQ(bar->fillImage()->sprite, "bar");
  EXPECT_FLOAT_EQ(Camera::Main(world)->fieldOfView, 50);
}

}  // namespace
}  // namespace curb

// ---------------------------------------------------------------- click actions

namespace curb {
namespace {

// What the actions under test change.
class Counter : public Component {
 public:
  int total = 0;
  std::vector<std::string> seen;  // every argument, as JSON text
};

// Scene files written into a fresh folder, removed with the test.
class ActionSceneTest : public ::testing::Test {
 protected:
  // The process id keeps parallel test processes apart, and the counter keeps apart the fixtures
  // built within one process. The Scenes subfolder has to exist because Write does not create
  // folders.
  static std::filesystem::path FreshFolder() {
    static int counter = 0;
    auto folder = std::filesystem::temp_directory_path() /
                  ("curbside-actions-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder / "Scenes");
    return folder;
  }

  ActionSceneTest() {
    RegisterPlatformComponents(registry);
    registry.Add("Counter", [](GameObject& object, const Json&, SceneContext&) { object.AddComponent<Counter>(); });
    registry.AddAction("Counter.Add", [](GameObject& target, const Json& arg) {
      Counter* counter = target.GetComponent<Counter>();
      // A target without a Counter is passed over silently, which is what happens to the button
      // entry that names no target.
      if (!counter) return;
      // Whole numbers are added as they are. Anything else, such as null for a missing argument or
      // a toggle's true, counts as 1.
      counter->total += arg.is_number_integer() ? arg.get<int>() : 1;
      counter->seen.push_back(arg.dump());
    });
    world.SetScenes(&scenes);
  }
  ~ActionSceneTest() override {
    std::error_code ignored;
    // The overload with an error code reports failure through it, so a folder that cannot be
    // removed does not throw out of the destructor.
    std::filesystem::remove_all(folder, ignored);
  }

  // The temporary stream is closed at the end of the statement, so the text is complete on disk
  // before a scene is loaded from it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(folder / "Scenes" / (name + ".json")) << text; }
  // Looks below the object named Hud, which must exist. A wrong path or a missing component gives
  // null.
  template <class T>
  T* Widget(const std::string& path) {
    Transform* found = world.Find("Hud")->transform().Find(path);
    return found ? found->gameObject().GetComponent<T>() : nullptr;
  }
  Counter* CounterIn() { return world.Find("Counter")->GetComponent<Counter>(); }

  // Declared before the store, which is built from its path: members are initialised in the order
  // of declaration.
  std::filesystem::path folder = FreshFolder();
  World world;
  ComponentRegistry registry;
  ResourceStore resources{folder.string()};
  SceneManager scenes{world, resources, registry};
};

// Add holds three entries, the last with no target. The last three buttons are each wrong in one
// way: an unknown action, an unknown target, and an object where a list of entries belongs.
constexpr const char* kHud = R"({"objects": [
  {"name": "Counter", "components": [{"type": "Counter"}]},
  {"name": "Hud", "components": [{"type": "Canvas"}], "children": [
    {"name": "Add", "components": [{"type": "Button", "onClick": [
      {"target": "Counter", "call": "Counter.Add", "arg": 2},
      {"target": "Counter", "call": "Counter.Add"},
      {"call": "Counter.Add", "arg": 100}]}]},
    {"name": "Switch", "components": [{"type": "Toggle", "onValueChanged": [
      {"target": "Counter", "call": "Counter.Add"},
      {"target": "Counter", "call": "Counter.Add", "arg": 10}]}]},
    {"name": "Typo", "components": [{"type": "Button", "onClick": [{"target": "Counter", "call": "Counter.Ad"}]}]},
    {"name": "Lost", "components": [{"type": "Button", "onClick": [{"target": "Nowhere", "call": "Counter.Add"}]}]},
    {"name": "Junk", "components": [{"type": "Button", "onClick": {"call": "Counter.Add"}}]}
  ]}]})";

TEST_F(ActionSceneTest, ButtonsAndTogglesCallTheirActionsInOrderAndBadEntriesGetNoListener) {
  Write("Hud", kHud);
  LogCapture log;
  ASSERT_TRUE(scenes.LoadSceneNow("Hud"));
  Counter* counter = CounterIn();

  ASSERT_TRUE(Widget<Button>("Add")->Click());
  // The first entry adds 2 and the second, with no argument, adds 1. The 100 of the third must not
  // show up.
  EXPECT_EQ(counter->total, 3) << "the third entry calls the button's own object, which has no counter";
  EXPECT_EQ(counter->seen, (std::vector<std::string>{"2", "null"}));

  Widget<Toggle>("Switch")->Click();
  EXPECT_EQ(counter->seen, (std::vector<std::string>{"2", "null", "true", "10"}))
      << "a toggle passes its new state unless the entry has an argument";

  // Bad entries are dropped at load time, so they leave no listener behind that could fail on a
  // later click.
  for (const char* bad : {"Typo", "Lost", "Junk"}) EXPECT_EQ(Widget<Button>(bad)->onClick.listenerCount(), 0) << bad;
  EXPECT_TRUE(log.Contains("Counter.Ad", LogLevel::Error));
  EXPECT_TRUE(log.Contains("Nowhere", LogLevel::Error));
  EXPECT_TRUE(log.Contains("onClick", LogLevel::Error));
}

TEST_F(ActionSceneTest, ASurvivingButtonCallsTheTargetOfTheSceneNowLoaded) {
  Write("Hud", kHud);
  Write("Level", R"({"objects": [{"name": "Counter", "components": [{"type": "Counter"}]}]})");
  Write("Empty", R"({"objects": []})");
  ASSERT_TRUE(scenes.LoadSceneNow("Hud"));
  world.DontDestroyOnLoad(world.Find("Hud"));
  Button* add = Widget<Button>("Add");

  ASSERT_TRUE(scenes.LoadSceneNow("Level"));
  add->Click();
  // The new scene's counter starts at 0 and gets 2 + 1. The surviving button must therefore find
  // its target afresh, since the counter it was loaded with went with the old scene.
  EXPECT_EQ(CounterIn()->total, 3);

  ASSERT_TRUE(scenes.LoadSceneNow("Empty"));
  LogCapture log;
  add->Click();
  EXPECT_TRUE(log.Contains("Counter.Add -> Counter", LogLevel::Error)) << "a target that is gone is logged, not called";
}

}  // namespace
}  // namespace curb
