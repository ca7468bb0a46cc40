#include "engine/render/RenderSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteAtlas.h"

namespace engine {

RenderSystem& RenderSystem::Get() {
    static RenderSystem r;
    return r;
}

void RenderSystem::Init(SDL_Renderer* r) {
    renderer_ = r;
    SpriteAtlas::Get().SetRenderer(r);
}

void RenderSystem::Shutdown() {
    SpriteAtlas::Get().ReleaseTextures();
    SpriteAtlas::Get().SetRenderer(nullptr);
    renderer_ = nullptr;
}

void RenderSystem::CollectVisible(const Camera& cam, std::vector<Renderer*>& out) const {
    items_.clear();
    for (Renderer* r : Renderer::All()) {
        if (!r->visible() || !r->isActiveAndEnabled()) continue;
        GameObject* go = r->gameObject();
        if (!go || go->isDestroyed() || !cam.DrawsLayer(go->layer())) continue;
        float z = r->SortDepth();
        if (!std::isfinite(z)) z = 0;
        items_.push_back(SortItem{r->sortingLayer(), r->sortingOrder(), z, r->serial(), r});
    }
    std::sort(items_.begin(), items_.end(), [](const SortItem& a, const SortItem& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        if (a.z != b.z) return a.z > b.z;  // farther first
        return a.serial < b.serial;
    });
    out.clear();
    for (const SortItem& it : items_) out.push_back(it.r);
}

void RenderSystem::DrawCamera(SDL_Renderer* r, Camera& cam) {
    const Rect pr = cam.pixelRect();
    SDL_Rect vp{int(std::lround(pr.x)), int(std::lround(pr.y)), int(std::lround(pr.w)), int(std::lround(pr.h))};
    if (vp.w <= 0 || vp.h <= 0) return;
    const bool full = vp.x <= 0 && vp.y <= 0 && vp.x + vp.w >= width_ && vp.y + vp.h >= height_;
    SDL_RenderSetClipRect(r, full ? nullptr : &vp);
    if (cam.clearFlags == CameraClearFlags::SolidColor) {
        SDL_Color c = ToSDLColor(cam.backgroundColor);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
        SDL_RenderFillRect(r, &vp);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    }

    RenderView view;
    view.camera = &cam;
    view.ppu = cam.pixelsPerUnit();
    Vec3 cp = cam.transform()->position();
    view.camX = cp.x;
    view.camY = cp.y;
    view.centerX = pr.x + pr.w * 0.5f;
    view.centerY = pr.y + pr.h * 0.5f;
    view.clipX0 = pr.x;
    view.clipY0 = pr.y;
    view.clipX1 = pr.x + pr.w;
    view.clipY1 = pr.y + pr.h;

    CollectVisible(cam, visible_);
    masks_.clear();
    for (RenderMask* m : RenderMask::All()) {
        GameObject* go = m->gameObject();
        if (!m->isActiveAndEnabled() || !go || go->isDestroyed() || !cam.DrawsLayer(go->layer())) continue;
        PixelRect rect;
        if (m->PixelRectIn(view, rect)) masks_.push_back(rect);
    }
    list_.Clear();
    for (Renderer* rd : visible_) {
        if (rd->maskable() && !masks_.empty()) {
            maskScratch_.Clear();
            if (!rd->Emit(maskScratch_, view)) continue;
            SubtractRects(maskScratch_, masks_, list_);
        } else if (!rd->Emit(list_, view)) {
            continue;
        }
        if (rd->IsSprite())
            ++stats_.spritesDrawn;
        else
            ++stats_.meshesDrawn;
    }
    list_.Flush(r, SpriteAtlas::Get(), stats_);
    ++stats_.cameras;
}

void RenderSystem::Render(SDL_Renderer* r, int width, int height) {
    if (!r) return;
    if (r != renderer_) Init(r);
    width_ = width;
    height_ = height;
    stats_ = RenderStats{};
    SpriteAtlas::Get().BeginFrame(width, height);

    SDL_RenderSetClipRect(r, nullptr);
    SDL_Color c = ToSDLColor(clearColor_);
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
    SDL_RenderClear(r);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);

    Camera::CollectActive(cameras_);
    for (Camera* cam : cameras_) DrawCamera(r, *cam);
    SDL_RenderSetClipRect(r, nullptr);
}

}  // namespace engine
