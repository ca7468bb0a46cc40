// Bezier curve points: the quadratic and cubic forms for 2-D and 3-D points, and a cubic curve
// object whose middle control points are handles relative to its end points.
#pragma once

#include "engine/core/Math.h"

class Bezier {
public:
    using Vec2 = engine::Vec2;
    using Vec3 = engine::Vec3;

    // End points p0 and p3; handles p1 (from p0) and p2 (from p3): the curve's control points
    // are p0, p0 + p1, p3 + p2, p3.
    Vec3 p0{}, p1{}, p2{}, p3{};
    float ti = 0;

    Bezier() = default;
    Bezier(Vec3 v0, Vec3 v1, Vec3 v2, Vec3 v3) : p0(v0), p1(v1), p2(v2), p3(v3) {}

    // The point of the curve object at t; the coefficients are recomputed when a point moved.
    Vec3 GetPointAtTime(float t);

    static Vec2 Bezier2(Vec2 Start, Vec2 Control, Vec2 End, float t);
    static Vec3 Bezier2(Vec3 Start, Vec3 Control, Vec3 End, float t);
    static Vec2 Bezier3(Vec2 s, Vec2 st, Vec2 et, Vec2 e, float t);
    static Vec3 Bezier3(Vec3 s, Vec3 st, Vec3 et, Vec3 e, float t);

private:
    void SetConstant();
    Vec3 b0{}, b1{}, b2{}, b3{};
    float Ax = 0, Ay = 0, Az = 0, Bx = 0, By = 0, Bz = 0, Cx = 0, Cy = 0, Cz = 0;
};
