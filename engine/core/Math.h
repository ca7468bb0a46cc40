// Small value types shared by the whole engine: vectors, colours, rectangles; integer sums and
// products that saturate.
#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace engine {

// a + b and a * b, stopping at the type's bounds instead of overflowing (scores and counters
// that a long cascade or a hostile file could push past them).
template <std::integral T>
constexpr T SaturatingAdd(T a, T b) {
    T r{};
    // The builtin returns true on overflow and leaves the wrapped value in r, so r is used only
    // when it is exact.
    if (!__builtin_add_overflow(a, b, &r)) return r;
    // A sum can overflow only when both operands pull the same way, so the sign of b alone picks
    // the bound. With int8_t, 100 + 100 gives 127 and -100 + -100 gives -128.
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}
template <std::integral T>
constexpr T SaturatingMul(T a, T b) {
    T r{};
    if (!__builtin_mul_overflow(a, b, &r)) return r;
    // An overflowing product has no zero operand, so differing signs mean it went below the
    // minimum. Unsigned operands are never negative and stop at the maximum.
    return (a < 0) != (b < 0) ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    // Exact comparison with no tolerance. Setters such as Collider2D::SetOffset use it to skip
    // work when the value has not changed.
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Implicit on purpose of use: a Vec2 can be passed where a Vec3 is expected and lands on z =
    // 0.
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr bool operator==(const Vec3&) const = default;
    constexpr Vec2 xy() const { return {x, y}; }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
    // t is not clamped: 0 gives a, 1 gives b up to rounding, and values outside that range
    // continue along the line.
    static Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    // 0xRRGGBB or 0xRRGGBBAA (when hasAlpha).
    static constexpr Color FromHex(uint32_t v, bool hasAlpha = false) {
        // Alpha sits in the lowest byte here, which moves red, green and blue up by eight bits
        // compared with the form without alpha.
        if (hasAlpha)
            return {((v >> 24) & 255) / 255.f, ((v >> 16) & 255) / 255.f, ((v >> 8) & 255) / 255.f,
                    (v & 255) / 255.f};
        // 0xFF8000 becomes r = 1, g = 128/255 (about 0.502), b = 0 and a = 1. Bits above the low
        // 24 are ignored.
        return {((v >> 16) & 255) / 255.f, ((v >> 8) & 255) / 255.f, (v & 255) / 255.f, 1.f};
    }
    static Color Lerp(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    // Multiplies channel by channel, alpha included, so White() leaves a colour unchanged and
    // Clear() turns it into all zeros.
    Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // x,y is the lower-left corner in world units
    // All four edges count as inside, so a point on the border shared by two touching rectangles
    // is in both.
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

// 2D affine transform: [a c tx; b d ty; 0 0 1].
struct Affine2 {
    // The defaults form the identity transform, which is also what Inverse returns for a matrix it
    // cannot invert.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Leaves out tx and ty: a direction or size is rotated and scaled but does not move with the
    // origin.
    Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // The right operand acts first: (A * B).Apply(p) equals A.Apply(B.Apply(p)) up to rounding.
    // Swapping the operands generally gives another transform.
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Affine2 Inverse() const {
        float det = a * d - b * c;
        // A zero determinant means the plane is squeezed to a line or point. Only exact zero is
        // caught; a tiny determinant still goes through the division.
        if (det == 0) return {};
        float id = 1.0f / det;
        Affine2 r{d * id, -b * id, -c * id, a * id, 0, 0};
        // The offset has to be undone in the inverted axes, so this reads the linear part already
        // stored in r. With scale 2 and tx = 6, r.a is 0.5 and r.tx is -3, which takes 8 back to
        // 1.
        r.tx = -(r.a * tx + r.c * ty);
        r.ty = -(r.b * tx + r.d * ty);
        return r;
    }
    static Affine2 TRS(Vec2 t, float rotDeg, Vec2 s) {
        float cs = std::cos(rotDeg * kDeg2Rad), sn = std::sin(rotDeg * kDeg2Rad);
        // Scales first, then rotates (counter-clockwise with y up), then moves. For t = (5, 0), 90
        // degrees and s = (2, 1), the point (1, 0) goes to (2, 0), then (0, 2), then (5, 2), up to
        // rounding.
        return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
    }
};

inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace engine
