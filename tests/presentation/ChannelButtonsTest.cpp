// The channel's buttons in the shipped scenes: the title scene (its loading
// screen, which is what the player sees of it) carries the age badge and the
// language button, the settings panel the privacy, service, more-games,
// reward and exit buttons. Each channel shows its own set, and what shows
// stays on the screen without two buttons on top of each other.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/curbside/Registration.h"
#include "run/GameManager.h"
#include "economy/ButtonMgr.h"
#include "economy/Constant.h"
#include "platform/host/SimulatedHost.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneManager.h"
#include "platform/storage/ResourceStore.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"
#include "presentation/LocalizationManager.h"
#include "screens/SettingManager.h"

namespace curb {
namespace {

// The frame step in seconds, handed to the world explicitly: 40 frames come to about 0.67 seconds.
constexpr float kFrame = 1.0f / 60.0f;

// The program from the title scene on, with a host that answers as `channel` does.
struct ChannelRun {
  // The world is fully wired before any scene loads, so that components created by a scene find
  // the resources, store, scene manager and host in place. Constant comes last because it is
  // created in that wired world.
  explicit ChannelRun(SimulatedHostOptions options) : host(std::move(options)) {
    RegisterAllComponents(registry);
    world.SetResources(&resources);
    world.SetStore(store.get());
    world.SetScenes(&scenes);
    world.SetHost(&host);
    Constant::Create(world, {.isTest = false});
  }

  LogCapture log;
  // Declaration order matters from here on: `localization` is given pointers to `resources` and
  // `store`, and `scenes` is given `world`, `resources` and `registry`, so each must stand below
  // what it uses.
  ResourceStore resources{CURBSIDE_RESOURCES};
  std::unique_ptr<SqliteKeyValueStore> store = SqliteKeyValueStore::OpenInMemory();
  ScopedLocalization localization{&resources, "zh", store.get()};
  ComponentRegistry registry;
  SimulatedHost host;
  World world;
  SceneManager scenes{world, resources, registry};
};

// The buttons showing under `root`, by kind, with their screen rectangles.
struct Shown {
  // `rects` and `buttons` run in parallel: rects[i] is the rectangle of buttons[i], which
  // ExpectApartAndInside relies on to name the offender.
  std::set<BTN> kinds;
  std::vector<Rect> rects;
  std::vector<ButtonMgr*> buttons;
};

Shown ShownUnder(World& world, const GameObject* root) {
  Shown shown;
  for (ButtonMgr* button : world.FindObjectsOfType<ButtonMgr>(true)) {
    // The whole chain of parents has to be active: a button that is on under a panel that is off
    // does not count as showing.
    if (&button->transform().root().gameObject() != root || !button->gameObject().activeInHierarchy()) continue;
    // The insert reports false for a kind already in the set. The test then fails but carries on,
    // and both buttons still go into the lists, so their rectangles are checked too.
    EXPECT_TRUE(shown.kinds.insert(button->kind).second) << "one button of a kind: " << button->gameObject().name;
    shown.rects.push_back(button->gameObject().GetComponent<RectTransform>()->screenRect());
    shown.buttons.push_back(button);
  }
  return shown;
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: one from 0 to
// 10 and one starting at 10 give 10 < 10, which is false.
bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Touching the edge counts as inside, so a button may sit flush with the border.
bool Inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

void ExpectApartAndInside(const Shown& shown, const Rect& area) {
  for (size_t i = 0; i < shown.rects.size(); ++i) {
    EXPECT_TRUE(Inside(shown.rects[i], area)) << shown.buttons[i]->gameObject().name;
    // Starting at i + 1 compares each pair once: three buttons make three comparisons.
    for (size_t j = i + 1; j < shown.rects.size(); ++j)
      EXPECT_FALSE(Overlap(shown.rects[i], shown.rects[j]))
          << shown.buttons[i]->gameObject().name << " / " << shown.buttons[j]->gameObject().name;
  }
}

TEST(ChannelButtons, EachChannelShowsItsSetOnTheTitleAndInTheSettings) {
  struct Case {
    const char* channel;
    bool reward;  // the host's "getReward"
    int age;
    std::set<BTN> title;
    std::set<BTN> settings;
  };
  // REWARD is expected in just the rows where `reward` is true. The age decides the badge picture,
  // so it has no effect for "overseas", which shows no badge.
  const Case cases[] = {
      {"none", false, 18, {BTN::AGE}, {BTN::EXIT}},
      {"overseas", true, 18, {}, {BTN::REWARD, BTN::EXIT}},
      {"oppo", false, 18, {BTN::AGE}, {BTN::YINSI, BTN::KEFU, BTN::MOREGAME, BTN::EXIT}},
      {"vivo", false, 16, {BTN::AGE}, {BTN::YINSI, BTN::KEFU, BTN::EXIT}},
      {"hwedu", false, 18, {BTN::AGE}, {BTN::YINSI, BTN::KEFU, BTN::EXIT}},
      {"hw", true, 12, {BTN::AGE, BTN::LANG}, {BTN::YINSI, BTN::REWARD, BTN::EXIT}},
      {"xiaomi", false, 18, {BTN::AGE}, {BTN::YINSI, BTN::EXIT}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    // A new run for each channel, so no scene, stored value or host answer carries over from the
    // row before.
    ChannelRun run({.channel = c.channel, .age = c.age, .reward = c.reward});
    World& world = run.world;
    ASSERT_TRUE(run.scenes.LoadSceneNow("Main"));
    world.Tick(kFrame);
    GameObject* title = world.Find("Loading");
    ASSERT_NE(title, nullptr);
    const Shown onTitle = ShownUnder(world, title);
    EXPECT_EQ(onTitle.kinds, c.title);
    ExpectApartAndInside(onTitle, Rect{0, 0, world.ui().screenSize().x, world.ui().screenSize().y});
    for (ButtonMgr* button : onTitle.buttons) {
      if (button->kind == BTN::AGE) {
        // An age of 18 gives "My/Textrues/18". The folder is spelled this way in the picture
        // names, so the spelling has to be kept.
        EXPECT_EQ(button->gameObject().GetComponent<Image>()->sprite, "My/Textrues/" + std::to_string(c.age));
      }
    }

    // The title moves on to the game without any input. Waiting for GameManager as well makes sure
    // that the scene's objects exist and not just its name.
    ASSERT_TRUE(world.RunUntil([&] { return run.scenes.activeSceneName() == "Game" && GameManager::instance; }, 4,
                               kFrame));
    auto* settings = world.FindObjectOfType<SettingManager>();
    ASSERT_NE(settings, nullptr);
    settings->OpenOrCloseSettingPanel(true);
    // Gives the panel time to open, so that the rectangles are read at rest and not in the middle
    // of a movement.
    world.RunFrames(40, kFrame);
    // ShownUnder compares root objects, so it needs the root the panel hangs from; the panel
    // itself would match nothing if it has a parent.
    const Shown inSettings = ShownUnder(world, &settings->settingPanel->transform().root().gameObject());
    EXPECT_EQ(inSettings.kinds, c.settings);
    // In the settings the limit is the board, not the whole screen: a button beside the board
    // would be a failure even if it is visible.
    const Transform* board = settings->settingPanel->transform().Find("Board");
    ASSERT_NE(board, nullptr);
    ExpectApartAndInside(inSettings, board->gameObject().GetComponent<RectTransform>()->screenRect());
  }
}

}  // namespace
}  // namespace curb
