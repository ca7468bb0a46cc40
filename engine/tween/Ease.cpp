/*
 * Computes easing curves as plain functions of t with no state. EaseValue settles both ends first,
 * then picks a formula; the bounce curves share OutBounceValue, flipped or halved as needed.
 */
#include "engine/tween/Ease.h"

#include <cmath>

#include "engine/core/Math.h"

namespace engine {
namespace {

constexpr float kBack = 1.70158f;
// Each half of InOutBack covers only half the height, which would halve the overshoot; the larger
// factor makes up for part of that.
constexpr float kBackInOut = kBack * 1.525f;

// Four parabolas that meet at 1, with low points rising from 0 to 0.75, 0.9375 and 0.984375. For t
// = 0.5 the second applies: t becomes about -0.045 and the result is 0.765625.
float OutBounceValue(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

}  // namespace

float EaseValue(Ease ease, float t) {
    // Returning here makes the ends exact despite rounding in the formulas, and keeps the square
    // roots below within their domain.
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2.0f - t);
        // The halves meet at 0.5 and mirror each other: 0.25 gives 0.125 and 0.75 gives 0.875.
        case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: { float u = t - 1.0f; return u * u * u + 1.0f; }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            float u = 2.0f * t - 2.0f;
            return 0.5f * u * u * u + 1.0f;
        }
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: { float u = t - 1.0f; return 1.0f - u * u * u * u; }
        case Ease::InOutQuart: {
            if (t < 0.5f) return 8.0f * t * t * t * t;
            float u = t - 1.0f;
            return 1.0f - 8.0f * u * u * u * u;
        }
        case Ease::InSine: return 1.0f - std::cos(t * kPi * 0.5f);
        case Ease::OutSine: return std::sin(t * kPi * 0.5f);
        case Ease::InOutSine: return -0.5f * (std::cos(kPi * t) - 1.0f);
        case Ease::InCirc: return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc: { float u = t - 1.0f; return std::sqrt(1.0f - u * u); }
        case Ease::InOutCirc: {
            if (t < 0.5f) return 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * t * t));
            float u = -2.0f * t + 2.0f;
            return 0.5f * (std::sqrt(1.0f - u * u) + 1.0f);
        }
        // Dips below zero first: t = 0.5 gives about -0.088.
        case Ease::InBack: return t * t * ((kBack + 1.0f) * t - kBack);
        case Ease::OutBack: {
            float u = t - 1.0f;
            return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
        }
        case Ease::InOutBack: {
            if (t < 0.5f) {
                float u = 2.0f * t;
                return 0.5f * (u * u * ((kBackInOut + 1.0f) * u - kBackInOut));
            }
            float u = 2.0f * t - 2.0f;
            return 0.5f * (u * u * ((kBackInOut + 1.0f) * u + kBackInOut) + 2.0f);
        }
        case Ease::InBounce: return 1.0f - OutBounceValue(1.0f - t);
        case Ease::OutBounce: return OutBounceValue(t);
        case Ease::InOutBounce:
            // Each half runs the bounce at double speed and half height. For t = 0.25 that is 0.5
            // * (1 - 0.765625), about 0.117.
            return t < 0.5f ? 0.5f * (1.0f - OutBounceValue(1.0f - 2.0f * t))
                            : 0.5f * (1.0f + OutBounceValue(2.0f * t - 1.0f));
    }
    // Reached only for a value outside the enum, which then acts as linear.
    return t;
}

}  // namespace engine
