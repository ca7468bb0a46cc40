/*
 * Turns an atlas sprite into textured geometry that covers its widget whole, in nine pieces or in
 * part. SetSprite resolves a name to an atlas id; OnFill acquires a frame for that id and passes
 * it to the fill method for the current type. Partial fills cut polygons from the widget's rect
 * and look up their texture through UVMap, so the image is cropped, not squeezed. The setters call
 * MarkChanged; writing a public field such as flipX or fillOrigin does not.
 */
#include "engine/ui/UISprite.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

std::unordered_map<std::string, UIBorder>& Borders() {
    static std::unordered_map<std::string, UIBorder> table;
    return table;
}

// Maps a local point of the rect to its atlas UV.
struct UVMap {
    Rect r;
    float u0, v0, u1, v1;
    // v0 is the top of the image and v1 the bottom, so t runs upwards from v1. An empty axis maps
    // to its first edge instead of dividing by zero.
    Vec2 operator()(Vec2 p) const {
        const float s = r.w > 0 ? (p.x - r.x) / r.w : 0;
        const float t = r.h > 0 ? (p.y - r.y) / r.h : 0;
        return {u0 + s * (u1 - u0), v1 + t * (v0 - v1)};
    }
};

// Fans triangles out from pts[0], so the points must form a convex outline in order: four give 0 1
// 2 and 0 2 3. An empty QuarterFill result draws nothing.
void AddPolygon(UIGeometry& geo, int page, const Vec2* pts, int n, const UVMap& uv, Color c) {
    if (n < 3) return;
    int idx[3 * 8];
    int k = 0;
    for (int i = 1; i + 1 < n && k + 3 <= 24; ++i) {
        idx[k++] = 0;
        idx[k++] = i;
        idx[k++] = i + 1;
    }
    UIVertex* v = geo.AddTriangles(page, n, idx, k);
    for (int i = 0; i < n; ++i) v[i] = UIVertex{pts[i], uv(pts[i]), c};
}

// The part of the cell spanned by C -> A and C -> B that lies within `f` of the quarter turn
// from CA to CB.
int QuarterFill(Vec2 c, Vec2 a, Vec2 b, float f, Vec2* out) {
    if (f <= 0) return 0;
    const Vec2 far = a + b - c;
    if (f >= 1) {
        out[0] = c, out[1] = a, out[2] = far, out[3] = b;
        return 4;
    }
    // Up to 45 degrees the sweep's edge meets the side running from A to the far corner, which
    // gives a triangle; beyond that it meets the side at B and the far corner is added. With f at
    // 1/3 (30 degrees) the cut lies 0.58 of the way along from A, and at 2/3 equally far from B.
    const float theta = f * kPi * 0.5f;
    if (theta <= kPi * 0.25f) {
        const float t = std::tan(theta);
        out[0] = c, out[1] = a, out[2] = a + (b - c) * t;
        return 3;
    }
    const float t = std::tan(kPi * 0.5f - theta);
    out[0] = c, out[1] = a, out[2] = far, out[3] = b + (a - c) * t;
    return 4;
}

Vec2 RotCW(Vec2 d) { return {d.y, -d.x}; }
Vec2 RotCCW(Vec2 d) { return {-d.y, d.x}; }

// Distance from o to the rect's border along an axis direction.
float Extent(const Rect& r, Vec2 o, Vec2 d) {
    if (d.x > 0) return r.x + r.w - o.x;
    if (d.x < 0) return o.x - r.x;
    if (d.y > 0) return r.y + r.h - o.y;
    return o.y - r.y;
}

}  // namespace

UISprite::UISprite(const std::string& sprite, UISpriteType type) : type_(type) { SetSprite(sprite); }

void UISprite::SetSprite(const std::string& name, bool snapSize) {
    // An unresolved name is looked up again even when unchanged, so a sprite that enters the atlas
    // later can be found by setting it once more.
    if (name != name_ || (id_ == kNoSprite && !name.empty())) {
        name_ = name;
        id_ = SpriteAtlas::Get().Find(name);
        MarkChanged();
    }
    if (snapSize) MakePixelPerfect();
}

Vec2 UISprite::naturalSize() const {
    if (id_ == kNoSprite) return {0, 0};
    return SpriteAtlas::Get().SizeOf(id_) * SpriteAtlas::kSvgUnitsPerWorldUnit;
}

