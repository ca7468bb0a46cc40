/*
 * Turns a list of points into one tinted, textured band of triangles. LineRenderer::Emit places
 * the points in world space and measures the length up to each one, then turns those lengths into
 * 0..1 shares that drive width, colour and u. EmitStrip takes the finished strip, culls it,
 * fetches the atlas frame and writes two vertices per point. It keeps no state: the strip and
 * index buffers belong to the renderer and are reused from one Emit to the next.
 */
#include "engine/render/LineRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/DrawList.h"

namespace engine {

bool EmitStrip(DrawList& out, const RenderView& view, const std::vector<StripPoint>& pts, SpriteId texture,
               Vec2 textureScale, Vec2 textureOffset, Color tint, std::vector<int>& indices) {
    const int n = int(pts.size());
    if (n < 2 || tint.a <= 0.0f) return false;

    // Cull by the points' bounds widened by the widest point.
    float wmax = 0;
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (const StripPoint& p : pts) {
        wmax = std::max(wmax, std::fabs(p.width));
        lo = {std::min(lo.x, p.pos.x), std::min(lo.y, p.pos.y)};
        hi = {std::max(hi.x, p.pos.x), std::max(hi.y, p.pos.y)};
    }
    // The widening is the full width, not half: a mitre can push a vertex out by 0.5 × 2 = 1
    // width. The min and max below put the pixel corners in order whichever way the pixel axes
    // run.
    const Vec2 pl = view.ToPixels(lo - Vec2{wmax, wmax}), ph = view.ToPixels(hi + Vec2{wmax, wmax});
    if (!view.Overlaps(std::min(pl.x, ph.x), std::min(pl.y, ph.y), std::max(pl.x, ph.x),
                       std::max(pl.y, ph.y)))
        return false;

    SpriteAtlas& atlas = SpriteAtlas::Get();
    const SpriteId id = texture == kNoSprite ? atlas.white() : texture;
    float density = view.ppu;
    if (texture != kNoSprite) {
        // The sprite spans the band's width across it.
        const Vec2 natural = atlas.SizeOf(id);
        // The raster density follows the size at which the whole sprite would show, not just the
        // part in use. A band 2 wide showing half (scale 0.5) of a sprite 1 high needs 2 / (1 ×
        // 0.5) = 4 times the view's density.
        if (natural.y > 0)
            density *= std::max(1e-3f, wmax / (natural.y * std::max(1e-3f, std::fabs(textureScale.y))));
    }
    const SpriteFrame& f = atlas.Acquire(id, density);
    if (f.page < 0) return false;

    const size_t want = size_t(n - 1) * 6;
    // The indices depend only on the segment number, so a table left by a longer strip still
    // serves: a shorter one uses its first `want` entries.
    if (indices.size() < want) {
        indices.resize(want);
        for (size_t s = 0; s < size_t(n - 1); ++s) {
            const int a = int(s * 2);
            int* i = &indices[s * 6];
            // Vertices 2s (right) and 2s + 1 (left) at point s.
            i[0] = a;
            i[1] = a + 2;
            i[2] = a + 3;
            i[3] = a + 3;
            i[4] = a + 1;
            i[5] = a;
        }
    }
    SDL_Vertex* v = out.AddTriangles(f.page, n * 2, indices.data(), int(want));
    if (!v) return false;

    const float half = 0.5f / float(atlas.pageSize());
    auto texAt = [&](float u, float vv) {
        const float su = Clamp01(u * textureScale.x + textureOffset.x);
        const float sv = Clamp01(vv * textureScale.y + textureOffset.y);
        // v runs upward in the sprite but downward in the page, so 0 maps to v1. The half texel
        // keeps samples off the neighbours in the page.
        return SDL_FPoint{f.u0 + half + su * (f.u1 - f.u0 - 2 * half),
                          f.v1 - half - sv * (f.v1 - f.v0 - 2 * half)};
    };
    auto dirOf = [&](int a, int b, Vec2 fallback) {
        Vec2 d = pts[size_t(b)].pos - pts[size_t(a)].pos;
        const float len = d.Length();
        return len > 1e-6f ? d / len : fallback;
    };
    Vec2 prevDir{1, 0};
    // The first usable direction, so leading duplicate points still get a normal.
    for (int i = 0; i + 1 < n; ++i) {
        Vec2 d = pts[size_t(i + 1)].pos - pts[size_t(i)].pos;
        if (d.Length() > 1e-6f) {
            prevDir = d / d.Length();
            break;
        }
    }
    for (int i = 0; i < n; ++i) {
        // A repeated point has no direction of its own and inherits the last good one, so its
        // normal stays finite.
        const Vec2 dIn = i > 0 ? dirOf(i - 1, i, prevDir) : prevDir;
        const Vec2 dOut = i + 1 < n ? dirOf(i, i + 1, dIn) : dIn;
        prevDir = dOut;
        Vec2 t = dIn + dOut;
        float tl = t.Length();
        // The line folds straight back and the two directions cancel; the outgoing one alone gives
        // the normal, with no widening.
        if (tl < 1e-6f) {
            t = dOut;
            tl = 1;
        }
        t = t / tl;
        const Vec2 normal{-t.y, t.x};  // left of the direction
        // Mitre: keep the band's width across both segments, at most twice over.
        const float cosHalf = std::fabs(normal.x * -dOut.y + normal.y * dOut.x);
        // At a 90 degree turn cosHalf is 0.707 and the joint widens 1.41 times; the cap of 2 is
        // reached at a 120 degree turn.
        const float scale = std::min(2.0f, cosHalf > 1e-3f ? 1.0f / cosHalf : 2.0f);
        const StripPoint& p = pts[size_t(i)];
        const Vec2 off = normal * (p.width * 0.5f * scale);
        const SDL_Color c = ToSDLColor(p.color * tint);
        const Vec2 right = view.ToPixels(p.pos - off), left = view.ToPixels(p.pos + off);
        v[i * 2] = SDL_Vertex{SDL_FPoint{right.x, right.y}, c, texAt(p.u, 0)};
        v[i * 2 + 1] = SDL_Vertex{SDL_FPoint{left.x, left.y}, c, texAt(p.u, 1)};
    }
    return true;
}

void LineRenderer::SetPositionCount(int n) {
    positions_.resize(size_t(std::max(0, n)));
}

void LineRenderer::SetPosition(int index, Vec3 p) {
    if (index >= 0 && index < int(positions_.size())) positions_[size_t(index)] = p;
}

Vec3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < int(positions_.size()) ? positions_[size_t(index)] : Vec3{};
}

