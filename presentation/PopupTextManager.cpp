/*
 * Plays each kind of feedback on its own path. ShowPopup queues a toast, DisplayNextMessage
 * animates it, and FinishToast returns the object to the pool and starts the next message, with
 * isPopupAnimating keeping two toasts from overlapping. Floating texts and emoji are not tracked
 * by the manager, so several can run at once, and each gives its object back to the pool when
 * done. The persistent popup is instantiated and destroyed instead, and is reached through a weak
 * pointer because its object may be gone.
 */
#include "presentation/PopupTextManager.h"

#include <algorithm>

#include "core/PoolMgr.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/UiTweens.h"
#include "platform/ui/Widgets.h"

namespace curb {

namespace {

// The background of a toast or popup: on its root, else the first below it.
Image* BackgroundOf(GameObject& object) {
  if (Image* own = object.GetComponent<Image>()) return own;
  return object.GetComponentInChildren<Image>(true);
}

Text* TextOf(GameObject& object) { return object.GetComponentInChildren<Text>(true); }

}  // namespace


// The slot is given up here as well as in OnDestroy, so a manager deleted without that callback
// lets go of it too.
PopupTextManager::~PopupTextManager() {
  LeaveSlot(&PlayContext::popupTextManager, *this);
}

void PopupTextManager::Awake() {
  if (!TakeSlot(&PlayContext::popupTextManager, *this)) return;
}

void PopupTextManager::OnDestroy() {
  LeaveSlot(&PlayContext::popupTextManager, *this);
}

void PopupTextManager::Start() {
  if (!toastTemplate) return;
  PoolMgr& pool = PoolMgr::Of(world());
  // All the toasts are taken before any is pushed back; pushing inside this loop would let the
  // pool hand out the same object again instead of making five.
  for (int i = 0; i < kPrewarmedToasts; ++i)
    if (GameObject* toast = pool.Get(*toastTemplate, &transform())) tipsList.push_back(toast);
  for (GameObject* toast : tipsList) pool.Push(toast);
}

// ---------------------------------------------------------------- toasts

void PopupTextManager::ShowPopup(std::string_view message) {
  Log::Info(std::string("提示: ") + std::string(message));
  shownMessages_.emplace_back(message);
  messageQueue.emplace_back(message);
  // While a toast is showing, the message just waits; FinishToast picks it up.
  if (!isPopupAnimating) DisplayNextMessage();
}

// Goes linearly from the minimum to the maximum and stops rising at five waiting messages. With
// the default factors 1 and 3, two waiting give a share of 0.4 and a speed of 1.8.
float PopupTextManager::SpeedMultiplier(int waiting) const {
  const float share = std::clamp(static_cast<float>(waiting) / 5.0f, 0.0f, 1.0f);
  return minSpeedMultiplier + (maxSpeedMultiplier - minSpeedMultiplier) * share;
}

void PopupTextManager::DisplayNextMessage() {
  if (messageQueue.empty() || isPopupAnimating) return;
  if (!toastTemplate) {
    // Nothing to show them with; they are logged and recorded already.
    if (!warnedNoToast_) Log::Warning("提示模板未设置, 提示只记录不显示");
    warnedNoToast_ = true;
    messageQueue.clear();
    return;
  }
  const std::string message = std::move(messageQueue.front());
  messageQueue.pop_front();
  GameObject* toast = PoolMgr::Of(world()).Get(*toastTemplate, &transform());
  if (!toast) {
    // Without an object the queue is dropped, but isPopupAnimating is still false, so the next
    // ShowPopup tries again.
    messageQueue.clear();
    return;
  }
  isPopupAnimating = true;
  currentToast_ = toast->weak();

  // Counted after the pop, so the message now starting is not among those waiting.
  float m = SpeedMultiplier(static_cast<int>(messageQueue.size()));
  if (!(m > 0)) m = 1;  // a scene factor of 0 would make the toast endless
  currentSpeedMultiplier = m;
  // A reused toast comes back at scale 1 from its last showing, so the pop-in has to start from 0
  // again.
  toast->transform().SetLocalScale(Vector3(0));
  // Widgets are placed by their rectangle, not their transform.
  if (auto* rect = toast->GetComponent<RectTransform>()) rect->SetAnchoredPosition(Vector2(0, kToastHeight));
  Image* background = BackgroundOf(*toast);
  Text* text = TextOf(*toast);
  if (text) text->SetText(message);

  TweenManager& tweens = world().tweens();
  // A higher speed factor shortens the fades and the hold alike: with duration 1 and m 2, fade is
  // 0.5 s and the pop-in takes 0.25 s.
  const float fade = duration / m;
  auto show = tweens.Sequence();
  show->Append(tweens.Scale(toast->transform(), 1.0f, fade / 2)->SetEase(Ease::OutBack));
  if (background) show->Join(FadeGraphic(tweens, *background, 1, fade / 2)->SetEase(Ease::OutCubic));
  if (text) show->Join(FadeGraphic(tweens, *text, 1, fade / 2)->SetEase(Ease::OutCubic));
  // With duration 1 and m 1 the hold runs from 0.5 s to 1.3 s, while the fade out inserted below
  // runs from 0.5 s to 1.5 s.
  show->AppendInterval(kHoldSeconds / m);
  // The fade out starts with the hold, not after it.
  if (background) show->Insert(fade / 2, FadeGraphic(tweens, *background, 0, fade)->SetEase(Ease::InSine));
  if (text) show->Insert(fade / 2, FadeGraphic(tweens, *text, 0, fade)->SetEase(Ease::InSine));
  show->SetUpdate(true)->SetTarget(&gameObject())->OnComplete([this, toast] { FinishToast(toast); });
}

// The flag has to be cleared before DisplayNextMessage, which returns at once while it is set and
// would leave the queue stuck.
void PopupTextManager::FinishToast(GameObject* toast) {
  PoolMgr::Of(world()).Push(toast);
  currentToast_.reset();
  isPopupAnimating = false;
  DisplayNextMessage();
}

GameObject* PopupTextManager::currentToast() const {
  auto toast = currentToast_.lock();
  return toast && !toast->destroyed() ? toast.get() : nullptr;
}

// ---------------------------------------------------------------- floating texts

void PopupTextManager::ShowAddFxText(Transform* targetPoint, std::string_view content) {
  if (!targetPoint) {
    Log::Warning("飘字目标为空: " + std::string(content));
    return;
  }
  if (!floatingTextTemplate) {
    Log::Warning("飘字模板未设置: " + std::string(content));
    return;
  }
  GameObject* fx = PoolMgr::Of(world()).Get(*floatingTextTemplate, targetPoint);
  if (!fx) return;
  auto* rect = fx->GetComponent<RectTransform>();
  if (!rect) rect = fx->AddComponent<RectTransform>();
  rect->SetAnchoredPosition(Vector2(0));
  Text* text = TextOf(*fx);
  if (text) text->SetText(std::string(content));
  auto* group = fx->GetComponent<CanvasGroup>();
  if (!group) group = fx->AddComponent<CanvasGroup>();

  TweenManager& tweens = world().tweens();
  tweens.Sequence()
      ->Append(AnchorMoveY(tweens, *rect, kFloatRise, kFloatSeconds)->SetEase(Ease::OutQuad))
      ->Join(FadeGroup(tweens, *group, 0, kFloatSeconds)->SetEase(Ease::InQuad))
      ->OnComplete([fx, rect, group, text] {
        // The text, alpha and position are put back before the push, so the next user of this
        // pooled object does not get a faded, raised text with old content.
        rect->SetAnchoredPosition(Vector2(0));
        group->SetAlpha(1);
        if (text) text->SetText("");
        PoolMgr::Of(fx->world()).Push(fx);
      });
}

// ---------------------------------------------------------------- persistent popup

GameObject* PopupTextManager::currentPopupTextObj() const {
  auto popup = currentPopup_.lock();
  return popup && !popup->destroyed() ? popup.get() : nullptr;
}

void PopupTextManager::ShowPersistentPopup(std::string_view message) {
  // A popup that is already hiding is no longer tracked, so it is not cut short here and finishes
  // its own animation.
  if (GameObject* shown = currentPopupTextObj()) world().Destroy(shown);
  currentPopup_.reset();
  if (!persistentPopupTemplate) {
    Log::Warning("常驻提示模板未设置: " + std::string(message));
    return;
  }
  GameObject* popup = world().Instantiate(*persistentPopupTemplate, &transform());
  currentPopup_ = popup->weak();
  Text* text = TextOf(*popup);
  if (text) text->SetText(std::string(message));
  popup->transform().SetLocalScale(Vector3(1));
  Image* background = BackgroundOf(*popup);
  if (!background) return;
  background->SetAlpha(0);
  // The background is fitted to the message with a fixed margin: a text of 300 by 40 gets a
  // background of 400 by 70.
  if (text)
    if (RectTransform* rect = background->rectTransform())
      rect->SetSizeDelta(Vector2(text->preferredWidth() + 100, text->preferredHeight() + 30));
  FadeGraphic(world().tweens(), *background, 1, duration)->SetEase(Ease::OutCubic);
}

void PopupTextManager::SetTextPosition(Vector2 position) {
  GameObject* popup = currentPopupTextObj();
  if (!popup) return;
  if (auto* rect = popup->GetComponent<RectTransform>()) rect->SetAnchoredPosition(position);
}

void PopupTextManager::HidePersistentPopup() {
  GameObject* popup = currentPopupTextObj();
  if (!popup) return;
  // From here a second hide or a SetTextPosition finds no popup and does nothing, while the local
  // pointer carries the animation to its end.
  currentPopup_.reset();
  TweenManager& tweens = world().tweens();
  Text* text = TextOf(*popup);
  Image* background = BackgroundOf(*popup);
  // The fade in may still run.
  if (background) tweens.Kill(&background->gameObject());
  // Built only after the kill above: the background may sit on the popup's root, which is also
  // this sequence's target.
  auto hide = tweens.Sequence();
  if (text) hide->Join(tweens.Scale(text->transform(), 0.0f, duration)->SetEase(Ease::InBack));
  if (background) hide->Join(FadeGraphic(tweens, *background, 0, duration)->SetEase(Ease::InCubic));
  hide->SetTarget(popup)->OnComplete([popup] { popup->world().Destroy(popup); });
}

// ---------------------------------------------------------------- emoji

Routine PopupTextManager::ShowNPCPopup(GameObject* NPC) {
  if (!NPC) co_return;
  if (emojiTemplates.empty()) {
    if (!warnedNoEmoji_) Log::Warning("表情模板未设置, 不显示表情");
    warnedNoEmoji_ = true;
    co_return;
  }
  const Template* recipe = emojiTemplates[world().random().Range(0, static_cast<int>(emojiTemplates.size()))];
  if (!recipe) co_return;
  GameObject* emoji = PoolMgr::Of(world()).Get(*recipe, NPC->transform().position() + offset, Euler(kEmojiPitch, 0, 0));
  if (!emoji) co_return;
  // As a child of the passenger the bubble moves along with it, but it can also be destroyed with
  // it, hence the weak pointer below.
  emoji->transform().SetParent(&NPC->transform(), true);
  emoji->transform().SetLocalScale(Vector3(0));
  const std::weak_ptr<GameObject> bubble = emoji->weak();
  TweenManager& tweens = world().tweens();
  tweens.Scale(emoji->transform(), 1.0f, kEmojiPopSeconds)->SetEase(Ease::OutBounce);
  // The wait includes the pop-in, so the bubble stands at full size for about 5.5 of the 6
  // seconds, and the whole routine takes 6.5.
  co_await WaitForSeconds(kEmojiShowSeconds);
  // The raw pointer may dangle after each wait, so the weak one is checked before the emoji is
  // touched again.
  if (!World::Alive(bubble)) co_return;
  tweens.Scale(emoji->transform(), 0.0f, kEmojiPopSeconds)->SetEase(Ease::OutBounce);
  co_await WaitForSeconds(kEmojiPopSeconds);
  if (!World::Alive(bubble)) co_return;
  // A tween still running would go on scaling the bubble after the pool has it back.
  tweens.Kill(emoji);
  PoolMgr::Of(world()).Push(emoji);
}

}  // namespace curb
