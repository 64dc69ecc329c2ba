/*
 * Exercises the UI layer of a headless World: rectangle layout, tap routing and the widgets' own
 * rules. Layout tests build canvas trees and compare computed rectangles with numbers worked out
 * by hand. Routing tests share a fixture holding a camera, a 3D box and a canvas; a tap is queued
 * with TapScreen and takes effect when a later RunFrames processes it, so counters are read after
 * a frame has run. The widget tests mostly call the component directly, with no canvas or pointer
 * involved, and check both resulting state and the order of callbacks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/scene/World.h"
#include "platform/ui/UiClip.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"

namespace curb {
namespace {

// Compares field by field within a thousandth of a unit, because scaling leaves rounding error; a
// failure then also tells which side of the rectangle is off.
void ExpectRect(const Rect& actual, const Rect& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
  EXPECT_NEAR(actual.width, expected.width, 1e-3f);
  EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

// Builds a root for widgets and hands back a plain pointer to an object created by the world. Sort
// order defaults to 0, so canvases made without one tie, and a test that cares about stacking must
// pass its own.
GameObject* MakeCanvas(World& world, const std::string& name, int sortOrder = 0) {
  GameObject* object = world.CreateObject(name);
  object->layer = Layers::UI;
  object->AddComponent<Canvas>()->sortOrder = sortOrder;
  object->AddComponent<RectTransform>();
  return object;
}

// Reuses a RectTransform that is already there, so it can be called on a fresh object or an
// existing one. Anchors and pivot are left alone: callers that skip them rely on the default being
// centred, as when a button placed at {0, 0} is expected under the screen centre.
RectTransform* Place(GameObject* object, Vector2 anchoredPosition, Vector2 size) {
  auto* rt = object->GetComponent<RectTransform>();
  if (!rt) rt = object->AddComponent<RectTransform>();
  rt->SetAnchoredPosition(anchoredPosition);
  rt->SetSizeDelta(size);
  return rt;
}

// ------------------------------------------------------------------ layout

struct LayoutCase {
  const char* label;
  Vector2 screen;
  // Picks the axis that sets the canvas scale: 0 follows the width, 1 the height.
  float match;
  Vector2 anchorMin, anchorMax, pivot, position, size;
  // Uniform x and y scale of the panel between canvas and widget, applied around the panel's
  // pivot.
  float parentScale;
  Rect expected;  // screen pixels, origin top-left
};

// Positions are canvas units with y up, while the expected rectangles are pixels with y down.
// Bottom-left case: the widget spans 20 to 70 above the bottom edge, so its top lies at 1920 - 70
// = 1850. Half-size case: 540 / 1080 gives scale 0.5, so the offset of 100 becomes 50 and x is 270
// + 50 - 50 = 270. Square case by height: 1080 / 1920 = 0.5625, so 400 units become 225 pixels.
TEST(UiLayout, AnchoredRectanglesLandWhereExpectedOnScreen) {
  const LayoutCase cases[] = {
      {"centred", {1080, 1920}, 0, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, 1,
       {440, 910, 200, 100}},
      {"bottom-left corner, y up", {1080, 1920}, 0, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, 1,
       {10, 1850, 100, 50}},
      {"stretched with margins", {1080, 1920}, 0, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, 1,
       {20, 20, 1040, 1880}},
      {"top bar hanging from its top edge", {1080, 1920}, 0, {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 200}, 1,
       {0, 10, 1080, 200}},
      {"half-size screen scales by width", {540, 960}, 0, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 0},
       {200, 100}, 1, {270, 455, 100, 50}},
      {"square screen matched by height", {1080, 1080}, 1, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
       {400, 400}, 1, {427.5f, 427.5f, 225, 225}},
      {"parent scaled to half around its centre", {1080, 1920}, 0, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
       {200, 0}, {200, 100}, 0.5f, {590, 935, 100, 50}},
      {"parent scaled to zero", {1080, 1920}, 0, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, 0,
       {540, 960, 0, 0}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh world per case keeps screen size and objects of one case out of the next.
    World world;
    world.ui().SetScreenSize(c.screen);
    GameObject* canvas = MakeCanvas(world, "Canvas");
    canvas->GetComponent<Canvas>()->matchWidthOrHeight = c.match;
    GameObject* panel = world.CreateObject("Panel", &canvas->transform());
    // The panel fills the canvas, so at scale 1 it does not affect the result. At 0.5 it pulls the
    // child towards the centre as well as shrinking it: offset 200 becomes 100, width 200 becomes
    // 100, so x is 540 + 100 - 50 = 590.
    panel->AddComponent<RectTransform>()->Stretch();
    panel->transform().SetLocalScale(Vector3(c.parentScale, c.parentScale, 1));
    GameObject* widget = world.CreateObject("Widget", &panel->transform());
    RectTransform* rt = Place(widget, c.position, c.size);
    // Anchors and pivot are written after position and size, so screenRect() has to work from the
    // values current at the call, not from ones captured in Place.
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    ExpectRect(rt->screenRect(), c.expected);
  }
}

// Without a canvas above it there is no scale or root area to resolve against, so a sized widget
// still reports an empty rectangle, and canvas() is null, which callers must expect.
TEST(UiLayout, ObjectOutsideAnyCanvasHasNoRectangle) {
  World world;
  GameObject* loose = world.CreateObject("Loose");
  RectTransform* rt = Place(loose, {0, 0}, {100, 100});
  EXPECT_EQ(rt->screenRect(), Rect{});
  EXPECT_EQ(rt->canvas(), nullptr);
}

// The content is 1000 high in a 400 high viewport, leaving 600 units of travel. Position 1 lines
// up the tops and 0 lines up the bottoms, so 0.25 means the content sits 450 units above its
// top-aligned place. Values outside 0 to 1 are clamped, so 7 ends up as 1.
TEST(UiScrollRect, NormalizedPositionMovesContentBetweenBottomAndTop) {
  World world;
  GameObject* canvas = MakeCanvas(world, "Canvas");
  GameObject* scroll = world.CreateObject("Scroll", &canvas->transform());
  RectTransform* viewport = Place(scroll, {0, 0}, {600, 400});
  auto* scrollRect = scroll->AddComponent<ScrollRect>();
  GameObject* content = world.CreateObject("Content", &scroll->transform());
  RectTransform* contentRect = Place(content, {0, 0}, {600, 1000});
  // Hanging the content from the viewport's top edge by its own top makes anchored position 0 the
  // top-aligned state that the first check expects.
  contentRect->anchorMin = contentRect->anchorMax = contentRect->pivot = Vector2(0.5f, 1);
  scrollRect->SetContent(contentRect);

  EXPECT_NEAR(scrollRect->verticalNormalizedPosition(), 1, 1e-4f);  // content top at viewport top
  scrollRect->SetVerticalNormalizedPosition(0);
  // canvasRect() has y up, so y is the bottom edge and max().y the top, the reverse of
  // screenRect().
  EXPECT_NEAR(contentRect->canvasRect().y, viewport->canvasRect().y, 1e-3f);  // bottoms meet
  scrollRect->SetVerticalNormalizedPosition(0.25f);
  EXPECT_NEAR(scrollRect->verticalNormalizedPosition(), 0.25f, 1e-4f);
  scrollRect->SetVerticalNormalizedPosition(7);  // clamped
  EXPECT_NEAR(contentRect->canvasRect().max().y, viewport->canvasRect().max().y, 1e-3f);
}

// ------------------------------------------------------------------ pointer routing

class PressCounter : public Component {
 public:
  // Counts presses that reach the object through pointer routing; tests use it to tell whether a
  // tap got past the widgets.
  void OnPointerDown() override { ++presses; }
  int presses = 0;
};

// A canvas over a 2 x 2 x 2 box at the origin, seen by a camera 10 units back,
// so the screen centre looks straight at the box.
class UiRouting : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject* cameraObject = world.CreateObject("Main Camera");
    cameraObject->tag = "MainCamera";
    cameraObject->transform().SetPosition(Vector3(0, 0, -10));
    cameraObject->AddComponent<Camera>();

    GameObject* box = world.CreateObject("Box");
    box->AddComponent<BoxCollider>()->SetSize(Vector3(2, 2, 2));
    box3d = box->AddComponent<PressCounter>();

    canvas = MakeCanvas(world, "Canvas");
  }

  // A button with an image, counting its clicks.
  Button* MakeButton(Transform& parent, const std::string& name, Vector2 position, Vector2 size, int* clicks) {
    // The listener keeps the raw clicks pointer, so the counter must outlive any click on the
    // button. The Image gives the button something to be hit on: with its raycastTarget off, taps
    // go through to the collider.
    GameObject* object = world.CreateObject(name, &parent);
    Place(object, position, size);
    object->AddComponent<Image>();
    auto* button = object->AddComponent<Button>();
    button->onClick.AddListener([clicks] { ++*clicks; });
    return button;
  }

  // Queues the tap and runs the one frame that routes it, so callers can check counters straight
  // away. A refused tap fails the test, but ASSERT_TRUE leaves just this helper, and the caller's
  // remaining checks still run.
  void Tap(Vector2 point) {
    ASSERT_TRUE(world.ui().TapScreen(point));
    world.RunFrames(1);
  }

  // Middle of a 1080 x 1920 screen. The fixture does not set a size, so its tests depend on that
  // being the world's default.
  const Vector2 centre{540, 960};
  World world;
  GameObject* canvas = nullptr;
  PressCounter* box3d = nullptr;
};

// The buttons reach 200 and 100 units from the centre, so a tap 150 to the side misses the upper
// one and lands on the lower. The first tap also proves that a press stops at the top widget and
// goes neither to the button beneath nor to the box.
TEST_F(UiRouting, TopmostInteractableButtonWinsOverOneBelow) {
  int below = 0, above = 0;
  MakeButton(canvas->transform(), "Below", {0, 0}, {400, 400}, &below);
  MakeButton(canvas->transform(), "Above", {0, 0}, {200, 200}, &above);
  Tap(centre);
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 0);
  EXPECT_EQ(box3d->presses, 0);
  Tap(centre + Vector2(150, 0));  // only the larger one is there
  EXPECT_EQ(below, 1);
}

// Popup is created before Hud, so routing by creation order alone would give the tap to the later
// canvas; sort order 10 against 0 has to decide.
TEST_F(UiRouting, HigherSortOrderCanvasWinsWhateverTheCreationOrder) {
  int front = 0, back = 0;
  GameObject* popup = MakeCanvas(world, "Popup", 10);
  GameObject* hud = MakeCanvas(world, "Hud", 0);
  MakeButton(popup->transform(), "Front", {0, 0}, {200, 200}, &front);
  MakeButton(hud->transform(), "Back", {0, 0}, {200, 200}, &back);
  Tap(centre);
  EXPECT_EQ(front, 1);
  EXPECT_EQ(back, 0);
}

// Being non-interactable stops the click but not the hit: the button still covers what is below
// it. Either switch is enough, the button's own or that of a CanvasGroup on a parent.
TEST_F(UiRouting, NonInteractableButtonSwallowsTheTapWithoutFiring) {
  struct Case {
    const char* label;
    bool buttonInteractable;
    bool groupInteractable;
  };
  for (const Case& c : {Case{"button switched off", false, true}, Case{"group switched off", true, false}}) {
    SCOPED_TRACE(c.label);
    int below = 0, above = 0;
    MakeButton(canvas->transform(), "Below", {0, 0}, {400, 400}, &below);
    GameObject* panel = world.CreateObject("Panel", &canvas->transform());
    panel->AddComponent<RectTransform>()->Stretch();
    panel->AddComponent<CanvasGroup>()->interactable = c.groupInteractable;
    Button* top = MakeButton(panel->transform(), "Above", {0, 0}, {200, 200}, &above);
    top->interactable = c.buttonInteractable;
    Tap(centre);
    EXPECT_EQ(above, 0);
    EXPECT_EQ(below, 0);
    EXPECT_EQ(box3d->presses, 0);
    EXPECT_FALSE(top->Click());  // a simulated press obeys the same switch
    // The cases share one world and reuse the same names, so the objects are destroyed and a frame
    // is run before the next round. Their listeners also point at counters local to this
    // iteration.
    world.Destroy(panel);
    world.Destroy(world.Find("Below"));
    world.RunFrames(1);
  }
}

// blocksRaycasts set to false on the panel covers its own backdrop and the button beneath it in
// the tree, so both are skipped and the press falls through to the box.
TEST_F(UiRouting, GroupThatLetsTapsThroughPassesThemToTheCollider) {
  int clicks = 0;
  GameObject* panel = world.CreateObject("Panel", &canvas->transform());
  panel->AddComponent<RectTransform>()->Stretch();
  panel->AddComponent<Image>();  // full-screen backdrop
  panel->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  MakeButton(panel->transform(), "Button", {0, 0}, {200, 200}, &clicks);
  Tap(centre);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(box3d->presses, 1);
}

// The button's centre is at (540 - 400, 960 - 800) = (140, 160) in pixels, covering x 90 to 190
// and y 110 to 210. The screen centre and (10, 10) are both outside it; the latter misses the box
// as well, so its count stays at 1.
TEST_F(UiRouting, TapOutsideEveryWidgetReachesTheCollider) {
  int clicks = 0;
  MakeButton(canvas->transform(), "Corner", {-400, 800}, {100, 100}, &clicks);
  Tap(centre);
  EXPECT_EQ(box3d->presses, 1);
  EXPECT_EQ(clicks, 0);
  Tap({10, 10});  // neither widget nor collider
  EXPECT_EQ(box3d->presses, 1);
}

// A small target (a vehicle, in the game) that takes a finger's near miss.
class NearTarget : public PressCounter {
 public:
  // Opts the object in to near taps; the plain PressCounter on the box does not override this.
  bool TakesNearTaps() const override { return true; }
};

// Two small targets side by side above the box, at a screen scale of 2 pixels
// a point: a slop of 24 points is 48 pixels. Each case taps beside the left
// target's left edge (or between the targets) and names who gets the press.
TEST_F(UiRouting, NearMissReachesTheNearestSmallTargetWithinTheSlop) {
  struct Case {
    const char* what;
    float slop;      // pixels
    float offset;    // from the left target's left edge, pixels (negative: further left)
    bool between;    // tap between the targets instead, `offset` right of the gap's middle
    bool cover;      // a button covers the left target's side
    bool hideLeft;   // the left target is switched off
    int left, right, box;
  };
  const Case cases[] = {
      {"exact taps only without a slop", 0, -20, false, false, false, 0, 0, 0},
      {"a near miss is taken", 48, -20, false, false, false, 1, 0, 0},
      {"beyond the slop nothing is", 48, -60, false, false, false, 0, 0, 0},
      {"between two, the nearer wins", 48, 8, true, false, false, 0, 1, 0},
      {"a target under a widget is not reached", 48, -20, false, true, false, 0, 0, 0},
      {"a hidden target is not reached", 48, -20, false, false, true, 0, 0, 0},
  };
  // Edges are projected through the real camera, so the pixel offsets in the table hold without
  // hard-coding where the targets appear on screen.
  Camera* camera = Camera::Main(world);
  ASSERT_NE(camera, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World& w = world;
    GameObject* leftObject = w.CreateObject("Left");
    leftObject->transform().SetPosition(Vector3(-2, 3, 0));
    leftObject->AddComponent<BoxCollider>()->SetSize(Vector3(1, 1, 1));
    auto* left = leftObject->AddComponent<NearTarget>();
    GameObject* rightObject = w.CreateObject("Right");
    rightObject->transform().SetPosition(Vector3(-0.9f, 3, 0));
    rightObject->AddComponent<BoxCollider>()->SetSize(Vector3(0.4f, 0.4f, 0.4f));
    auto* right = rightObject->AddComponent<NearTarget>();
    const Vector2 screen = w.ui().screenSize();
    // WorldToScreenPoint needs the screen size to return pixels; the depth in z is dropped because
    // taps are two-dimensional.
    const auto onScreen = [&](Vector3 p) { const Vector3 s3 = camera->WorldToScreenPoint(p, screen); return Vector2(s3.x, s3.y); };
    // Edges as seen from the camera on the axis: the left target's outer edge
    // on its near face, its inner edge on its far face (the side face shows).
    const Vector2 leftEdge = onScreen({-2.5f, 3, -0.5f});
    // The gap between the left target (right edge -1.5) and the right one (left edge -1.1).
    const Vector2 gapMiddle = (onScreen({-1.5f, 3, 0.5f}) + onScreen({-1.1f, 3, -0.2f})) * 0.5f;
    // With an offset of 8 the tap sits right of the gap's middle, which makes the right target the
    // nearer one although both may lie within the slop.
    const Vector2 point = c.between ? gapMiddle + Vector2(c.offset, 0) : leftEdge + Vector2(c.offset, 0);
    int clicks = 0;
    GameObject* cover = nullptr;
    if (c.cover) {
      // Over the target's left half, clear of the tap point itself (canvas units are pixels here).
      const Vector2 at = leftEdge + Vector2(40, 0) - screen * 0.5f;
      // Pixels measured from the screen centre become an anchored position by flipping y. The
      // cover is 80 wide and centred 40 right of the edge, so it spans from the edge to 80 inside
      // it, while the tap lands 20 outside.
      cover = &MakeButton(canvas->transform(), "Cover", {at.x, -at.y}, {80, 200}, &clicks)->gameObject();
    }
    if (c.hideLeft) leftObject->SetActive(false);
    // The slop belongs to the shared UI system and outlasts a case, so it is set in each round,
    // including back to 0.
    w.ui().SetTapSlop(c.slop);
    Tap(point);
    EXPECT_EQ(left->presses, c.left);
    EXPECT_EQ(right->presses, c.right);
    EXPECT_EQ(box3d->presses, c.box);
    EXPECT_EQ(clicks, 0) << "the tap point itself is clear of every widget";
    w.Destroy(leftObject);
    w.Destroy(rightObject);
    if (cover) w.Destroy(cover);
    w.RunFrames(1);
  }
}

// The stretched Text is the topmost widget at the centre and has no Button of its own, so the
// click has to be passed up to the parent that has one.
TEST_F(UiRouting, LabelOnAButtonClicksTheButton) {
  int clicks = 0;
  Button* button = MakeButton(canvas->transform(), "Buy", {0, 0}, {300, 120}, &clicks);
  GameObject* label = world.CreateObject("Label", &button->transform());
  label->AddComponent<RectTransform>()->Stretch();
  label->AddComponent<Text>()->SetText("购买");
  EXPECT_EQ(world.ui().WidgetAt(centre), label);
  Tap(centre);
  EXPECT_EQ(clicks, 1);
}

// In contrast to a non-interactable button, these widgets do not count as hit at all, so the box
// behind receives the tap.
TEST_F(UiRouting, HiddenOrShrunkPanelsTakeNoTaps) {
  struct Case {
    const char* label;
    bool active;
    float scale;
    bool raycastTarget;
  };
  for (const Case& c : {Case{"inactive", false, 1, true}, Case{"scaled to zero", true, 0, true},
                        Case{"not a raycast target", true, 1, false}}) {
    SCOPED_TRACE(c.label);
    int clicks = 0;
    // Each case expects exactly one press on the shared box, so its counter starts again from
    // zero.
    box3d->presses = 0;
    GameObject* panel = world.CreateObject("Panel", &canvas->transform());
    panel->AddComponent<RectTransform>()->Stretch();
    panel->transform().SetLocalScale(Vector3(c.scale, c.scale, 1));
    Button* button = MakeButton(panel->transform(), "Button", {0, 0}, {200, 200}, &clicks);
    button->gameObject().GetComponent<Image>()->raycastTarget = c.raycastTarget;
    panel->SetActive(c.active);
    Tap(centre);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(box3d->presses, 1);
    world.Destroy(panel);
  }
}

// Taps from a component's Update, as the bot does.
class TappingBot : public Component {
 public:
  void Update() override {
    // The counter is raised before the comparison, so the first Update is frame 1 and the tap is
    // queued once, during the second.
    if (tapOnFrame == ++frame) world().ui().TapScreen({540, 960});
  }
  int tapOnFrame = 2;
  int frame = 0;
};

// The tap is queued in the Update of frame 2 and routed in frame 3, hence no click after two
// frames and one after three. The last three frames show that a handled tap is not delivered
// again.
TEST_F(UiRouting, TapQueuedDuringAFrameIsRoutedOnTheNextOne) {
  int clicks = 0;
  MakeButton(canvas->transform(), "Button", {0, 0}, {200, 200}, &clicks);
  world.CreateObject("Bot")->AddComponent<TappingBot>();
  world.RunFrames(2);
  EXPECT_EQ(clicks, 0);
  world.RunFrames(1);
  EXPECT_EQ(clicks, 1);
  world.RunFrames(3);
  EXPECT_EQ(clicks, 1);
}

// MakeButton's counting listener is registered first, so the click is counted before the second
// listener destroys the panel from inside the callback. The second tap finds no button and goes to
// the box.
TEST_F(UiRouting, ButtonThatDestroysItsPanelOnClickIsSafe) {
  GameObject* panel = world.CreateObject("Panel", &canvas->transform());
  panel->AddComponent<RectTransform>()->Stretch();
  int clicks = 0;
  Button* close = MakeButton(panel->transform(), "Close", {0, 0}, {200, 200}, &clicks);
  close->onClick.AddListener([this, panel] { world.Destroy(panel); });
  Tap(centre);
  Tap(centre);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(box3d->presses, 1);
}

// Valid x runs from 0 up to but not including the width, so 1080 is already outside. A refused tap
// returns false, logs a warning and leaves no pointer event queued.
TEST(UiTapScreen, OffScreenTapIsRefusedWithALogLine) {
  World world;
  LogCapture capture;
  EXPECT_FALSE(world.ui().TapScreen({-1, 10}));
  EXPECT_FALSE(world.ui().TapScreen({1080, 10}));
  EXPECT_TRUE(capture.Contains("off the screen", LogLevel::Warning));
  EXPECT_TRUE(world.input().pointerEvents().empty());
}

// ------------------------------------------------------------------ widgets

TEST(UiButton, ListenersCanBeRemovedByIdAndMayRemoveThemselvesWhileCalled) {
  World world;
  auto* button = world.CreateObject("Button")->AddComponent<Button>();
  std::vector<std::string> calls;
  // The id is known only once AddListener has returned, so the lambda captures the variable by
  // reference and reads it when called.
  int selfId = 0;
  const int a = button->onClick.AddListener([&] { calls.push_back("a"); });
  selfId = button->onClick.AddListener([&] {
    calls.push_back("once");
    button->onClick.RemoveListener(selfId);
  });
  button->onClick.AddListener([&] { calls.push_back("c"); });
  // The first click calls a, once and c: removing a listener in the middle of the call must not
  // skip the one after it. With a removed too, the second click reaches c alone.
  EXPECT_TRUE(button->Click());
  button->onClick.RemoveListener(a);
  button->Click();
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "once", "c", "c"}));
  button->gameObject().SetActive(false);
  // Click() on an inactive object does nothing and returns false.
  EXPECT_FALSE(button->Click());
  button->onClick.RemoveAllListeners();
  EXPECT_EQ(button->onClick.listenerCount(), 0);
}

class UiToggleGroup : public ::testing::Test {
 protected:
  void SetUp() override {
    group = world.CreateObject("Group")->AddComponent<ToggleGroup>();
    for (int i = 0; i < 3; ++i) {
      auto* toggle = world.CreateObject("Card" + std::to_string(i))->AddComponent<Toggle>();
      // The index is captured by value, since the loop variable is gone when the callback runs.
      // Entries read as index plus sign, so "2+" means the third toggle went on.
      toggle->onValueChanged.AddListener([this, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
      toggle->SetGroup(group);
      toggles.push_back(toggle);
    }
    // Joining the group switches the first toggle on, after its listener was added; clearing lets
    // the tests record just their own changes.
    changes.clear();
  }
  std::vector<bool> States() const {
    std::vector<bool> states;
    for (Toggle* toggle : toggles) states.push_back(toggle->isOn());
    return states;
  }
  World world;
  ToggleGroup* group = nullptr;
  std::vector<Toggle*> toggles;
  std::vector<std::string> changes;
};

// Switching one toggle on turns the previous one off first, hence "0-" before "2+". The one that
// is on refuses to go off by click or by SetIsOn. A silent change still moves the selection but
// notifies neither toggle, so the log stays at two entries.
TEST_F(UiToggleGroup, KeepsExactlyOneOn) {
  EXPECT_EQ(States(), (std::vector<bool>{true, false, false}));  // the first member was switched on
  EXPECT_TRUE(toggles[2]->Click());
  EXPECT_EQ(States(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(changes, (std::vector<std::string>{"0-", "2+"}));
  toggles[2]->Click();  // the last one on cannot be switched off
  toggles[2]->SetIsOn(false);
  EXPECT_EQ(States(), (std::vector<bool>{false, false, true}));
  toggles[1]->SetIsOn(true, false);  // silent
  EXPECT_EQ(States(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(changes.size(), 2u);
}

TEST_F(UiToggleGroup, AllowSwitchOffLetsTheLastOneGoAndDestroyedMembersLeave) {
  group->allowSwitchOff = true;
  toggles[0]->Click();
  EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
  toggles[1]->SetIsOn(true);
  world.Destroy(&toggles[1]->gameObject());
  world.RunFrames(1);
  // The destroyed toggle is dropped from the test's own list, because States() would otherwise
  // follow a dangling pointer.
  toggles.erase(toggles.begin() + 1);
  EXPECT_EQ(group->toggles().size(), 2u);
  group->allowSwitchOff = false;
  // Changing allowSwitchOff is a plain field write and the remaining two toggles are both off, so
  // the group is asked to restore its rule; it switches on the first member.
  group->EnsureValidState();
  EXPECT_EQ(States(), (std::vector<bool>{true, false}));
}

// The fill follows the normalized value: 2.5 in a range of 0 to 10 gives 0.25, and 15 is held at
// 10, giving 1.
TEST(UiProgressBar, ValueIsClampedToTheRangeAndDrivesTheFill) {
  World world;
  GameObject* object = world.CreateObject("Bar");
  auto* bar = object->AddComponent<ProgressBar>();
  auto* fill = world.CreateObject("Fill", &object->transform())->AddComponent<Image>();
  bar->minValue = 0;
  bar->maxValue = 10;
  bar->SetFillImage(fill);
  struct Case {
    float set, value, normalized;
  };
  for (const Case& c : {Case{-5, 0, 0}, Case{2.5f, 2.5f, 0.25f}, Case{15, 10, 1}, Case{10, 10, 1}}) {
    SCOPED_TRACE(c.set);
    bar->SetValue(c.set);
    EXPECT_FLOAT_EQ(bar->value(), c.value);
    EXPECT_FLOAT_EQ(bar->normalizedValue(), c.normalized);
    EXPECT_FLOAT_EQ(fill->fillAmount, c.normalized);
  }
  // The table ends with the value at 10, so reading 4 here shows that the new limit applies
  // without another SetValue. Half of the range 0 to 4 is then 2.
  bar->maxValue = 4;  // a narrowed range still holds the value inside it
  EXPECT_FLOAT_EQ(bar->value(), 4);
  bar->SetNormalizedValue(0.5f);
  EXPECT_FLOAT_EQ(bar->value(), 2);
}

// Setting 3 is stored as 1, so the inner group changes nothing and the image shows 0.5 x 0.5 x 1 =
// 0.25.
TEST(UiCanvasGroup, AlphaIsClampedAndMultipliesDownTheTree) {
  World world;
  GameObject* outer = world.CreateObject("Outer");
  GameObject* inner = world.CreateObject("Inner", &outer->transform());
  auto* image = inner->AddComponent<Image>();
  image->SetAlpha(0.5f);
  outer->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  auto* innerGroup = inner->AddComponent<CanvasGroup>();
  innerGroup->SetAlpha(3);
  EXPECT_FLOAT_EQ(innerGroup->alpha(), 1);
  EXPECT_FLOAT_EQ(image->visibleAlpha(), 0.25f);
}

// Four Chinese characters at size 40 measure 4 x 40 = 160, although they take more bytes in UTF-8.
// In the two-line text the width is that of the wider line: "ab" at 22 a letter gives 44 against
// 40 for the single character. Height is two lines of 48, so 96.
TEST(UiText, HeadlessMeasureCountsCharactersNotBytes) {
  World world;
  auto* text = world.CreateObject("Text")->AddComponent<Text>();
  text->fontSize = 40;
  text->SetText("金币不足");
  EXPECT_FLOAT_EQ(text->preferredWidth(), 160);
  text->SetText("ab\n金");
  EXPECT_FLOAT_EQ(text->preferredWidth(), 44);
  EXPECT_FLOAT_EQ(text->preferredHeight(), 2 * 40 * 1.2f);
}

// A clip slides its widget in from the offset and fires its events in time
// order, each once per showing; an event that hides the widget ends the play.
TEST(UiClipTest, SlidesInFiresEventsInOrderOnceAndStartsAgainWhenShownAgain) {
  World world;
  GameObject* canvas = world.CreateObject("Canvas");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>();
  GameObject* banner = world.CreateObject("Banner", &canvas->transform());
  banner->AddComponent<RectTransform>()->SetAnchoredPosition({0, 200});
  // Hidden before the clip is added, so that the first showing starts with SetActive(true) in the
  // loop.
  banner->SetActive(false);
  auto* clip = banner->AddComponent<UiClip>();
  clip->slideFrom = {0, 300};
  clip->slideSeconds = 0.5f;
  std::vector<std::string> fired;
  // Events are added out of time order on purpose. The two at 1.0 run in the order they were
  // added, so hiding the banner in the first cancels the second.
  clip->AddEvent(1.0f, [&] {
    fired.push_back("hide");
    banner->SetActive(false);
  });
  clip->AddEvent(0.0f, [&] { fired.push_back("start"); });
  clip->AddEvent(1.0f, [&] { fired.push_back("after hide"); });
  world.time().timeScale = 0;  // real time drives it

  auto* rect = banner->GetComponent<RectTransform>();
  for (int showing = 0; showing < 2; ++showing) {
    SCOPED_TRACE(showing);
    fired.clear();
    banner->SetActive(true);
    // The offset is added to the resting place, 200 + 300 = 500, as soon as the banner is shown,
    // before any frame runs. In the second round the same 500 proves that the resting place was
    // not taken from a shifted position.
    EXPECT_EQ(rect->anchoredPosition(), Vector2(0, 500));
    // At 60 frames a second the checks fall at 0.25 s, midway through the slide, at 0.75 s, after
    // it has ended at 0.5 s, and at 1.25 s, past the events at 1.0 s.
    world.RunFrames(15, 1.0f / 60.0f);
    EXPECT_GT(rect->anchoredPosition().y, 200.0f);
    EXPECT_LT(rect->anchoredPosition().y, 500.0f);
    world.RunFrames(30, 1.0f / 60.0f);
    EXPECT_EQ(rect->anchoredPosition(), Vector2(0, 200));
    world.RunFrames(30, 1.0f / 60.0f);
    EXPECT_EQ(fired, (std::vector<std::string>{"start", "hide"}));
    EXPECT_FALSE(banner->activeSelf());
    EXPECT_EQ(rect->anchoredPosition(), Vector2(0, 200)) << "a hidden clip leaves its widget in place";
  }
}

}  // namespace
}  // namespace curb
