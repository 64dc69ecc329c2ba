#pragma once
// The named eases, as Robert Penner wrote them: progress t in [0, 1] maps to
// eased progress, 0 at 0 and 1 at 1 exactly; the back and elastic eases
// overshoot in between (back by 1.70158, elastic with period 0.3).

namespace curb {

enum class Ease { Linear, InSine, InQuad, OutQuad, InCubic, OutCubic, InBack, OutBack, OutBounce, OutElastic };

// `t` is clamped to [0, 1].
float EaseValue(Ease ease, float t);

}  // namespace curb