void UISprite::MakePixelPerfect() {
    Vec2 n = naturalSize();
    if (n.x > 0 && n.y > 0) SetSize(n);
}

void UISprite::SetType(UISpriteType t) {
    if (t == type_) return;
    type_ = t;
    MarkChanged();
}

void UISprite::RegisterBorder(const std::string& sprite, UIBorder b) { Borders()[sprite] = b; }

UIBorder UISprite::RegisteredBorder(const std::string& sprite) {
    auto it = Borders().find(sprite);
    return it == Borders().end() ? UIBorder{} : it->second;
}

// An all-zero border counts as unset, so a widget cannot use zeros to switch off a registered
// border.
UIBorder UISprite::EffectiveBorder() const { return border.IsZero() ? RegisteredBorder(name_) : border; }

void UISprite::SetFillAmount(float f) {
    f = Clamp01(f);
    if (f == fillAmount_) return;
    fillAmount_ = f;
    MarkChanged();
}

void UISprite::OnFill(UIGeometry& geo, const UIFillContext& ctx) {
    if (id_ == kNoSprite || color().a <= 0) return;
    const Rect r = localRect();
    if (r.w <= 0 || r.h <= 0) return;
    const Vec2 n = naturalSize();
    float scale = 1;
    // The larger stretch ratio is requested so that neither axis falls short: 50 by 100 shown at
    // 100 by 150 gives 2. Sliced stays at 1 because its corners keep their natural size.
    if (type_ != UISpriteType::Sliced && n.x > 0 && n.y > 0) scale = std::max(r.w / n.x, r.h / n.y);
    const SpriteFrame f = ctx.Acquire(id_, scale);
    if (f.page < 0) return;
    switch (type_) {
        case UISpriteType::Simple: FillSimple(geo, f, r); break;
        case UISpriteType::Sliced: FillSliced(geo, f, r); break;
        case UISpriteType::Filled: FillFilled(geo, f, r); break;
    }
}

void UISprite::FillSimple(UIGeometry& geo, const SpriteFrame& f, const Rect& r) const {
    float u0 = f.u0, u1 = f.u1, v0 = f.v0, v1 = f.v1;
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    geo.AddRect(f.page, {r.x, r.y}, {r.x + r.w, r.y + r.h}, {u0, v0}, {u1, v1}, color());
}

void UISprite::FillSliced(UIGeometry& geo, const SpriteFrame& f, const Rect& r) const {
    const UIBorder b = EffectiveBorder();
    const Vec2 n = naturalSize();
    if (b.IsZero() || n.x <= 0 || n.y <= 0) {
        FillSimple(geo, f, r);
        return;
    }
    float bl = b.left, br = b.right, bb = b.bottom, bt = b.top;
    // Both borders shrink to share the width: 40 and 40 in a width of 60 become 30 each. b keeps
    // the full values, so the texture fractions below still take in the whole corner art.
    if (bl + br > r.w && bl + br > 0) {
        const float k = r.w / (bl + br);
        bl *= k;
        br *= k;
    }
    if (bb + bt > r.h && bb + bt > 0) {
        const float k = r.h / (bb + bt);
        bb *= k;
        bt *= k;
    }
    const float xs[4] = {r.x, r.x + bl, r.x + r.w - br, r.x + r.w};
    const float ys[4] = {r.y, r.y + bb, r.y + r.h - bt, r.y + r.h};  // bottom to top
    // Texture fractions across the sprite (s: left to right, t: bottom to top).
    const float ss[4] = {0, std::min(1.0f, b.left / n.x), std::max(0.0f, 1 - b.right / n.x), 1};
    const float ts[4] = {0, std::min(1.0f, b.bottom / n.y), std::max(0.0f, 1 - b.top / n.y), 1};
    float u0 = f.u0, u1 = f.u1, v0 = f.v0, v1 = f.v1;
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !fillCenter) continue;
            // Drops empty cells, such as a middle column whose width the borders have used up.
            if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
            const float ua = u0 + ss[i] * (u1 - u0), ub = u0 + ss[i + 1] * (u1 - u0);
            // v0 is the top texel: t = 1 maps to v0.
            const float vTop = v1 + ts[j + 1] * (v0 - v1), vBottom = v1 + ts[j] * (v0 - v1);
            geo.AddRect(f.page, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {ua, vTop}, {ub, vBottom}, color());
        }
    }
}

