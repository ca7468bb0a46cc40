/*
 * Cuts rectangular holes into a draw list: what lies under a mask is removed from the geometry
 * itself, and the pieces around it are written to another list. Live masks sit in a shared
 * registry, and PixelRectIn turns one into a pixel rectangle for a given view. SubtractRects takes
 * rectangles of that type and walks the input run by run: triangle pairs that match an
 * axis-aligned rectangle stay rectangles, other triangles are cut as convex polygons. Each mask
 * works on the pieces the one before it left.
 */
#include "engine/render/RenderMask.h"

#include <algorithm>
#include <cmath>

#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

std::vector<RenderMask*>& Registry() {
    static std::vector<RenderMask*> all;
    return all;
}

// A convex polygon: a triangle cut by at most four lines has at most seven corners.
struct Poly {
    int n = 0;
    SDL_Vertex v[8];
};

SDL_Vertex Lerp(const SDL_Vertex& a, const SDL_Vertex& b, float t) {
    auto mix = [t](float x, float y) { return x + (y - x) * t; };
    auto mixc = [t](Uint8 x, Uint8 y) { return Uint8(std::lround(float(x) + (float(y) - float(x)) * t)); };
    SDL_Vertex r;
    r.position = {mix(a.position.x, b.position.x), mix(a.position.y, b.position.y)};
    r.color = {mixc(a.color.r, b.color.r), mixc(a.color.g, b.color.g), mixc(a.color.b, b.color.b),
               mixc(a.color.a, b.color.a)};
    r.tex_coord = {mix(a.tex_coord.x, b.tex_coord.x), mix(a.tex_coord.y, b.tex_coord.y)};
    return r;
}

// The part of `p` where sign * (coordinate - edge) >= 0; axis 0 is x, 1 is y.
Poly ClipHalf(const Poly& p, int axis, float edge, float sign) {
    Poly out;
    auto side = [&](const SDL_Vertex& v) {
        return sign * ((axis == 0 ? v.position.x : v.position.y) - edge);
    };
    for (int i = 0; i < p.n; ++i) {
        const SDL_Vertex& a = p.v[i];
        const SDL_Vertex& b = p.v[(i + 1) % p.n];
        const float sa = side(a), sb = side(b);
        if (sa >= 0 && out.n < 8) out.v[out.n++] = a;
        // The edge from a to b crosses the line, so sa and sb differ and the division is never by
        // zero. With edge 10 and sign 1, x going from 4 to 16 gives sa = -6, sb = 6, t = 0.5 and a
        // new corner at x = 10.
        if ((sa >= 0) != (sb >= 0) && out.n < 8) out.v[out.n++] = Lerp(a, b, sa / (sa - sb));
    }
    return out.n >= 3 ? out : Poly{};
}

// Compares bounding boxes only, and touching edges do not count. A slanted triangle may pass
// without meeting the mask; the cuts then split it but lose nothing. Needs at least one corner in
// p.
bool Overlaps(const Poly& p, const PixelRect& r) {
    float x0 = p.v[0].position.x, x1 = x0, y0 = p.v[0].position.y, y1 = y0;
    for (int i = 1; i < p.n; ++i) {
        x0 = std::min(x0, p.v[i].position.x);
        x1 = std::max(x1, p.v[i].position.x);
        y0 = std::min(y0, p.v[i].position.y);
        y1 = std::max(y1, p.v[i].position.y);
    }
    return x1 > r.x0 && x0 < r.x1 && y1 > r.y0 && y0 < r.y1;
}

}  // namespace

RenderMask::RenderMask() {
    registryIndex_ = Registry().size();
    Registry().push_back(this);
}

RenderMask::~RenderMask() {
    auto& r = Registry();
    if (registryIndex_ < r.size() && r[registryIndex_] == this) {
        // The last mask moves into the freed slot and learns its new index, so removal takes
        // constant time but changes the order of the registry.
        r[registryIndex_] = r.back();
        r[registryIndex_]->registryIndex_ = registryIndex_;
        r.pop_back();
    }
}

const std::vector<RenderMask*>& RenderMask::All() {
    return Registry();
}

bool RenderMask::PixelRectIn(const RenderView& view, PixelRect& out) const {
    if (!(max.x > min.x) || !(max.y > min.y)) return false;
    const Affine2 m = transform()->WorldMatrix();
    // All four corners are needed because the transform may turn the mask; the result is then the
    // upright box around it, larger than the mask itself.
    const Vec2 corners[4] = {m.Apply(min), m.Apply({max.x, min.y}), m.Apply(max), m.Apply({min.x, max.y})};
    Vec2 p = view.ToPixels(corners[0]);
    out = {p.x, p.y, p.x, p.y};
    for (int i = 1; i < 4; ++i) {
        p = view.ToPixels(corners[i]);
        out.x0 = std::min(out.x0, p.x);
        out.x1 = std::max(out.x1, p.x);
        out.y0 = std::min(out.y0, p.y);
        out.y1 = std::max(out.y1, p.y);
    }
    return true;
}

