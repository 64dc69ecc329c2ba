#pragma once
// Tweens of widgets: alpha of images, texts and groups, anchored positions.
// Each targets the widget's object, so it dies with it; game time unless
// SetUpdate(true), like every tween.

#include "platform/math/Math.h"
#include "platform/tween/Tween.h"

namespace curb {

class TweenManager;
class Graphic;
class CanvasGroup;
class RectTransform;

// The graphic's colour alpha to `endAlpha`; the colour itself stays.
TweenPtr FadeGraphic(TweenManager& tweens, Graphic& graphic, float endAlpha, float duration);
TweenPtr FadeGroup(TweenManager& tweens, CanvasGroup& group, float endAlpha, float duration);
TweenPtr AnchorMove(TweenManager& tweens, RectTransform& rect, Vector2 end, float duration);
// Only the y of the anchored position; x stays free for other tweens.
TweenPtr AnchorMoveY(TweenManager& tweens, RectTransform& rect, float endY, float duration);

}  // namespace curb
