#pragma once
// The moment a level is won, in the two seconds before the win panel:
// confetti bursts from the bus stop, stars pop over it, the stop's name
// comes up with "arrived!", and a fanfare plays. Looks and sound only, on
// real time; its own fixed-seed randomness, so play stays the same.

#include <random>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace curb {

class CanvasGroup;
class GameObject;
class Image;
class PlayContext;
class RectTransform;
class Text;

class WinCelebration : public Component {
 public:
  static constexpr int kPieces = 60;
  static constexpr int kBursts = 3;
  static constexpr float kSeconds = 2.0f;

  Text* title = nullptr;            // the stop's name, on the banner
  RectTransform* banner = nullptr;  // pops in with the moment
  RectTransform* confettiRoot = nullptr;

  void Awake() override;
  void Start() override;
  void Update() override;

  bool playing() const { return playing_; }

 private:
  struct Piece {
    Image* image = nullptr;
    RectTransform* rect = nullptr;
    Vector2 at{0, 0}, velocity{0, 0}, size{0, 0};
    float flutter = 0, delay = 0;
  };
  void Begin();
  void Stop();
  Vector2 StopOnCanvas() const;

  std::vector<Piece> pieces_;
  std::vector<RectTransform*> bursts_;
  CanvasGroup* group_ = nullptr;
  std::minstd_rand random_{20240611};
  int seenWins_ = -1;
  int seenStarts_ = -1;
  bool playing_ = false;
  float time_ = 0;
  Vector2 origin_{0, 0};
  PlayContext* play_ = nullptr;
};

}  // namespace curb
