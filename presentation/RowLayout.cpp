/*
 * Each pass gathers the active children that have a rectangle, sums their widths and gaps, then
 * places them from left to right.
 */
#include "presentation/RowLayout.h"

#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Widgets.h"

namespace curb {

void RowLayout::Start() { Arrange(); }

void RowLayout::Update() { Arrange(); }

void RowLayout::Arrange() {
  std::vector<RectTransform*> shown;
  float width = 0;
  for (int i = 0; i < transform().childCount(); ++i) {
    GameObject& child = transform().GetChild(i)->gameObject();
    auto* rect = child.GetComponent<RectTransform>();
    if (!child.activeSelf() || !rect) continue;
    width += rect->sizeDelta().x;
    shown.push_back(rect);
  }
  // Besides saving work, this keeps the unsigned size() - 1 below from wrapping around.
  if (shown.empty()) return;
  width += spacing * static_cast<float>(shown.size() - 1);
  // Widths 100, 60 and 40 with spacing 20 span 240, so centres land at -70, 30 and 100.
  float left = -width / 2;
  for (RectTransform* rect : shown) {
    const float w = rect->sizeDelta().x;
    rect->SetAnchoredPosition({left + w / 2, rect->anchoredPosition().y});
    left += w + spacing;
  }
}

}  // namespace curb
