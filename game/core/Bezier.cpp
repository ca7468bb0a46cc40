/*
 * Evaluates Bezier curves in two ways. The static functions blend absolute control points and keep
 * no state. A curve object caches polynomial coefficients: GetPointAtTime compares its public
 * points with the copies taken at the last fit and runs SetConstant first when one has moved. t is
 * not clamped, so values outside 0 to 1 extrapolate.
 */
#include "game/core/Bezier.h"

namespace {

using engine::Vec3;

float SqrDistance(Vec3 a, Vec3 b) {
    Vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Two points count as equal when they are closer than 1e-5.
bool Same(Vec3 a, Vec3 b) { return SqrDistance(a, b) < 9.99999944e-11f; }

// Cubic Bernstein form multiplied out and nested in t, for one axis. With s = st = 0, et = e = 1
// and t = 0.5 it gives 0.5.
float Cubic(float s, float st, float et, float e, float t) {
    return s + (((s + et) * 3 - st * 6 + ((st - et) * 3 - s + e) * t) * t + (st - s) * 3) * t;
}

}  // namespace

Bezier::Vec3 Bezier::GetPointAtTime(float t) {
    if (!Same(p0, b0) || !Same(p1, b1) || !Same(p2, b2) || !Same(p3, b3)) {
        SetConstant();
        b0 = p0;
        b1 = p1;
        b2 = p2;
        b3 = p3;
    }
    const float t2 = t * t, t3 = t2 * t;
    return {Ax * t3 + Bx * t2 + Cx * t + p0.x, Ay * t3 + By * t2 + Cy * t + p0.y, Az * t3 + Bz * t2 + Cz * t + p0.z};
}

void Bezier::SetConstant() {
    // The handles become absolute control points here. On one axis, p0 = 0, p1 = 1, p2 = -1, p3 =
    // 4 gives c1 = 1, c2 = 3 and C = 3, B = 3, A = -2, which sum to 4 at t = 1.
    const Vec3 c1 = p0 + p1, c2 = p3 + p2;
    Cx = 3 * (c1.x - p0.x);
    Bx = 3 * (c2.x - c1.x) - Cx;
    Ax = p3.x - p0.x - Cx - Bx;
    Cy = 3 * (c1.y - p0.y);
    By = 3 * (c2.y - c1.y) - Cy;
    Ay = p3.y - p0.y - Cy - By;
    Cz = 3 * (c1.z - p0.z);
    Bz = 3 * (c2.z - c1.z) - Cz;
    Az = p3.z - p0.z - Cz - Bz;
}

Bezier::Vec2 Bezier::Bezier2(Vec2 Start, Vec2 Control, Vec2 End, float t) {
    const float u = 1 - t;
    return Start * (u * u) + Control * (2 * t * u) + End * (t * t);
}

Bezier::Vec3 Bezier::Bezier2(Vec3 Start, Vec3 Control, Vec3 End, float t) {
    const float u = 1 - t;
    return Start * (u * u) + Control * (2 * t * u) + End * (t * t);
}

Bezier::Vec2 Bezier::Bezier3(Vec2 s, Vec2 st, Vec2 et, Vec2 e, float t) {
    return {Cubic(s.x, st.x, et.x, e.x, t), Cubic(s.y, st.y, et.y, e.y, t)};
}

Bezier::Vec3 Bezier::Bezier3(Vec3 s, Vec3 st, Vec3 et, Vec3 e, float t) {
    return {Cubic(s.x, st.x, et.x, e.x, t), Cubic(s.y, st.y, et.y, e.y, t), Cubic(s.z, st.z, et.z, e.z, t)};
}