void UISprite::FillFilled(UIGeometry& geo, const SpriteFrame& f, const Rect& r) const {
    const float amount = fillAmount_;
    if (amount <= 0) return;
    float u0 = f.u0, u1 = f.u1, v0 = f.v0, v1 = f.v1;
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    const UVMap uv{r, u0, v0, u1, v1};
    const Color c = color();
    Vec2 pts[8];

    switch (fillDirection) {
        case UIFillDirection::Horizontal:
        case UIFillDirection::Vertical: {
            const bool horizontal = fillDirection == UIFillDirection::Horizontal;
            // True when exactly one of the two is set, so inverting origin 1 starts from the near
            // edge again.
            const bool fromFar = (fillOrigin != 0) != fillInvert;
            Rect p = r;
            if (horizontal) {
                p.w = r.w * amount;
                if (fromFar) p.x = r.x + r.w - p.w;
            } else {
                p.h = r.h * amount;
                if (fromFar) p.y = r.y + r.h - p.h;
            }
            pts[0] = {p.x, p.y}, pts[1] = {p.x, p.y + p.h}, pts[2] = {p.x + p.w, p.y + p.h}, pts[3] = {p.x + p.w, p.y};
            AddPolygon(geo, f.page, pts, 4, uv, c);
            return;
        }
        case UIFillDirection::Radial90: {
            // Wraps origins outside 0 to 3, negatives too: -1 becomes 3 and 5 becomes 1.
            const int o = ((fillOrigin % 4) + 4) % 4;
            const bool left = o == 0 || o == 1, bottom = o == 0 || o == 3;
            const Vec2 corner{left ? r.x : r.x + r.w, bottom ? r.y : r.y + r.h};
            const float dx = left ? 1.0f : -1.0f, dy = bottom ? 1.0f : -1.0f;
            Vec2 start{dx, 0}, end{0, dy};
            // At the lower-left corner start is right and end is up; right turned clockwise is
            // down, so the two are swapped and the sweep runs from up to right.
            if (!(RotCW(start) == end)) std::swap(start, end);  // clockwise: end = start turned cw
            if (fillInvert) std::swap(start, end);
            const Vec2 a = corner + start * Extent(r, corner, start);
            const Vec2 b = corner + end * Extent(r, corner, end);
            // pts is passed as a pointer, so the order of argument evaluation does not matter:
            // QuarterFill has written the points before AddPolygon's body runs.
            AddPolygon(geo, f.page, pts, QuarterFill(corner, a, b, amount, pts), uv, c);
            return;
        }
        case UIFillDirection::Radial180:
        case UIFillDirection::Radial360: {
            const int o = ((fillOrigin % 4) + 4) % 4;
            const float cx = r.x + r.w * 0.5f, cy = r.y + r.h * 0.5f;
            Vec2 centre, d;
            int cells;
            if (fillDirection == UIFillDirection::Radial180) {
                static const Vec2 normals[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
                const Vec2 edgeMid[4] = {{cx, r.y}, {r.x, cy}, {cx, r.y + r.h}, {r.x + r.w, cy}};
                centre = edgeMid[o];
                // The normal points inwards, and a quarter turn from it runs along the edge: from
                // the bottom edge the sweep starts left, passes up and ends right.
                d = fillInvert ? RotCW(normals[o]) : RotCCW(normals[o]);
                cells = 2;
            } else {
                static const Vec2 starts[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
                centre = {cx, cy};
                d = starts[o];
                cells = 4;
            }
            for (int k = 0; k < cells; ++k) {
                const Vec2 next = fillInvert ? RotCCW(d) : RotCW(d);
                // The share of this cell: an amount of 0.6 over four cells is 2.4, so the parts
                // are 1, 1 and 0.4, and the loop ends at the fourth.
                const float part = std::clamp(amount * float(cells) - float(k), 0.0f, 1.0f);
                if (part <= 0) break;
                const Vec2 a = centre + d * Extent(r, centre, d);
                const Vec2 b = centre + next * Extent(r, centre, next);
                AddPolygon(geo, f.page, pts, QuarterFill(centre, a, b, part, pts), uv, c);
                d = next;
            }
            return;
        }
    }
}

}  // namespace engine
