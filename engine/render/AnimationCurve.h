// Keyed curves: AnimationCurve (floats, cubic Hermite between keys) and ColorGradient
// (colours, linear between keys).
//
// AnimationCurve. Each key has a time, a value and the slopes with which the curve arrives
// (inTangent) and leaves (outTangent), in value units per time unit. Between two keys the
// curve is the cubic Hermite segment through both values with the leaving key's outTangent
// and the arriving key's inTangent; an infinite tangent on either side makes the segment a
// step that holds the first key's value. Outside the keys the wrap modes apply: Clamp holds
// the first/last value, Loop repeats the key range, PingPong repeats it back and forth.
// An empty curve evaluates to 0, a curve of one key to that key's value everywhere.
//
// ColorGradient. Keys of (time, colour) on 0..1, linear in between, held outside. An empty
// gradient is white. SetStart/SetEnd change the first/last key (adding it when missing).
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

enum class CurveWrap { Clamp, Loop, PingPong };

class AnimationCurve {
public:
    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // Flat tangents at both ends: a smooth S from v0 to v1.
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float value);

    // Inserts in time order; a key at the time of an existing one replaces it. Returns its index.
    int AddKey(Keyframe key);
    // A key with flat tangents.
    int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0, 0}); }
    void RemoveKey(int index);
    void Clear() { keys_.clear(); }
    // Sets every tangent to the slope towards its neighbour, so the curve runs straight from key
    // to key (the first key's inTangent and the last's outTangent copy their other side).
    void MakeLinear();

    const std::vector<Keyframe>& keys() const { return keys_; }
    int length() const { return int(keys_.size()); }
    bool empty() const { return keys_.empty(); }
    float startTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
    float endTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

    float Evaluate(float time) const;

    CurveWrap preWrap = CurveWrap::Clamp;
    CurveWrap postWrap = CurveWrap::Clamp;

private:
    std::vector<Keyframe> keys_;
};

class ColorGradient {
public:
    struct Key {
        float time;
        Color color;
    };
    ColorGradient() = default;
    ColorGradient(std::initializer_list<Key> keys);
    static ColorGradient TwoColors(Color start, Color end) { return ColorGradient{{0, start}, {1, end}}; }

    void AddKey(float time, Color c);
    void Clear() { keys_.clear(); }
    const std::vector<Key>& keys() const { return keys_; }
    bool empty() const { return keys_.empty(); }

    Color Evaluate(float time) const;
    Color start() const { return Evaluate(0); }
    Color end() const { return Evaluate(1); }
    void SetStart(Color c);
    void SetEnd(Color c);
    // Changes the alpha of every key, keeping their rgb.
    void SetAlpha(float a);

private:
    std::vector<Key> keys_;
};

}  // namespace engine
