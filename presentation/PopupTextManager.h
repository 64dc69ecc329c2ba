#pragma once
// The one way a message reaches the player, and the other short feedback:
// - toasts, shown one at a time in the order queued, on real time so they
//   keep flowing while the level is paused; the more are waiting, the faster
//   each one plays;
// - floating "+n" texts rising from a widget (pooled, several at once);
// - one persistent popup that stays until hidden (made and destroyed);
// - the emoji bubble over a waiting passenger (pooled).
// The first live manager is `instance`; a later copy removes its own object.
// Every queued message is logged and kept in `shownMessages`, also when the
// scene has no toast template (the headless fixtures).

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/PlayContext.h"
#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace curb {

class GameObject;
struct Template;

class PopupTextManager : public Component {
 public:
  static constexpr InstanceOf<&PlayContext::popupTextManager> instance{};
  static constexpr int kPrewarmedToasts = 5;
  static constexpr float kToastHeight = 375;  // anchored y of a toast above the centre
  static constexpr float kHoldSeconds = 0.8f;
  static constexpr float kFloatSeconds = 2.0f;
  static constexpr float kFloatRise = 60;
  static constexpr float kEmojiPitch = 40;  // degrees, tilted towards the camera
  static constexpr float kEmojiShowSeconds = 6.0f;
  static constexpr float kEmojiPopSeconds = 0.5f;

  // Scene data. A toast and a persistent popup are a background image with a
  // text below it; a floating text is a text (a fading group is added when
  // missing); an emoji is a world-space bubble.
  const Template* toastTemplate = nullptr;
  const Template* floatingTextTemplate = nullptr;
  const Template* persistentPopupTemplate = nullptr;
  std::vector<const Template*> emojiTemplates;
  float duration = 1;
  Vector3 offset{0, 3, 0};  // emoji above the passenger's origin
  float maxSpeedMultiplier = 3;
  float minSpeedMultiplier = 1;

  // The toast objects made at start so the first messages find them ready.
  std::vector<GameObject*> tipsList;
  std::deque<std::string> messageQueue;
  bool isPopupAnimating = false;
  // The speed factor of the toast now showing (or the last one shown).
  float currentSpeedMultiplier = 0;

  // Queues a toast; shows it at once when none is showing.
  void ShowPopup(std::string_view message);
  // Shows the head of the queue; nothing when empty or a toast is showing.
  void DisplayNextMessage();
  // The speed factor of a toast that starts with `waiting` messages still queued.
  float SpeedMultiplier(int waiting) const;

  // Floats `content` up from the widget `targetPoint` over 2 s of game time.
  void ShowAddFxText(Transform* targetPoint, std::string_view content);

  // Replaces any popup now shown, without animation, and fades the new one in.
  void ShowPersistentPopup(std::string_view message);
  // Anchored position of the popup now shown.
  void SetTextPosition(Vector2 position);
  // Forgets the popup at once (a new one can be shown) and animates it away.
  void HidePersistentPopup();
  GameObject* currentPopupTextObj() const;

  // One emoji over the passenger object `NPC`: pops up, stays 6 s, pops away
  // and goes back to the pool. Game time.
  Routine ShowNPCPopup(GameObject* NPC);

  // Every message queued, oldest first.
  const std::vector<std::string>& shownMessages() const { return shownMessages_; }
  // The toast on screen, if any.
  GameObject* currentToast() const;

  ~PopupTextManager() override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void FinishToast(GameObject* toast);

  std::vector<std::string> shownMessages_;
  std::weak_ptr<GameObject> currentPopup_;
  std::weak_ptr<GameObject> currentToast_;
  bool warnedNoToast_ = false;
  bool warnedNoEmoji_ = false;
};

}  // namespace curb
