/*
 * Builds and samples float curves and colour gradients from keys. Insertion looks up the key's
 * place by binary search, so keys stay in time order with no two at the same time. Evaluation
 * leans on that order: it first deals with times outside the keys, then searches for the two keys
 * around the time and blends between them. The wrap modes affect curves; gradients hold their end
 * colours.
 */
#include "engine/render/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Maps t into [t0, t1] by the wrap mode (t lies outside on the side the mode belongs to).
float Wrap(float t, float t0, float t1, CurveWrap mode) {
    // With keys from 1 to 3, t = 4.5 gives u = 1.5: Loop returns 2.5, while PingPong is in pass 1
    // and runs backwards to 1.5.
    const float len = t1 - t0;
    if (mode == CurveWrap::Clamp || !(len > 0)) return std::clamp(t, t0, t1);
    float u = std::fmod(t - t0, len);
    // fmod keeps the sign of its first argument, so times before t0 need shifting into 0..len.
    if (u < 0) u += len;
    if (mode == CurveWrap::Loop) return t0 + u;
    // PingPong: even passes forwards, odd passes backwards.
    const float passes = std::floor((t - t0) / len);
    // The pass number is negative before t0; without fabs, pass -1 would count as even and the
    // mirror would be lost.
    const bool backwards = std::fmod(std::fabs(passes), 2.0f) >= 1.0f;
    return backwards ? t1 - u : t0 + u;
}

}  // namespace

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys) {
    for (const Keyframe& k : keys) AddKey(k);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    AnimationCurve c;
    // With t0 == t1 the slope would divide by zero; the second AddKey then replaces the first,
    // leaving one key with v1.
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    c.AddKey(Keyframe{t0, v0, slope, slope});
    c.AddKey(Keyframe{t1, v1, slope, slope});
    return c;
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    AnimationCurve c;
    c.AddKey(t0, v0);
    c.AddKey(t1, v1);
    return c;
}

AnimationCurve AnimationCurve::Constant(float value) {
    AnimationCurve c;
    c.AddKey(0, value);
    return c;
}

int AnimationCurve::AddKey(Keyframe key) {
    // The first key not earlier than the new one is either the key to replace or the place to
    // insert before.
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                               [](const Keyframe& k, float t) { return k.time < t; });
    if (it != keys_.end() && it->time == key.time) {
        *it = key;
    } else {
        it = keys_.insert(it, key);
    }
    return int(it - keys_.begin());
}

void AnimationCurve::RemoveKey(int index) {
    if (index >= 0 && index < int(keys_.size())) keys_.erase(keys_.begin() + index);
}

void AnimationCurve::MakeLinear() {
    const size_t n = keys_.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        const float dt = keys_[i + 1].time - keys_[i].time;
        const float slope = dt > 0 ? (keys_[i + 1].value - keys_[i].value) / dt : 0.0f;
        keys_[i].outTangent = slope;
        keys_[i + 1].inTangent = slope;
    }
    if (n >= 2) {
        keys_.front().inTangent = keys_.front().outTangent;
        keys_.back().outTangent = keys_.back().inTangent;
    } else if (n == 1) {
        keys_[0].inTangent = keys_[0].outTangent = 0;
    }
}

float AnimationCurve::Evaluate(float t) const {
    if (keys_.empty()) return 0;
    if (keys_.size() == 1) return keys_[0].value;
    const float t0 = keys_.front().time, t1 = keys_.back().time;
    if (t < t0) t = Wrap(t, t0, t1, preWrap);
    if (t > t1) t = Wrap(t, t0, t1, postWrap);
    // From here on t lies strictly between the first and last key, which guarantees that the
    // search below finds a key on both sides.
    if (t <= t0) return keys_.front().value;
    if (t >= t1) return keys_.back().value;

    // The segment whose end key is the first one after t.
    auto it = std::upper_bound(keys_.begin(), keys_.end(), t,
                               [](float v, const Keyframe& k) { return v < k.time; });
    const Keyframe& b = *it;
    const Keyframe& a = *(it - 1);
    const float dt = b.time - a.time;
    if (!(dt > 0)) return b.value;
    if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
    const float s = (t - a.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    // Hermite weights for s in 0..1. Tangents are per time unit, so they are scaled by dt. Flat
    // keys (0, 0) and (2, 4) at t = 0.5 give s = 0.25, h01 = 0.15625 and the value 0.625.
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

ColorGradient::ColorGradient(std::initializer_list<Key> keys) {
    for (const Key& k : keys) AddKey(k.time, k.color);
}

void ColorGradient::AddKey(float time, Color c) {
    auto it =
        std::lower_bound(keys_.begin(), keys_.end(), time, [](const Key& k, float t) { return k.time < t; });
    if (it != keys_.end() && it->time == time)
        it->color = c;
    else
        keys_.insert(it, Key{time, c});
}

Color ColorGradient::Evaluate(float t) const {
    if (keys_.empty()) return Color::White();
    if (t <= keys_.front().time) return keys_.front().color;
    if (t >= keys_.back().time) return keys_.back().color;
    auto it =
        std::upper_bound(keys_.begin(), keys_.end(), t, [](float v, const Key& k) { return v < k.time; });
    const Key& b = *it;
    const Key& a = *(it - 1);
    const float dt = b.time - a.time;
    return dt > 0 ? Color::Lerp(a.color, b.color, (t - a.time) / dt) : b.color;
}

void ColorGradient::SetStart(Color c) {
    // The white key goes to time 1, so the check below still finds no key at 0 and adds the start
    // colour there.
    if (keys_.empty()) AddKey(1, Color::White());  // the other end keeps the empty gradient's white
    if (keys_.front().time > 0)
        AddKey(0, c);
    else
        keys_.front().color = c;
}

void ColorGradient::SetEnd(Color c) {
    if (keys_.empty()) AddKey(0, Color::White());
    if (keys_.back().time < 1)
        AddKey(1, c);
    else
        keys_.back().color = c;
}

// An empty gradient has no key to change, so it still evaluates to plain white.
void ColorGradient::SetAlpha(float a) {
    for (Key& k : keys_) k.color.a = a;
}

}  // namespace engine
