/*
 * Describes each widget property to the TweenManager as a getter and a setter, with the widget's
 * object as the target. The lambdas keep a plain pointer to the widget, so they must not run after
 * it is gone.
 */
#include "platform/ui/UiTweens.h"

#include "platform/scene/GameObject.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/Widgets.h"

namespace curb {

TweenPtr FadeGraphic(TweenManager& tweens, Graphic& graphic, float endAlpha, float duration) {
  Graphic* g = &graphic;
  return tweens.To(
      &g->gameObject(), [g] { return g->color().a; },
      [g](float alpha) {
        // Reads the colour again at each step, so a tint changed during the fade is kept.
        Color color = g->color();
        color.a = alpha;
        g->SetColor(color);
      },
      endAlpha, duration);
}

TweenPtr FadeGroup(TweenManager& tweens, CanvasGroup& group, float endAlpha, float duration) {
  // SetAlpha clamps, so a step outside 0..1 does not reach the group.
  CanvasGroup* g = &group;
  return tweens.To(
      &g->gameObject(), [g] { return g->alpha(); }, [g](float alpha) { g->SetAlpha(alpha); }, endAlpha, duration);
}

TweenPtr AnchorMove(TweenManager& tweens, RectTransform& rect, Vector2 end, float duration) {
  RectTransform* r = &rect;
  return tweens.To(
      &r->gameObject(), [r] { return r->anchoredPosition(); }, [r](Vector2 p) { r->SetAnchoredPosition(p); }, end,
      duration);
}

TweenPtr AnchorMoveY(TweenManager& tweens, RectTransform& rect, float endY, float duration) {
  RectTransform* r = &rect;
  return tweens.To(
      &r->gameObject(), [r] { return r->anchoredPosition().y; },
      [r](float y) { r->SetAnchoredPosition(Vector2(r->anchoredPosition().x, y)); }, endY, duration);
}

}  // namespace curb
