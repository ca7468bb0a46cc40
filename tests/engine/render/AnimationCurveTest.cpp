/*
 * Checks that curves and colour gradients give the right values at their keys, between them and
 * outside their range. The curve tests read values back through Evaluate, which behaves as a cubic
 * Hermite spline between two keys, and the wrap modes decide which time is looked up once the
 * range is left. A Keyframe lists its numbers as time, value, arriving slope and leaving slope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/render/AnimationCurve.h"

using engine::AnimationCurve;
using engine::Color;
using engine::ColorGradient;
using engine::CurveWrap;
using engine::Keyframe;

namespace {

// The height profile of an arched text: up to 0.25 in the middle, flat tangents.
AnimationCurve Arch() {
    return AnimationCurve{{0, 0, 0, 0}, {0.5f, 0.25f, 0, 0}, {1, 0, 0, 0}};
}

struct CurveCase {
    std::string what;
    AnimationCurve curve;
    float t;
    float expected;
};

TEST(AnimationCurveTest, EvaluatesAtKeysAndBetweenThem) {
    AnimationCurve looped = AnimationCurve::Linear(0, 0, 1, 1);
    looped.preWrap = looped.postWrap = CurveWrap::Loop;
    AnimationCurve pingPong = AnimationCurve::Linear(0, 0, 1, 1);
    pingPong.postWrap = CurveWrap::PingPong;
    const float inf = std::numeric_limits<float>::infinity();
    // The eased value follows 3u^2 - 2u^3: at 0.25 that is 0.1875 - 0.03125 = 0.15625. Halfway
    // through a segment a leaving slope adds an eighth of slope times duration, so slope 2 over 2
    // units gives 0.5.
    const std::vector<CurveCase> cases = {
        {"linear at start", AnimationCurve::Linear(0, 0, 1, 2), 0, 0},
        {"linear in between", AnimationCurve::Linear(0, 0, 1, 2), 0.5f, 1},
        {"linear at end", AnimationCurve::Linear(0, 0, 1, 2), 1, 2},
        {"clamped before", AnimationCurve::Linear(0, 0, 1, 2), -1, 0},
        {"clamped after", AnimationCurve::Linear(0, 0, 1, 2), 3, 2},
        {"flat tangents at a quarter", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.25f, 0.15625f},
        {"arch at its middle key", Arch(), 0.5f, 0.25f},
        {"arch between keys", Arch(), 0.25f, 0.125f},
        {"arch on the way down", Arch(), 0.75f, 0.125f},
        // The tangents are slopes per time unit: over a segment of 2 they weigh twice as much.
        {"tangent over a long segment", AnimationCurve{{0, 0, 0, 2}, {2, 0, 0, 0}}, 1, 0.5f},
        {"leaving and arriving slopes", AnimationCurve{{0, 0, 0, 1}, {1, 0, -1, 0}}, 0.5f, 0.25f},
        {"infinite tangent holds", AnimationCurve{{0, 3, 0, inf}, {1, 7, 0, 0}}, 0.9f, 3},
        {"loop after the end", looped, 1.25f, 0.25f},
        {"loop before the start", looped, -0.25f, 0.75f},
        {"ping-pong comes back", pingPong, 1.25f, 0.75f},
        {"ping-pong second pass forwards", pingPong, 2.25f, 0.25f},
        {"one key everywhere", AnimationCurve::Constant(4), 9, 4},
        {"empty is zero", AnimationCurve{}, 0.3f, 0},
    };
    for (const CurveCase& c : cases) EXPECT_NEAR(c.curve.Evaluate(c.t), c.expected, 1e-5f) << c.what;
}

TEST(AnimationCurveTest, KeysStayInTimeOrderAndAKeyAtTheSameTimeReplaces) {
    AnimationCurve c;
    EXPECT_EQ(c.AddKey(1, 10), 0);
    // AddKey returns the index the key ends up at, so the key at 0 goes in front of the one at 1
    // and also gets 0.
    EXPECT_EQ(c.AddKey(0, 0), 0);
    EXPECT_EQ(c.AddKey(0.5f, 5), 1);
    EXPECT_EQ(c.AddKey(0.5f, 6), 1);
    ASSERT_EQ(c.length(), 3);
    EXPECT_FLOAT_EQ(c.keys()[1].value, 6);
    c.MakeLinear();
    // Halfway between 0 and the replaced value 6 is 3; halfway between 6 and 10 is 8.
    EXPECT_NEAR(c.Evaluate(0.25f), 3, 1e-5f);
    EXPECT_NEAR(c.Evaluate(0.75f), 8, 1e-5f);
}

TEST(AnimationCurveTest, GradientBlendsBetweenKeysAndSetsEnds) {
    ColorGradient g = ColorGradient::TwoColors(Color(1, 0, 0, 1), Color(0, 0, 1, 0));
    Color mid = g.Evaluate(0.5f);
    EXPECT_NEAR(mid.r, 0.5f, 1e-6f);
    EXPECT_NEAR(mid.b, 0.5f, 1e-6f);
    EXPECT_NEAR(mid.a, 0.5f, 1e-6f);
    // Times before the first key are held at its colour.
    EXPECT_EQ(g.Evaluate(-1), Color(1, 0, 0, 1));

    // Setting one end of an empty (white) gradient leaves the other end white.
    ColorGradient e;
    e.SetStart(Color(0, 1, 0, 1));
    EXPECT_EQ(e.start(), Color(0, 1, 0, 1));
    EXPECT_EQ(e.end(), Color::White());
    // SetAlpha changes both ends and leaves red, green and blue alone.
    e.SetAlpha(0.25f);
    EXPECT_EQ(e.start(), Color(0, 1, 0, 0.25f));
    EXPECT_EQ(e.end(), Color(1, 1, 1, 0.25f));
}

}  // namespace