void LineRenderer::SetPositions(const std::vector<Vec3>& points) {
    positions_.assign(points.begin(), points.end());
}

void LineRenderer::SetWidth(float start, float end) {
    // Reset so that the curve's values are the widths themselves in world units.
    widthMultiplier = 1.0f;
    widthCurve = AnimationCurve::Linear(0, start, 1, end);
}

void LineRenderer::SetTexture(const std::string& sprite) {
    textureName_ = sprite;
    texture_ = sprite.empty() ? kNoSprite : SpriteAtlas::Get().Find(sprite);
}

float LineRenderer::SortDepth() const {
    if (positions_.empty()) return Renderer::SortDepth();
    float z = 0;
    for (const Vec3& p : positions_) z += p.z;
    z /= float(positions_.size());
    return useWorldSpace ? z : Renderer::SortDepth() + z;
}

bool LineRenderer::Emit(DrawList& out, const RenderView& view) {
    const int n = int(positions_.size());
    if (n < 2) return false;
    const Affine2 m = useWorldSpace ? Affine2{} : transform()->WorldMatrix();
    strip_.resize(size_t(n));
    float total = 0;
    for (int i = 0; i < n; ++i) {
        strip_[size_t(i)].pos = m.Apply(positions_[size_t(i)].xy());
        if (i > 0) total += (strip_[size_t(i)].pos - strip_[size_t(i - 1)].pos).Length();
        strip_[size_t(i)].u = total;
    }
    for (int i = 0; i < n; ++i) {
        StripPoint& p = strip_[size_t(i)];
        // Points at distances 0, 1 and 4 get shares 0, 0.25 and 1. When all points coincide the
        // total is 0 and the shares go by index instead, which avoids dividing by zero.
        const float share = total > 0 ? p.u / total : (n > 1 ? float(i) / float(n - 1) : 0.0f);
        p.u = share;
        p.width = widthMultiplier * (widthCurve.empty() ? 1.0f : widthCurve.Evaluate(share));
        p.color = colorGradient.Evaluate(share);
    }
    return EmitStrip(out, view, strip_, texture_, textureScale, textureOffset, color(), indices_);
}

}  // namespace engine
