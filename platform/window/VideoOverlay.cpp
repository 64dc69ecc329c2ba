/*
 * Stands in for a rewarded video by timing it, drawing it and telling the host how it ended. The
 * host decides whether a video is showing; the overlay keeps only the seconds watched, which
 * Update advances and which decide when Press accepts a claim. Draw and Press work out their
 * rectangles from the same functions, so both must get the same screen size for the buttons to
 * react where they appear.
 */
#include "platform/window/VideoOverlay.h"

#include <algorithm>
#include <cmath>

#include "platform/host/SimulatedHost.h"
#include "platform/render/gl/GlRenderer.h"

namespace curb {

namespace {

// English texts for when the language table has none; an unknown key is shown as it is.
std::string Fallback(std::string_view key, int seconds) {
  if (key == "Video/Title") return "Rewarded video";
  if (key == "Video/Playing") return "Reward in " + std::to_string(seconds) + " s";
  if (key == "Video/Claim") return "Claim reward";
  if (key == "Video/NoReward") return "Close: no reward";
  return std::string(key);
}

// A 16:9 frame, limited to 90% of the width or 35% of the height. On 540 by 960 the width decides:
// height 273.4, width 486, left edge 27.
Rect VideoFrame(Vector2 screen) {
  const float height = std::min(screen.x * 0.9f * 9.0f / 16.0f, screen.y * 0.35f);
  const float width = height * 16.0f / 9.0f;
  return Rect{(screen.x - width) * 0.5f, screen.y * 0.5f - height * 0.7f, width, height};
}

}  // namespace

VideoOverlay::VideoOverlay(SimulatedHost& host, TextSource texts) : host_(host), texts_(std::move(texts)) {
  // The handler already set is kept and called after the reset. The new one captures this, so the
  // host must outlive the overlay, and handlers set later must be taken off before the destructor
  // puts the old one back.
  previousOpened_ = host_.onVideoOpened;
  host_.onVideoOpened = [this] {
    // Update alone would miss a video closed and reopened between two calls, as it would see
    // showing both times.
    watched_ = 0;
    if (previousOpened_) previousOpened_();
  };
}

VideoOverlay::~VideoOverlay() { host_.onVideoOpened = previousOpened_; }

bool VideoOverlay::showing() const { return host_.videoShowing(); }

void VideoOverlay::Update(float realSeconds) {
  const bool now = host_.videoShowing();
  if (now && !wasShowing_) watched_ = 0;
  // Negative time counts as zero and the total stops at kVideoSeconds: 4.9 plus 0.2 gives exactly
  // 5, which makes finished() true. The total stays after closing, until the next video opens.
  if (now) watched_ = std::min(watched_ + std::max(realSeconds, 0.0f), kVideoSeconds);
  wasShowing_ = now;
}

Rect VideoOverlay::CloseButton(Vector2 screen) {
  const float size = std::max(screen.x * 0.1f, 32.0f);
  return Rect{screen.x - size * 1.3f, size * 0.3f, size, size};
}

Rect VideoOverlay::ClaimButton(Vector2 screen) {
  const Rect frame = VideoFrame(screen);
  const float width = std::min(screen.x * 0.5f, screen.y * 0.4f), height = width * 0.3f;
  return Rect{(screen.x - width) * 0.5f, frame.y + frame.height + height * 1.6f, width, height};
}

// Only the close button works before the end; a press on the claim area is swallowed until then.
bool VideoOverlay::Press(Vector2 point, Vector2 screen) {
  if (!host_.videoShowing()) return false;
  if (CloseButton(screen).Contains(point)) {
    host_.CloseVideo();
  } else if (finished() && ClaimButton(screen).Contains(point)) {
    host_.FinishVideo();
  }
  return true;
}

std::string VideoOverlay::TextOf(std::string_view key, int seconds) const {
  if (texts_) {
    std::string text = texts_(key, seconds);
    // A text equal to its key counts as untranslated and falls back.
    if (!text.empty() && text != key) return text;
  }
  return Fallback(key, seconds);
}

void VideoOverlay::Draw(GlRenderer& renderer, Vector2 screen) const {
  if (!showing()) return;
  // Opaque, as a real video is: the level behind stays hidden while it plays.
  renderer.DrawScreenRect(Rect{0, 0, screen.x, screen.y}, {0.02f, 0.02f, 0.04f, 1});
  const Rect frame = VideoFrame(screen);
  const int em = std::max(12, static_cast<int>(screen.x / 22));
  renderer.DrawScreenText(TextOf("Video/Title", 0), em, Rect{0, frame.y - em * 2.2f, screen.x, em * 1.6f},
                          TextAnchor::MiddleCenter, {1, 1, 1, 1});
  // The "video": bands of colour sliding by while it plays.
  renderer.DrawScreenRect(frame, {0.1f, 0.12f, 0.2f, 1});
  const Color bands[] = {{0.95f, 0.35f, 0.3f, 1}, {0.98f, 0.75f, 0.2f, 1}, {0.3f, 0.75f, 0.4f, 1}, {0.3f, 0.55f, 0.95f, 1}};
  const float bandWidth = frame.width / 6;
  // The shift wraps after four band widths, where the four colours repeat, so the jump cannot be
  // seen.
  const float shift = std::fmod(watched_ * frame.width * 0.35f, bandWidth * 4);
  for (int i = -5; i < 7; ++i) {
    const float x = frame.x + static_cast<float>(i) * bandWidth + shift;
    // Bands are cut to the frame's edges, and those wholly outside are skipped.
    const float left = std::max(x, frame.x), right = std::min(x + bandWidth * 0.8f, frame.x + frame.width);
    if (right <= left) continue;
    renderer.DrawScreenRect(Rect{left, frame.y + frame.height * 0.25f, right - left, frame.height * 0.5f},
                            bands[((i % 4) + 4) % 4]);
  }
  renderer.DrawScreenSprite("VideoIcon", Rect{screen.x * 0.5f - em * 2.0f, frame.y + frame.height * 0.5f - em * 2.0f,
                                              em * 4.0f, em * 4.0f},
                            {1, 1, 1, 0.9f});
  // Progress and what is left.
  const Rect bar{frame.x, frame.y + frame.height + em * 0.4f, frame.width, std::max(4.0f, em * 0.3f)};
  renderer.DrawScreenRect(bar, {1, 1, 1, 0.25f});
  renderer.DrawScreenRect(Rect{bar.x, bar.y, bar.width * (watched_ / kVideoSeconds), bar.height}, {0.3f, 0.8f, 0.4f, 1});
  if (finished()) {
    const Rect claim = ClaimButton(screen);
    renderer.DrawScreenSprite("VideoButton", claim, {1, 1, 1, 1});
    renderer.DrawScreenText(TextOf("Video/Claim", 0), em, claim, TextAnchor::MiddleCenter, {1, 1, 1, 1});
  } else {
    // Rounded up, so 4.2 seconds watched shows 1 and the countdown never reads 0 before the claim
    // button appears.
    const int left = static_cast<int>(std::ceil(kVideoSeconds - watched_));
    renderer.DrawScreenText(TextOf("Video/Playing", left), em, Rect{0, bar.y + em, screen.x, em * 1.6f},
                            TextAnchor::MiddleCenter, {1, 1, 1, 0.9f});
  }
  const Rect close = CloseButton(screen);
  renderer.DrawScreenSprite("Close", close, {1, 1, 1, 1});
  // Once the video has run to its end the reward is there to claim; the warning no longer holds.
  if (!finished())
    renderer.DrawScreenText(TextOf("Video/NoReward", 0), std::max(10, em * 2 / 3),
                            Rect{0, close.y + close.height + em * 0.2f, screen.x - close.width * 0.3f, em * 1.2f},
                            TextAnchor::MiddleRight, {1, 1, 1, 0.6f});
}

}  // namespace curb
