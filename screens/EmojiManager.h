#pragma once
// The emoji rhythm: every 10 to 14 s of game time one of the first 15
// waiting passengers shows an emoji. The rhythm ends for the level the first
// time it finds the queue empty; each level start runs it afresh (it hears
// the run's `levelStarted`).

#include "core/Signal.h"
#include "platform/scene/Component.h"

namespace curb {

class PlayContext;

class EmojiManager : public Component {
 public:
  static constexpr int kMinWaitSeconds = 10;
  static constexpr int kMaxWaitSeconds = 14;
  // Only passengers this near the head of the queue are picked.
  static constexpr int kQueuePlaces = 15;

  // Level start: stops the running rhythm and starts a new one.
  void Init();
  Routine ShowRandomEmoji();

  void Awake() override;

 private:
  PlayContext* play_ = nullptr;
  Connection levelStarted_;
};

}  // namespace curb
