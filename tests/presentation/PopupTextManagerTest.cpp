/*
 * Drives the popup manager frame by frame through its three kinds of message: queued toasts,
 * floating texts and one persistent popup. Most tests use a small world with hand-made templates,
 * and the last one loads the real level scene. Toasts play one at a time on real time with copies
 * borrowed from a pool, while floating texts run side by side on game time. The persistent popup
 * is replaced or animated away and then destroyed. Since animations move only when frames run,
 * each test starts something, advances the clock and then looks at positions, alphas and parents.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PoolMgr.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/ui/Widgets.h"
#include "screens/EmojiManager.h"
#include "presentation/PopupTextManager.h"
#include "tests/scenes/GameSceneFixture.h"

namespace curb {
namespace {

// A fixed step keeps the timings repeatable; the waits below are chosen to land clear of an
// animation's end by a few frames.
constexpr float kFrame = 1.0f / 60.0f;

// A popup manager on its own canvas with hand-made templates shaped like the
// scene's: a toast and a persistent popup are an image with a text child
// (the toast starts invisible), a floating text is a bare text.
class PopupTest : public ::testing::Test {
 protected:
  PopupTest() {
    GameObject* canvas = world.CreateObject("Popups");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->Stretch();
    toast = world.templates().Add({"Toast", [](GameObject& root) { Boxed(root, 0); }});
    floating = world.templates().Add({"FloatText", [](GameObject& root) {
                                        root.AddComponent<RectTransform>();
                                        root.AddComponent<Text>();
                                      }});
    persistent = world.templates().Add({"Persistent", [](GameObject& root) { Boxed(root, 1); }});

    // The templates are assigned before construction ends and the first tick runs, because the
    // manager fills its pool with toasts at the start and needs the toast template by then.
    world.BeginConstruction();
    GameObject* object = world.CreateObject("PopupTextManager", &canvas->transform());
    object->AddComponent<RectTransform>()->Stretch();
    popups = object->AddComponent<PopupTextManager>();
    popups->toastTemplate = toast;
    popups->floatingTextTemplate = floating;
    popups->persistentPopupTemplate = persistent;
    world.EndConstruction();
    world.Tick(kFrame);
  }

  // The given alpha goes to both the image and its label, so a toast copy is wholly invisible
  // until it is faded in. The persistent template is opaque, which shows that the manager itself
  // sets the alpha to 0 before fading.
  static void Boxed(GameObject& root, float alpha) {
    root.AddComponent<RectTransform>();
    root.AddComponent<Image>()->SetAlpha(alpha);
    GameObject* label = root.world().CreateObject("Text", &root.transform());
    label->AddComponent<RectTransform>()->Stretch();
    label->AddComponent<Text>()->SetAlpha(alpha);
  }

  // Accepts null and passes it on, so ToastText gives an empty string between toasts.
  static Text* TextIn(GameObject* object) { return object ? object->GetComponentInChildren<Text>(true) : nullptr; }
  std::string ToastText() const {
    Text* text = TextIn(popups->currentToast());
    return text ? text->text : "";
  }
  // Counts only active direct children of the manager. Waiting copies are inactive and a returned
  // one is moved to another parent, so neither is counted.
  int ToastsOnScreen() const {
    int count = 0;
    for (Transform* child : popups->transform().children())
      if (child->gameObject().activeSelf() && child->gameObject().name == "Toast(Clone)") ++count;
    return count;
  }
  // Adding a half rounds to the nearest frame: 0.5 s is 30 frames, where plain truncation could
  // give 29 through float error.
  void Advance(float seconds) { world.RunFrames(static_cast<int>(seconds / kFrame + 0.5f), kFrame); }
  // Unscaled, so that toast starts can still be measured while the game is paused.
  double Now() const { return world.time().unscaledTime(); }

  LogCapture log;
  World world;
  const Template* toast = nullptr;
  const Template* floating = nullptr;
  const Template* persistent = nullptr;
  PopupTextManager* popups = nullptr;
};

// ---------------------------------------------------------------- toasts

TEST_F(PopupTest, FiveToastsWaitInThePoolFromTheStart) {
  // Five copies are made before any message is shown; they are inactive, so nothing appears on
  // screen.
  ASSERT_EQ(popups->tipsList.size(), 5u);
  EXPECT_EQ(PoolMgr::Of(world).WaitingCount("Toast"), 5);
  for (GameObject* made : popups->tipsList) EXPECT_FALSE(made->activeSelf());
}

TEST_F(PopupTest, SixMessagesInOneFramePlayOneAfterAnotherFasterWhileMoreWait) {
  // Paused: toasts run on real time and keep flowing.
  world.time().timeScale = 0;
  const int copiesBefore = PoolMgr::Of(world).copiesMade();
  struct Shown {
    std::string text;
    float factor;
    double start;
  };
  std::vector<Shown> shown;
  for (int i = 1; i <= 6; ++i) popups->ShowPopup("消息" + std::to_string(i));
  // The first toast starts inside ShowPopup, before any frame has run, so it is recorded here and
  // not in the loop below.
  shown.push_back({ToastText(), popups->currentSpeedMultiplier, Now()});

  int mostOnScreen = 1;
  world.RunUntil(
      [&] {
        mostOnScreen = std::max(mostOnScreen, ToastsOnScreen());
        const std::string text = ToastText();
        // A new toast is recognised by its changed text, which is why the six messages have to
        // differ.
        if (!text.empty() && text != shown.back().text) shown.push_back({text, popups->currentSpeedMultiplier, Now()});
        return !popups->isPopupAnimating;
      },
      12, kFrame);

  ASSERT_EQ(shown.size(), 6u);
  // Each factor is 1 plus 0.4 for every message still waiting when the toast starts. The first
  // starts with an empty queue and gets 1; the second leaves four behind and gets 2.6; the last
  // leaves none and is back at 1.
  const float factors[] = {1, 2.6f, 2.2f, 1.8f, 1.4f, 1};
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i].text, "消息" + std::to_string(i + 1));
    EXPECT_NEAR(shown[i].factor, factors[i], 1e-5f);
    // Each plays half its fade in plus the longer of the hold and the fade out: 1.5 s / factor.
    if (i > 0) {
      // The second toast, for example, lasts 1.5 / 2.6, about 0.58 s. The tolerance of two and a
      // half frames allows for starts and ends falling on whole frames.
      EXPECT_NEAR(shown[i].start - shown[i - 1].start, 1.5 / factors[i - 1], 2.5 * kFrame);
    }
  }
  EXPECT_EQ(mostOnScreen, 1);
  EXPECT_TRUE(popups->messageQueue.empty());
  EXPECT_EQ(popups->currentToast(), nullptr);
  EXPECT_EQ(PoolMgr::Of(world).copiesMade(), copiesBefore) << "the five made at start suffice";
  EXPECT_EQ(popups->shownMessages().size(), 6u);
  EXPECT_TRUE(log.Contains("提示: 消息6", LogLevel::Info));
}

TEST_F(PopupTest, AMessageQueuedDuringAToastWaitsForItToEnd) {
  popups->ShowPopup("第一条");
  GameObject* first = popups->currentToast();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->transform().parent(), &popups->transform());
  EXPECT_EQ(first->GetComponent<RectTransform>()->anchoredPosition(), Vector2(0, 375));
  // A toast grows from nothing, so its scale is zero until the first frame moves it.
  EXPECT_EQ(first->transform().localScale(), Vector3(0));

  Advance(0.5f);  // the end of the fade in at factor 1
  EXPECT_NEAR(first->transform().localScale().x, 1, 0.02f);
  EXPECT_NEAR(first->GetComponent<Image>()->alpha(), 1, 0.02f);
  EXPECT_NEAR(TextIn(first)->alpha(), 1, 0.02f);

  popups->ShowPopup("第二条");
  // One second in, the toast is partly faded out but still holds the screen, so the queued message
  // must not have started.
  Advance(0.5f);
  EXPECT_EQ(ToastText(), "第一条");
  EXPECT_EQ(ToastsOnScreen(), 1);
  const float fading = first->GetComponent<Image>()->alpha();
  EXPECT_GT(fading, 0.05f);
  EXPECT_LT(fading, 0.95f);

  // This makes 1.55 s in all, just past the 1.5 s a toast lasts at factor 1.
  Advance(0.55f);
  EXPECT_EQ(ToastText(), "第二条");
  EXPECT_FLOAT_EQ(popups->currentSpeedMultiplier, 1) << "nothing waited when it started";
  // The finished toast goes back to the pool and is not destroyed, which is why the pointer can
  // still be read here.
  EXPECT_FALSE(first->activeSelf());
  EXPECT_NE(first->transform().parent(), &popups->transform());
}

TEST_F(PopupTest, WithoutAToastTemplateMessagesAreStillLoggedAndKept) {
  // The template is removed after the pool was filled. Messages are then recorded and leave the
  // queue at once, and the missing template is logged once for both of them.
  popups->toastTemplate = nullptr;
  popups->ShowPopup("空余车位不足");
  popups->ShowPopup("金币不足，购买失败");
  EXPECT_EQ(popups->shownMessages(), (std::vector<std::string>{"空余车位不足", "金币不足，购买失败"}));
  EXPECT_TRUE(popups->messageQueue.empty());
  EXPECT_FALSE(popups->isPopupAnimating);
  EXPECT_EQ(log.Count("提示模板未设置"), 1);
}

// ---------------------------------------------------------------- floating texts

TEST_F(PopupTest, AFloatingTextRisesFromItsLabelOnGameTimeAndGoesBack) {
  GameObject* label = world.CreateObject("Count", &popups->transform());
  label->AddComponent<RectTransform>();
  popups->ShowAddFxText(&label->transform(), "+2");
  // The floating text becomes a child of the label it belongs to, so it starts at the label's own
  // position.
  ASSERT_EQ(label->transform().childCount(), 1);
  GameObject* fx = &label->transform().GetChild(0)->gameObject();
  auto* rect = fx->GetComponent<RectTransform>();
  auto* group = fx->GetComponent<CanvasGroup>();
  ASSERT_NE(group, nullptr) << "a fading group is added";
  EXPECT_EQ(TextIn(fx)->text, "+2");
  EXPECT_EQ(rect->anchoredPosition(), Vector2(0));

  // The pause comes before any animation frame, so a full real second must leave the text exactly
  // at its start.
  world.time().timeScale = 0;
  Advance(1);
  EXPECT_EQ(rect->anchoredPosition(), Vector2(0)) << "frozen while paused";
  world.time().timeScale = 1;

  popups->ShowAddFxText(&label->transform(), "+1");
  EXPECT_EQ(label->transform().childCount(), 2) << "several run at once";
  // The paused second does not count, so this is one second of game time: the text is partway up
  // and partly faded.
  Advance(1);
  EXPECT_GT(rect->anchoredPosition().y, 30);
  EXPECT_LT(rect->anchoredPosition().y, 60);
  EXPECT_GT(group->alpha(), 0.05f);
  EXPECT_LT(group->alpha(), 0.95f);

  // After 2.05 s of game time the copy is back in the pool. Position, alpha and text are reset as
  // well, or the next borrower would start faded, displaced and with an old text.
  Advance(1.05f);
  EXPECT_FALSE(fx->activeSelf());
  EXPECT_NE(fx->transform().parent(), &label->transform());
  EXPECT_EQ(rect->anchoredPosition(), Vector2(0));
  EXPECT_FLOAT_EQ(group->alpha(), 1);
  EXPECT_EQ(TextIn(fx)->text, "");
}

// ---------------------------------------------------------------- persistent popup

TEST_F(PopupTest, APersistentPopupFadesInSizedToItsText) {
  popups->ShowPersistentPopup("常驻提示");
  GameObject* shown = popups->currentPopupTextObj();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->transform().parent(), &popups->transform());
  Text* text = TextIn(shown);
  EXPECT_EQ(text->text, "常驻提示");
  auto* background = shown->GetComponent<Image>();
  EXPECT_FLOAT_EQ(background->alpha(), 0);
  // The background takes the text's preferred size plus 100 in width and 30 in height, so it
  // follows the length of the message.
  EXPECT_EQ(shown->GetComponent<RectTransform>()->sizeDelta(),
            Vector2(text->preferredWidth() + 100, text->preferredHeight() + 30));
  Advance(1.05f);
  EXPECT_FLOAT_EQ(background->alpha(), 1);

  popups->SetTextPosition(Vector2(10, -200));
  EXPECT_EQ(shown->GetComponent<RectTransform>()->anchoredPosition(), Vector2(10, -200));

  popups->ShowPersistentPopup("新的提示");
  EXPECT_TRUE(shown->destroyed()) << "replaced at once";
  EXPECT_EQ(TextIn(popups->currentPopupTextObj())->text, "新的提示");
}

TEST_F(PopupTest, HidingThenShowingAgainKeepsTheNewPopupAndDestroysOnlyTheOld) {
  popups->ShowPersistentPopup("旧");
  Advance(1.05f);
  GameObject* old = popups->currentPopupTextObj();
  popups->HidePersistentPopup();
  // Hiding gives up the reference at once while the object goes on animating. That lets a new
  // popup be shown before the old one has gone.
  EXPECT_EQ(popups->currentPopupTextObj(), nullptr);
  Advance(0.3f);
  popups->ShowPersistentPopup("新");
  GameObject* fresh = popups->currentPopupTextObj();
  ASSERT_NE(fresh, old);
  EXPECT_FALSE(old->destroyed()) << "still animating away";
  // The hiding animation changes the label's scale, so any value other than 1 shows it is still
  // under way.
  EXPECT_NE(TextIn(old)->transform().localScale().x, 1);

  // The old object is about to be destroyed, so a weak reference is taken while the raw pointer is
  // still valid; the raw one is not used after the next advance.
  std::weak_ptr<GameObject> oldRef = old->weak();
  Advance(1);
  EXPECT_FALSE(World::Alive(oldRef));
  // The end of the old animation must act on its own object only: the new popup stays current,
  // fully opaque and at normal scale.
  ASSERT_EQ(popups->currentPopupTextObj(), fresh);
  EXPECT_FALSE(fresh->destroyed());
  EXPECT_FLOAT_EQ(fresh->GetComponent<Image>()->alpha(), 1);
  EXPECT_EQ(TextIn(fresh)->transform().localScale(), Vector3(1));

  popups->HidePersistentPopup();
  popups->HidePersistentPopup();  // nothing shown: nothing happens
  Advance(1.05f);
  // No child of any kind is left: the popups were destroyed and the waiting toasts are kept
  // elsewhere.
  EXPECT_EQ(popups->transform().childCount(), 0);
}

// ---------------------------------------------------------------- the level scene

TEST(PopupScene, TheLevelSceneShowsToastsAboveEveryPanel) {
  scenetest::GameScene scene;
  ASSERT_TRUE(scene.loaded);
  // Only load errors that mention these two names matter here; others do not fail this test.
  for (const char* mine : {"Popup", "Emoji"})
    EXPECT_EQ(scene.loadErrors.find(mine), std::string::npos) << scene.loadErrors;
  PopupTextManager* popups = PopupTextManager::instance;
  ASSERT_NE(popups, nullptr);
  EXPECT_NE(popups->toastTemplate, nullptr);
  EXPECT_NE(popups->floatingTextTemplate, nullptr);
  EXPECT_NE(popups->persistentPopupTemplate, nullptr);
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(popups->emojiTemplates.empty());
  for (const Template* emoji : popups->emojiTemplates) EXPECT_NE(emoji, nullptr);
  EXPECT_EQ(popups->tipsList.size(), 5u);
  ASSERT_NE(scene.game, nullptr);
  EXPECT_NE(scene.game->world().FindObjectOfType<EmojiManager>(), nullptr);

  Canvas* own = RectTransform::CanvasOf(popups->gameObject());
  GameObject* panels = scene.world.Find("Panels");
  ASSERT_NE(own, nullptr);
  ASSERT_NE(panels, nullptr);
  // A higher sort order draws later, so toasts stay visible over any open panel.
  EXPECT_GT(own->sortOrder, panels->GetComponent<Canvas>()->sortOrder);

  popups->ShowPopup("空余车位不足");
  GameObject* toast = popups->currentToast();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->GetComponentInChildren<Text>(true)->text, "空余车位不足");
  EXPECT_FLOAT_EQ(toast->GetComponent<Image>()->alpha(), 0) << "toasts start invisible";
  // With nothing waiting the toast lasts 1.5 s, so 1.6 s is enough for it to finish and be
  // cleared.
  scene.Advance(1.6f);
  EXPECT_EQ(popups->currentToast(), nullptr);
}

}  // namespace
}  // namespace curb
