// Easing curves for tweens. Every curve maps 0 to exactly 0 and 1 to exactly 1.
// A tween that names no ease uses Ease::OutQuad (see Tween.h).
#pragma once

#include <cstdint>

namespace engine {

enum class Ease : uint8_t {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InSine, OutSine, InOutSine,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,  // overshoot 1.70158
    InBounce, OutBounce, InOutBounce,
};

// The eased value of t (t is clamped to [0, 1]; back curves may leave [0, 1] in between).
float EaseValue(Ease ease, float t);

}  // namespace engine
