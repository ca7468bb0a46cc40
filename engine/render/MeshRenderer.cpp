/*
 * Cuts a mesh once into triangles whose texture coordinates fit in 0..1, then draws that prepared
 * copy. Prepare runs whenever the mesh or the repeat setting changes and fills the position,
 * texture, colour and index arrays along with the bounds and mean z. Emit only transforms and
 * tints them, and maps the coordinates into the atlas frame it has just acquired, so changing the
 * texture, colour or transform needs no new Prepare.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/DrawList.h"

namespace engine {

namespace {

struct PolyVertex {
    Vec2 p, t;
    Color c;
};

PolyVertex LerpVertex(const PolyVertex& a, const PolyVertex& b, float s) {
    return {a.p + (b.p - a.p) * s, a.t + (b.t - a.t) * s, Color::Lerp(a.c, b.c, s)};
}

// Keeps the part of a convex polygon where sign * (coord(axis) - value) >= 0.
void ClipPolygon(const std::vector<PolyVertex>& in, std::vector<PolyVertex>& out, int axis, float value, float sign) {
    // Walks the edges, keeping inside corners and adding a vertex where an edge crosses the line.
    // `in` and `out` must be different vectors, since `out` is emptied first.
    out.clear();
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        const PolyVertex& a = in[i];
        const PolyVertex& b = in[(i + 1) % n];
        float da = sign * ((axis == 0 ? a.t.x : a.t.y) - value);
        float db = sign * ((axis == 0 ? b.t.x : b.t.y) - value);
        if (da >= 0) out.push_back(a);
        // The signs differ here, so da - db is not zero: da = 0.5 and db = -1.5 cut a quarter of
        // the way along.
        if ((da >= 0) != (db >= 0)) out.push_back(LerpVertex(a, b, da / (da - db)));
    }
}

constexpr int kMaxRepeatCells = 64;  // per axis and triangle; beyond that the UVs are clamped

}  // namespace

void MeshRenderer::SetMesh(Mesh mesh) {
    mesh_ = std::move(mesh);
    Prepare();
}

void MeshRenderer::SetTexture(const std::string& spriteName) {
    textureName_ = spriteName;
    texture_ = spriteName.empty() ? kNoSprite : SpriteAtlas::Get().Find(spriteName);
}

void MeshRenderer::SetTextureRepeat(bool repeat) {
    if (repeat == repeat_) return;
    repeat_ = repeat;
    Prepare();
}

float MeshRenderer::SortDepth() const { return Renderer::SortDepth() + meanZ_; }

void MeshRenderer::Prepare() {
    // Emptied before the checks, so a refused mesh leaves nothing of the last one to draw.
    pos_.clear();
    tex_.clear();
    col_.clear();
    idx_.clear();
    meanZ_ = 0;
    bmin_ = bmax_ = {};
    const size_t nv = mesh_.vertices.size();
    valid_ = (mesh_.colors.empty() || mesh_.colors.size() == nv) && (mesh_.uv.empty() || mesh_.uv.size() == nv);
    for (int i : mesh_.triangles)
        if (i < 0 || size_t(i) >= nv) valid_ = false;
    if (!valid_) {
        Log::Warning("mesh refused: an index or the colour/uv count does not match the vertices");
        return;
    }
    if (nv == 0) return;
    bmin_ = bmax_ = mesh_.vertices[0].xy();
    for (const Vec3& v : mesh_.vertices) {
        meanZ_ += v.z;
        bmin_ = {std::min(bmin_.x, v.x), std::min(bmin_.y, v.y)};
        bmax_ = {std::max(bmax_.x, v.x), std::max(bmax_.y, v.y)};
    }
    meanZ_ /= float(nv);

    auto vertexAt = [&](int i) {
        return PolyVertex{mesh_.vertices[size_t(i)].xy(), mesh_.uv.empty() ? Vec2{} : mesh_.uv[size_t(i)],
                          mesh_.colors.empty() ? Color::White() : mesh_.colors[size_t(i)]};
    };
    // The clamp is what shows the edge texels when repeat is off; for pieces cut with repeat on it
    // only trims rounding left after the shift.
    auto emit = [&](const PolyVertex& v, Vec2 shift) {
        pos_.push_back(v.p);
        Vec2 t = v.t - shift;
        tex_.push_back({Clamp01(t.x), Clamp01(t.y)});
        col_.push_back(v.c);
    };
    const size_t triCount = mesh_.triangles.size() / 3;
    // Cut every triangle along the lines where the texture lookup changes: whole-number u and
    // v lines with repeat (each piece then lies in one copy), the 0 and 1 lines without (the
    // pieces outside show the edge texels).
    std::vector<PolyVertex> tri(3), a, b, column;
    std::vector<float> cutsU, cutsV;
    auto cuts = [&](float lo, float hi, std::vector<float>& out) {
        out.clear();
        if (repeat_) {
            // A range of -0.5..2.2 gives lines -1, 0, 1, 2, 3. A flat range such as 2..2 still
            // gets one cell, 2..3, or the triangle would vanish.
            int k0 = int(std::floor(lo)), k1 = std::max(k0 + 1, int(std::ceil(hi)));
            for (int k = k0; k <= k1; ++k) out.push_back(float(k));
        } else {
            // The outer lines lie one unit beyond everything, so they cut nothing off: -0.5..0.5
            // gives -1.5, 0 and 2, two strips.
            out.push_back(std::min(lo, 0.0f) - 1.0f);
            if (lo < 0 && hi > 0) out.push_back(0);
            if (lo < 1 && hi > 1) out.push_back(1);
            out.push_back(std::max(hi, 1.0f) + 1.0f);
        }
    };
    for (size_t t = 0; t < triCount; ++t) {
        for (int k = 0; k < 3; ++k) tri[size_t(k)] = vertexAt(mesh_.triangles[t * 3 + size_t(k)]);
        float umin = std::min({tri[0].t.x, tri[1].t.x, tri[2].t.x}), umax = std::max({tri[0].t.x, tri[1].t.x, tri[2].t.x});
        float vmin = std::min({tri[0].t.y, tri[1].t.y, tri[2].t.y}), vmax = std::max({tri[0].t.y, tri[1].t.y, tri[2].t.y});
        const bool inside = umin >= 0 && umax <= 1 && vmin >= 0 && vmax <= 1;
        // The range must be finite and bounded before `cuts` turns it into integers and a list of
        // lines; a triangle that fails this goes through whole, its coordinates clamped by emit.
        const bool tooMany = !std::isfinite(umin + umax + vmin + vmax) || umax - umin > kMaxRepeatCells ||
                             vmax - vmin > kMaxRepeatCells;
        if (inside || tooMany) {
            int base = int(pos_.size());
            for (auto& v : tri) emit(v, {});
            idx_.insert(idx_.end(), {base, base + 1, base + 2});
            continue;
        }
        cuts(umin, umax, cutsU);
        cuts(vmin, vmax, cutsV);
        for (size_t i = 0; i + 1 < cutsU.size(); ++i) {
            ClipPolygon(tri, a, 0, cutsU[i], 1);
            // `column` holds this u strip for every v cell below, while `a` is free to be reused
            // as scratch.
            ClipPolygon(a, column, 0, cutsU[i + 1], -1);
            if (column.size() < 3) continue;
            for (size_t j = 0; j + 1 < cutsV.size(); ++j) {
                ClipPolygon(column, a, 1, cutsV[j], 1);
                ClipPolygon(a, b, 1, cutsV[j + 1], -1);
                if (b.size() < 3) continue;
                // Moves the cell's lower-left corner to (0, 0). The line u = 3 is then 1 in cell 2
                // and 0 in cell 3, so neighbouring cells cannot share vertices.
                Vec2 shift = repeat_ ? Vec2{cutsU[i], cutsV[j]} : Vec2{};
                int base = int(pos_.size());
                for (auto& v : b) emit(v, shift);
                // The piece is convex, so a fan from its first vertex fills it: five corners give
                // three triangles.
                for (int k = 1; k + 1 < int(b.size()); ++k) idx_.insert(idx_.end(), {base, base + k, base + k + 1});
            }
        }
    }
}

bool MeshRenderer::Emit(DrawList& out, const RenderView& view) {
    if (!valid_ || idx_.empty() || color().a <= 0.0f) return false;
    const Affine2 m = transform()->WorldMatrix();
    // Cull by the transformed bounds.
    const Vec2 corners[4] = {bmin_, {bmax_.x, bmin_.y}, bmax_, {bmin_.x, bmax_.y}};
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const Vec2& c : corners) {
        Vec2 p = view.ToPixels(m.Apply(c));
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    if (!view.Overlaps(x0, y0, x1, y1)) return false;

    SpriteAtlas& atlas = SpriteAtlas::Get();
    const SpriteFrame& f = atlas.Acquire(texture_ == kNoSprite ? atlas.white() : texture_, DensityFor(m, view));
    if (f.page < 0) return false;
    const Color tint = color();
    SDL_Vertex* v = out.AddTriangles(f.page, int(pos_.size()), idx_.data(), int(idx_.size()));
    if (!v) return false;
    // Half a texel in from the sprite's edges, so coordinates 0 and 1 (and every clamped or
    // repeated edge) sample the sprite's own border texels, never the padding beside them.
    const float half = 0.5f / float(atlas.pageSize());
    // v = 0 is the sprite's lower edge, which is v1 in the page, so v is subtracted from there.
    const float u0 = f.u0 + half, v1 = f.v1 - half;
    const float du = (f.u1 - f.u0) - 2 * half, dv = (f.v1 - f.v0) - 2 * half;
    for (size_t i = 0; i < pos_.size(); ++i) {
        Vec2 p = view.ToPixels(m.Apply(pos_[i]));
        v[i].position = SDL_FPoint{p.x, p.y};
        v[i].color = ToSDLColor(col_[i] * tint);
        v[i].tex_coord = SDL_FPoint{u0 + tex_[i].x * du, v1 - tex_[i].y * dv};
    }
    return true;
}

}  // namespace engine
