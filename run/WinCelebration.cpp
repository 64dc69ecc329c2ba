/*
 * Plays a two-second show on the canvas when GameManager's count of won levels changes. Start
 * builds the confetti and bursts once and hides them; Begin throws them from the bus stop's place
 * on the canvas, Update moves them by real time, and Stop hides them for the next win. Wins and
 * level starts are noticed by comparing counters with the values last seen, so nothing has to call
 * this component. The canvas group's alpha shows, fades and hides everything together.
 */
#include "run/WinCelebration.h"

#include <algorithm>
#include <cmath>

#include "run/GameManager.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"
#include "presentation/AudioManager.h"
#include "presentation/Feedback.h"

namespace curb {

namespace {

// Negative because canvas height grows upward: a piece thrown up at 2100 slows to a stop after
// about 0.8 s, then falls.
constexpr float kGravity = -2600;  // canvas units a second squared
const Color kConfetti[] = {{1.0f, 0.8f, 0.18f, 1}, {0.95f, 0.3f, 0.35f, 1}, {0.3f, 0.75f, 1.0f, 1},
                           {0.45f, 0.9f, 0.45f, 1}, {0.85f, 0.5f, 1.0f, 1}, {1, 1, 1, 1}};
const Vector3 kStopCentre{0, 0.5f, -5.5f};  // the middle of the slot row

// Maps the generator's smallest value to low and its largest to high, so both ends can occur.
float Between(std::minstd_rand& random, float low, float high) {
  return low + (high - low) * static_cast<float>(random() - random.min()) / static_cast<float>(random.max() - random.min());
}

// 0 -> 1 with a little overshoot, like a pop.
float Pop(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const float c = 1.7f;
  // Gives 0 at t = 0, about 1.09 at 0.5, a peak near 1.10 at 0.58 and 1 at the end. The clamp
  // holds it at 1 afterwards, so callers may pass times past the end.
  return 1 + (c + 1) * std::pow(t - 1, 3.0f) + c * std::pow(t - 1, 2.0f);
}

}  // namespace

void WinCelebration::Start() {
  group_ = gameObject().GetComponent<CanvasGroup>();
  if (!group_) group_ = gameObject().AddComponent<CanvasGroup>();
  // The layer covers the screen without catching taps meant for what lies under it.
  group_->blocksRaycasts = false;
  group_->SetAlpha(0);
  // Without a root both lists stay empty and the show runs with only banner and sound. The group
  // is made first because Begin and Stop use it.
  if (!confettiRoot) return;
  for (int i = 0; i < kBursts; ++i) {
    GameObject* object = world().CreateObject("Burst" + std::to_string(i), &confettiRoot->transform());
    auto* rect = object->AddComponent<RectTransform>();
    rect->SetAnchors({0, 0}, {0, 0});
    rect->SetSizeDelta({260, 260});
    auto* image = object->AddComponent<Image>();
    image->sprite = "Burst";
    image->raycastTarget = false;
    object->SetActive(false);
    bursts_.push_back(rect);
  }
  for (int i = 0; i < kPieces; ++i) {
    GameObject* object = world().CreateObject("Confetti" + std::to_string(i), &confettiRoot->transform());
    Piece piece;
    piece.rect = object->AddComponent<RectTransform>();
    piece.rect->SetAnchors({0, 0}, {0, 0});
    piece.image = object->AddComponent<Image>();
    piece.image->raycastTarget = false;
    // Colours repeat by index: piece 7 takes entry 1 of the six, and sixty pieces make ten of
    // each.
    piece.image->SetColor(kConfetti[i % std::size(kConfetti)]);
    object->SetActive(false);
    pieces_.push_back(piece);
  }
}

Vector2 WinCelebration::StopOnCanvas() const {
  const Canvas* canvas = confettiRoot ? confettiRoot->canvas() : nullptr;
  Camera* camera = Camera::Main(world());
  // A fixed canvas point stands in when there is no canvas or main camera to project with.
  if (!canvas || !camera) return {540, 700};
  const Vector3 at = camera->WorldToScreenPoint(kStopCentre, world().ui().screenSize());
  return canvas->ScreenToCanvas(Vector2(at.x, at.y));
}

void WinCelebration::Awake() { play_ = &PlayContext::Of(world()); }

void WinCelebration::Begin() {
  playing_ = true;
  time_ = 0;
  origin_ = StopOnCanvas();
  group_->SetAlpha(1);
  const GameManager* game = play_->gameManager.get();
  if (title && game) title->SetText(GameManager::LevelCaption(game->currentLevel()));
  for (Piece& piece : pieces_) {
    piece.at = origin_ + Vector2(Between(random_, -260, 260), Between(random_, -20, 40));
    piece.velocity = Vector2(Between(random_, -900, 900), Between(random_, 900, 2100));
    piece.size = Vector2(Between(random_, 16, 28), Between(random_, 10, 18));
    // A starting angle in radians, up to about a full turn, so the flakes do not flip in step.
    piece.flutter = Between(random_, 0, 6.28f);
    piece.delay = Between(random_, 0, 0.35f);
    piece.rect->gameObject().SetActive(true);
  }
  for (size_t i = 0; i < bursts_.size(); ++i) {
    // Sides are -1, 0 and 1: the bursts sit at x -300, 0 and 300 and at heights 80, 140 and 80,
    // the middle one highest.
    const float side = static_cast<float>(i) - 1;
    bursts_[i]->SetAnchoredPosition(origin_ + Vector2(side * 300, 140 + std::fabs(side) * -60));
    bursts_[i]->transform().SetLocalScale(Vector3(0));
    bursts_[i]->gameObject().SetActive(true);
  }
  Feedback(world()).Sound(&AudioManager::celebrateClip);
}

void WinCelebration::Stop() {
  playing_ = false;
  group_->SetAlpha(0);
  for (Piece& piece : pieces_) piece.rect->gameObject().SetActive(false);
  for (RectTransform* burst : bursts_) burst->gameObject().SetActive(false);
}

void WinCelebration::Update() {
  const GameManager* game = play_->gameManager.get();
  if (!game || !group_) return;
  // The first frame only adopts the current counters, so wins and starts from before this
  // component ran set nothing off.
  if (seenWins_ < 0) seenWins_ = game->levelsWon;
  if (seenStarts_ < 0) seenStarts_ = game->levelStarts;
  if (game->levelStarts != seenStarts_) {  // the next level (or a restart) ends the moment at once
    seenStarts_ = game->levelStarts;
    if (playing_) Stop();
  }
  // Checked after the level start, so a start seen in the same frame cannot stop the show that
  // begins here.
  if (game->levelsWon != seenWins_) {
    seenWins_ = game->levelsWon;
    Begin();
  }
  if (!playing_) return;
  const float dt = world().time().unscaledDeltaTime();
  time_ += dt;
  if (time_ >= kSeconds) {
    Stop();
    return;
  }
  // Full until 1.65 s, half at 1.825 s, gone at 2 s.
  const float fade = std::clamp((kSeconds - time_) / 0.35f, 0.0f, 1.0f);
  group_->SetAlpha(fade);
  for (Piece& piece : pieces_) {
    // A piece whose delay has not passed has zero size and does not move, so it still leaves from
    // its starting point.
    if (time_ < piece.delay) {
      piece.rect->SetSizeDelta({0, 0});
      continue;
    }
    piece.velocity.y += kGravity * dt;
    // Raising to the power of dt makes the slowing independent of frame rate: after one second 900
    // has become 315.
    piece.velocity.x *= std::pow(0.35f, dt);  // air slows it sideways
    piece.at += piece.velocity * dt;
    // A flat flake turning over: its width comes and goes.
    const float turn = std::fabs(std::cos(piece.flutter + time_ * 9));
    piece.rect->SetAnchoredPosition(piece.at);
    // The width swings between a quarter and the whole: a piece 20 wide shows 5 to 20.
    piece.rect->SetSizeDelta({piece.size.x * (0.25f + 0.75f * turn), piece.size.y});
  }
  for (size_t i = 0; i < bursts_.size(); ++i) {
    // Each burst starts 0.3 s after the one before and pops for 0.45 s, so the third runs from 0.6
    // to 1.05 s.
    const float t = (time_ - 0.3f * static_cast<float>(i)) / 0.45f;
    // Both branches give 1.2 at t = 1, so the pop passes into slow growth without a jump.
    const float scale = t <= 0 ? 0 : t < 1 ? Pop(t) * 1.2f : 1.2f + (t - 1) * 0.3f;
    bursts_[i]->transform().SetLocalScale(Vector3(scale, scale, 1));
    // Solid up to t = 1.2 and gone at 2.2; the third burst vanishes at about 1.59 s, before the
    // common fade begins.
    if (auto* image = bursts_[i]->gameObject().GetComponent<Image>()) image->SetAlpha(std::clamp(2.2f - t, 0.0f, 1.0f));
  }
  const float bannerScale = Pop(time_ / 0.4f);
  if (banner) banner->transform().SetLocalScale(Vector3(bannerScale, bannerScale, 1));
}

}  // namespace curb