namespace {

// A rectangle less the masks: at most four bands per mask (above, below, left, right).
void SubtractFromRect(const RectQuad& q, const std::vector<PixelRect>& rects, int page, int mode, DrawList& out) {
    static thread_local std::vector<RectQuad> pieces, next;
    pieces.assign(1, q);
    for (const PixelRect& r : rects) {
        next.clear();
        for (const RectQuad& p : pieces) {
            if (!(p.x1 > r.x0 && p.x0 < r.x1 && p.y1 > r.y0 && p.y0 < r.y1)) {
                next.push_back(p);
                continue;
            }
            RectQuad band = p;
            if (p.y0 < r.y0 && ClipRectQuad(band, p.x0, p.y0, p.x1, r.y0)) next.push_back(band);
            band = p;
            if (p.y1 > r.y1 && ClipRectQuad(band, p.x0, r.y1, p.x1, p.y1)) next.push_back(band);
            // The side bands cover only the rows the mask shares with the piece, as the bands
            // above and below already take the full width; overlap would blend twice. A 0..100
            // square with a mask at x 30..60, y 40..70 leaves rows 0..40 and 70..100, then x 0..30
            // and 60..100 in rows 40..70.
            const float my0 = std::max(p.y0, r.y0), my1 = std::min(p.y1, r.y1);
            band = p;
            if (p.x0 < r.x0 && ClipRectQuad(band, p.x0, my0, r.x0, my1)) next.push_back(band);
            band = p;
            if (p.x1 > r.x1 && ClipRectQuad(band, r.x1, my0, p.x1, my1)) next.push_back(band);
        }
        pieces.swap(next);
    }
    for (const RectQuad& p : pieces) out.AddRect(page, p, mode);
}

}  // namespace

// Appends to out, which must be a different list from in, since in is still being read while out
// grows.
void SubtractRects(const DrawList& in, const std::vector<PixelRect>& rects, DrawList& out, bool keepRects,
                   float texSize) {
    static thread_local std::vector<Poly> polys, next;
    static constexpr int kFan[18] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6, 0, 6, 7};
    const auto& verts = in.vertices();
    const auto& idx = in.indices();
    for (const auto& run : in.runs()) {
        for (int t = 0; t + 2 < run.indexCount; t += 3) {
            RectQuad q;
            if (keepRects && t + 5 < run.indexCount &&
                MatchRectQuad(verts.data() + run.firstVertex, idx.data() + run.firstIndex + t, q, texSize)) {
                if (texSize > 0) SnapRectQuad(q, texSize, texSize);
                SubtractFromRect(q, rects, run.page, run.mode, out);
                t += 3;  // the pair's second triangle
                continue;
            }
            Poly tri;
            tri.n = 3;
            for (int k = 0; k < 3; ++k)
                tri.v[k] = verts[size_t(run.firstVertex + idx[size_t(run.firstIndex + t + k)])];
            polys.assign(1, tri);
            for (const PixelRect& r : rects) {
                next.clear();
                for (const Poly& p : polys) {
                    if (!Overlaps(p, r)) {
                        next.push_back(p);
                        continue;
                    }
                    // Peel off the parts left, right, above and below the rectangle; what is
                    // left after the four cuts lies inside it and is dropped.
                    Poly rest = p;
                    const struct {
                        int axis;
                        float edge, sign;
                    } cuts[4] = {{0, r.x0, -1}, {0, r.x1, 1}, {1, r.y0, -1}, {1, r.y1, 1}};
                    for (const auto& c : cuts) {
                        if (rest.n < 3) break;
                        Poly outside = ClipHalf(rest, c.axis, c.edge, c.sign);
                        if (outside.n >= 3) next.push_back(outside);
                        // The same line with the sign flipped keeps the other side, so the next
                        // cut sees only what has not been peeled off yet.
                        rest = ClipHalf(rest, c.axis, c.edge, -c.sign);
                    }
                }
                polys.swap(next);
            }
            for (const Poly& p : polys) {
                // A fan of n corners has n - 2 triangles, so five corners use the first nine
                // entries of kFan.
                SDL_Vertex* v = out.AddTriangles(run.page, p.n, kFan, (p.n - 2) * 3, run.mode);
                for (int k = 0; k < p.n; ++k) v[k] = p.v[k];
            }
        }
    }
}

}  // namespace engine
