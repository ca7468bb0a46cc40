#include "engine/render/SpriteRenderer.h"

#include <algorithm>

#include "engine/render/DrawList.h"

namespace engine {

namespace {
// Area from which an opaque sprite is worth a draw call of its own (a quarter of a 512 px
// square: backgrounds and large panels).
constexpr float kOpaqueRunPixels = 256.0f * 256.0f;
}  // namespace

void SpriteRenderer::SetSprite(const std::string& name) {
    if (name == name_ && (id_ != kNoSprite || name.empty())) return;
    name_ = name;
    id_ = SpriteAtlas::Get().Find(name);
}

Vec2 SpriteRenderer::size() const { return SpriteAtlas::Get().SizeOf(id_); }

bool SpriteRenderer::Emit(DrawList& out, const RenderView& view) {
    if (id_ == kNoSprite || color().a <= 0.0f) return false;
    const Affine2 m = transform()->WorldMatrix();
    SpriteAtlas& atlas = SpriteAtlas::Get();
    const Vec2 half = atlas.SizeOf(id_) * 0.5f;
    const Vec2 local[4] = {{-half.x, half.y}, {half.x, half.y}, {half.x, -half.y}, {-half.x, -half.y}};
    Vec2 px[4];
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int i = 0; i < 4; ++i) {
        px[i] = view.ToPixels(m.Apply(local[i]));
        x0 = std::min(x0, px[i].x);
        x1 = std::max(x1, px[i].x);
        y0 = std::min(y0, px[i].y);
        y1 = std::max(y1, px[i].y);
    }
    if (!view.Overlaps(x0, y0, x1, y1)) return false;

    const SpriteFrame& f = atlas.Acquire(id_, DensityFor(m, view));
    if (f.page < 0) return false;
    float u0 = f.u0, u1 = f.u1, v0 = f.v0, v1 = f.v1;
    if (flipX_) std::swap(u0, u1);
    if (flipY_) std::swap(v0, v1);
    const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    const SDL_Color c = ToSDLColor(color());
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = SDL_Vertex{SDL_FPoint{px[i].x, px[i].y}, c, uv[i]};
    // A large opaque sprite at full alpha (a background) hides what is under it: it is written
    // without blending, in a run of its own. Small ones stay in the shared run.
    const bool opaque = f.opaque && c.a == 255 && (x1 - x0) * (y1 - y0) >= kOpaqueRunPixels;
    out.AddQuad(f.page, v, opaque ? DrawList::kOpaque : DrawList::kBlend);
    return true;
}

}  // namespace engine
