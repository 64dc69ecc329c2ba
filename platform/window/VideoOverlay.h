#pragma once
// The desktop's rewarded video: while the simulated host shows a video, this
// overlay covers the game and takes every press. The player watches it for
// kVideoSeconds of real time and then claims the reward, or closes it at any
// time without one. Its texts come from the game's language table through
// `texts` (keys "Video/Title", "Video/Playing" with the seconds left,
// "Video/Claim", "Video/NoReward").

#include <functional>
#include <string>
#include <string_view>

#include "platform/math/Math.h"
#include "platform/ui/Widgets.h"

namespace curb {

class GlRenderer;
class SimulatedHost;

class VideoOverlay {
 public:
  static constexpr float kVideoSeconds = 5;
  // Text of a key; `seconds` fills "{0}" where the text has it.
  using TextSource = std::function<std::string(std::string_view key, int seconds)>;

  VideoOverlay(SimulatedHost& host, TextSource texts = {});
  ~VideoOverlay();
  VideoOverlay(const VideoOverlay&) = delete;
  VideoOverlay& operator=(const VideoOverlay&) = delete;

  // Advances the video by real seconds; a newly opened video starts from 0.
  void Update(float realSeconds);
  bool showing() const;
  float watched() const { return watched_; }
  bool finished() const { return watched_ >= kVideoSeconds; }

  // A press while the video shows: the close button closes it without a
  // reward, the claim button (once finished) pays it. True whenever the
  // video shows: the game underneath gets no press.
  bool Press(Vector2 point, Vector2 screen);

  static Rect CloseButton(Vector2 screen);
  static Rect ClaimButton(Vector2 screen);
  void Draw(GlRenderer& renderer, Vector2 screen) const;

 private:
  std::string TextOf(std::string_view key, int seconds) const;

  SimulatedHost& host_;
  TextSource texts_;
  std::function<void()> previousOpened_;
  bool wasShowing_ = false;
  float watched_ = 0;
};

}  // namespace curb
