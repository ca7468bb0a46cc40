/*
 * Checks quadratic and cubic curve evaluation against the weighted sums written out by hand, in 3D
 * and again on the xy parts alone, then checks that a curve object works from the points it holds
 * at the moment of the call.
 */
#include <gtest/gtest.h>

#include "game/core/Bezier.h"

using engine::Vec2;
using engine::Vec3;

namespace {

void ExpectNear(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

TEST(BezierTest, QuadraticPoints) {
    const Vec3 s{1, 2, 3}, c{5, -2, 0}, e{-3, 4, 1};
    // At t = 0.5 the weights 0.25, 0.5 and 0.25 give (2, 0.5, 1): for x, 0.25 + 2.5 - 0.75.
    struct Case { float t; Vec3 want; } cases[] = {
        {0.0f, s},
        {1.0f, e},
        {0.5f, s * 0.25f + c * 0.5f + e * 0.25f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.t);
        ExpectNear(Bezier::Bezier2(s, c, e, k.t), k.want);
        const Vec2 p = Bezier::Bezier2(s.xy(), c.xy(), e.xy(), k.t);
        EXPECT_NEAR(p.x, k.want.x, 1e-5f);
        EXPECT_NEAR(p.y, k.want.y, 1e-5f);
    }
}

TEST(BezierTest, CubicMatchesTheBernsteinForm) {
    const Vec3 s{0, 0, 1}, st{1, 3, 0}, et{4, -1, 2}, e{5, 2, -1};
    for (float t : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f}) {
        const float u = 1 - t;
        const Vec3 want = s * (u * u * u) + st * (3 * u * u * t) + et * (3 * u * t * t) + e * (t * t * t);
        ExpectNear(Bezier::Bezier3(s, st, et, e, t), want);
        const Vec2 p = Bezier::Bezier3(s.xy(), st.xy(), et.xy(), e.xy(), t);
        EXPECT_NEAR(p.x, want.x, 1e-4f);
        EXPECT_NEAR(p.y, want.y, 1e-4f);
    }
}

TEST(BezierTest, CurveObjectUsesHandlesAndFollowsMovedPoints) {
    Bezier zero;
    ExpectNear(zero.GetPointAtTime(0.7f), {0, 0, 0});

    // The middle arguments are offsets from their own end points, so -1 beside the end 3 means x =
    // 2. Even spacing makes x = 3t, hence 1.5 halfway.
    Bezier b({0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {3, 0, 0});  // control points at x 0, 1, 2, 3
    ExpectNear(b.GetPointAtTime(0.5f), {1.5f, 0, 0});
    ExpectNear(b.GetPointAtTime(1.0f), {3, 0, 0});
    // The point is assigned with no update call, so nothing derived from the old end may be kept.
    b.p3 = {5, 2, 0};
    ExpectNear(b.GetPointAtTime(1.0f), {5, 2, 0});
    ExpectNear(b.GetPointAtTime(0.0f), {0, 0, 0});
}

}  // namespace
