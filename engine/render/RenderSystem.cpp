#include "engine/render/RenderSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SoftBlit.h"
#include "engine/render/SpriteAtlas.h"

namespace engine {

RenderSystem& RenderSystem::Get() {
    static RenderSystem r;
    return r;
}

void RenderSystem::Init(SDL_Renderer* r, SDL_Surface* target) {
    renderer_ = r;
    target_ = target;
    SpriteAtlas::Get().SetRenderer(r);
}

void RenderSystem::Shutdown() {
    SpriteAtlas::Get().ReleaseTextures();
    SpriteAtlas::Get().SetRenderer(nullptr);
    renderer_ = nullptr;
    target_ = nullptr;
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

void RenderSystem::DrawPass(SDL_Renderer* r, CameraPass& pass) {
    SDL_RenderSetClipRect(r, pass.full ? nullptr : &pass.viewport);
    if (pass.fill) {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, pass.fillColor.r, pass.fillColor.g, pass.fillColor.b, pass.fillColor.a);
        SDL_RenderFillRect(r, &pass.viewport);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        if (pass.full) ++stats_.clears;
    }
    pass.list.Flush(r, SpriteAtlas::Get(), stats_, legacy_, direct_);
    ++stats_.cameras;
}

bool RenderSystem::PrepareCamera(Camera& cam, bool clearedByTarget, CameraPass& pass) {
    const Rect pr = cam.pixelRect();
    SDL_Rect vp{int(std::lround(pr.x)), int(std::lround(pr.y)), int(std::lround(pr.w)), int(std::lround(pr.h))};
    if (vp.w <= 0 || vp.h <= 0) return false;
    pass.viewport = vp;
    pass.full = vp.x <= 0 && vp.y <= 0 && vp.x + vp.w >= width_ && vp.y + vp.h >= height_;
    pass.fill = cam.clearFlags == CameraClearFlags::SolidColor && !clearedByTarget;
    pass.fillColor = ToSDLColor(cam.backgroundColor);
    DrawList& list_ = pass.list;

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
        if (!m->PixelRectIn(view, rect)) continue;
        if (!legacy_) {
            // Mask edges on whole pixels, so that the pieces a mask leaves of a sprite are
            // whole-pixel rectangles too.
            rect = {std::round(rect.x0), std::round(rect.y0), std::round(rect.x1), std::round(rect.y1)};
            if (!(rect.x1 > rect.x0 && rect.y1 > rect.y0)) continue;
        }
        masks_.push_back(rect);
    }
    list_.Clear();
    const float texSize = float(SpriteAtlas::Get().pageSize());
    for (Renderer* rd : visible_) {
        if (rd->maskable() && !masks_.empty()) {
            maskScratch_.Clear();
            if (!rd->Emit(maskScratch_, view)) continue;
            if (legacy_) {
                SubtractRects(maskScratch_, masks_, list_);
            } else {
                // Only the masks this renderer's triangles reach cut it.
                float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
                for (const SDL_Vertex& v : maskScratch_.vertices()) {
                    x0 = std::min(x0, v.position.x);
                    y0 = std::min(y0, v.position.y);
                    x1 = std::max(x1, v.position.x);
                    y1 = std::max(y1, v.position.y);
                }
                touching_.clear();
                for (const PixelRect& m : masks_)
                    if (x1 > m.x0 && x0 < m.x1 && y1 > m.y0 && y0 < m.y1) touching_.push_back(m);
                if (touching_.empty())
                    list_.Append(maskScratch_);
                else
                    SubtractRects(maskScratch_, touching_, list_, true, texSize);
            }
        } else if (!rd->Emit(list_, view)) {
            continue;
        }
        if (rd->IsSprite())
            ++stats_.spritesDrawn;
        else
            ++stats_.meshesDrawn;
    }
    return true;
}

namespace {
// FNV-1a over raw bytes.
uint64_t Hash(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}
}  // namespace

uint64_t RenderSystem::FrameSignature(const SDL_Color& clear) const {
    uint64_t h = 14695981039346656037ull;
    const int64_t atlas = SpriteAtlas::Get().contentStamp();
    h = Hash(h, &atlas, sizeof atlas);
    h = Hash(h, &clear, sizeof clear);
    const int size[2] = {width_, height_};
    h = Hash(h, size, sizeof size);
    for (size_t i = 0; i < passCount_; ++i) {
        const CameraPass& p = passes_[i];
        h = Hash(h, &p.viewport, sizeof p.viewport);
        const int flags[2] = {p.fill ? 1 : 0, p.full ? 1 : 0};
        h = Hash(h, flags, sizeof flags);
        h = Hash(h, &p.fillColor, sizeof p.fillColor);
        for (const auto& run : p.list.runs()) h = Hash(h, &run, sizeof run);
        h = Hash(h, p.list.vertices().data(), p.list.vertices().size() * sizeof(SDL_Vertex));
        h = Hash(h, p.list.indices().data(), p.list.indices().size() * sizeof(int));
    }
    return h;
}

bool RenderSystem::Render(SDL_Renderer* r, int width, int height) {
    if (!r) return false;
    if (r != renderer_) Init(r);
    width_ = width;
    height_ = height;
    stats_ = RenderStats{};
    SpriteAtlas::Get().BeginFrame(width, height);

    SDL_RenderSetClipRect(r, nullptr);
    Camera::CollectActive(cameras_);
    // One fill of the target: the first camera's own clear stands for it when that camera
    // clears all of it with an opaque colour.
    Color clear = clearColor_;
    bool firstClears = false;
    if (!legacy_ && !cameras_.empty()) {
        const Camera& first = *cameras_.front();
        const Rect pr = first.pixelRect();
        const int x = int(std::lround(pr.x)), y = int(std::lround(pr.y));
        const int w = int(std::lround(pr.w)), h = int(std::lround(pr.h));
        if (first.clearFlags == CameraClearFlags::SolidColor && first.backgroundColor.a >= 1.0f && x <= 0 && y <= 0 &&
            x + w >= width && y + h >= height) {
            clear = first.backgroundColor;
            firstClears = true;
        }
    }
    SDL_Color c = ToSDLColor(clear);

    // Every camera's triangles first, then the drawing: a frame that would come out exactly as
    // the last one drawn can be left as it is.
    if (passes_.size() < cameras_.size()) passes_.resize(cameras_.size());
    passCount_ = 0;
    for (size_t i = 0; i < cameras_.size(); ++i) {
        passes_[passCount_].list.Clear();
        if (PrepareCamera(*cameras_[i], i == 0 && firstClears, passes_[passCount_])) ++passCount_;
    }
    if (skipUnchanged_) {
        const uint64_t sig = FrameSignature(c);
        if (haveLast_ && sig == lastSignature_) {
            stats_ = lastStats_;
            stats_.skipped = true;
            for (size_t i = 0; i < passCount_; ++i) passes_[i].list.Clear();
            return false;
        }
        lastSignature_ = sig;
        haveLast_ = true;
    }
    direct_ = legacy_ ? nullptr : DirectSurface(r, target_);
    // An opaque background copied over the whole target first is the frame's fill.
    const bool covered = direct_ && passCount_ > 0 && passes_[0].full && !passes_[0].fill &&
                         passes_[0].list.StartsWithOpaqueCover(width, height, float(SpriteAtlas::Get().pageSize()));
    if (!covered) {
        SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
        SDL_RenderClear(r);
    }
    ++stats_.clears;
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    for (size_t i = 0; i < passCount_; ++i) DrawPass(r, passes_[i]);
    SDL_RenderSetClipRect(r, nullptr);
    lastStats_ = stats_;
    return true;
}

}  // namespace engine
