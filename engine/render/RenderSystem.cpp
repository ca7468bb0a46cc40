#include "engine/render/RenderSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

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

void RenderSystem::DrawPass(SDL_Renderer* r, CameraPass& pass, const SDL_Rect* area) {
    SDL_Rect clip = pass.viewport;
    if (area && !SDL_IntersectRect(pass.full ? area : &pass.viewport, area, &clip)) return;
    SDL_RenderSetClipRect(r, pass.full && !area ? nullptr : &clip);
    if (pass.fill) {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, pass.fillColor.r, pass.fillColor.g, pass.fillColor.b, pass.fillColor.a);
        SDL_RenderFillRect(r, &pass.viewport);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        if (pass.full) ++stats_.clears;
    }
    if (resolved_)
        pass.list.Draw(r, SpriteAtlas::Get(), stats_, direct_, area ? &clip : nullptr);
    else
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

namespace {
constexpr size_t kMaxParts = 12;        // parts of the target drawn again in one frame
constexpr int64_t kWholeShare = 60;     // percent: changes covering more redraw the target whole
constexpr size_t kRealign = 8;          // pieces looked past, each way, to pair the frames again

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}
int64_t Area(const SDL_Rect& r) { return int64_t(r.w) * int64_t(r.h); }
// Whether two parts touch or overlap (then drawing them as one costs nothing extra).
bool Touch(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}
}  // namespace

uint64_t RenderSystem::FrameKey(const SDL_Color& clear) const {
    uint64_t h = 14695981039346656037ull;
    const int64_t atlas = SpriteAtlas::Get().contentStamp();
    h = Hash(h, &atlas, sizeof atlas);
    h = Hash(h, &clear, sizeof clear);
    const int size[4] = {width_, height_, legacy_ ? 1 : 0, direct_ ? 1 : 0};
    return Hash(h, size, sizeof size);
}

void RenderSystem::ListDrawn(std::vector<Drawn>& out) const {
    // What the draw path will draw, rectangles already on whole pixels: a sprite that moved by
    // less than a pixel comes out the same, so that part of the frame need not be drawn again.
    out.clear();
    const float texSize = float(SpriteAtlas::Get().pageSize());
    for (size_t i = 0; i < passCount_; ++i) {
        const CameraPass& p = passes_[i];
        uint64_t head = 14695981039346656037ull;
        head = Hash(head, &p.viewport, sizeof p.viewport);
        const int flags[2] = {p.fill ? 1 : 0, p.full ? 1 : 0};
        head = Hash(head, flags, sizeof flags);
        head = Hash(head, &p.fillColor, sizeof p.fillColor);
        out.push_back({head, p.viewport});
        const DrawList& list = p.list;
        int lastRun = -1;
        uint64_t runHash = 0;
        for (const DrawList::Piece& pc : list.pieces()) {
            const auto& run = list.runs()[size_t(pc.run)];
            if (pc.run != lastRun) {
                lastRun = pc.run;
                // Seeded with the pass, so a piece pairs only with itself under the same camera.
                const int kind[2] = {run.page, run.mode};
                runHash = Hash(head, kind, sizeof kind);
            }
            if (pc.rect) {
                const RectQuad& q = pc.q;
                const bool acrossX = std::fabs((q.x1 - q.x0) - (q.u1 - q.u0) * texSize) > 0.01f;
                const bool acrossY = std::fabs((q.y1 - q.y0) - (q.v1 - q.v0) * texSize) > 0.01f;
                // Written straight into the target, a stretched copy samples by each pixel's
                // centre wherever it is cut; only SDL's copy needs taking whole.
                const bool bySdl = !direct_ || !SpriteAtlas::Get().PagePixels(run.page) ||
                                   !CanBlit(q, run.mode == DrawList::kOpaque);
                const bool stretched = run.page >= 0 && (acrossX || acrossY) && bySdl &&
                                       !FlatTexels(run.page, q, texSize, acrossX, acrossY);
                out.push_back({Hash(runHash, &q, sizeof q), pc.box, stretched});
                continue;
            }
            const SDL_Vertex* v = list.vertices().data() + run.firstVertex;
            const int* idx = list.indices().data() + run.firstIndex + pc.index;
            uint64_t h = runHash;
            for (int k = 0; k < 3; ++k) h = Hash(h, &v[idx[k]], sizeof(SDL_Vertex));
            out.push_back({h, pc.box});
        }
    }
}

bool RenderSystem::FlatTexels(int page, const RectQuad& q, float texSize, bool acrossX, bool acrossY) const {
    const int64_t stamp = SpriteAtlas::Get().contentStamp();
    if (stamp != flatStamp_) {
        flatChecks_.clear();
        flatStamp_ = stamp;
    }
    const int x0 = int(std::floor(std::min(q.u0, q.u1) * texSize)), y0 = int(std::floor(std::min(q.v0, q.v1) * texSize));
    const SDL_Rect texels{x0, y0, int(std::ceil(std::max(q.u0, q.u1) * texSize)) - x0,
                          int(std::ceil(std::max(q.v0, q.v1) * texSize)) - y0};
    for (const FlatCheck& c : flatChecks_)
        if (c.page == page && c.acrossX == acrossX && c.acrossY == acrossY && SDL_RectEquals(&c.texels, &texels))
            return c.flat;
    if (flatChecks_.size() >= 256) flatChecks_.clear();
    const bool flat = SpriteAtlas::Get().IsFlat(page, texels, acrossX, acrossY);
    flatChecks_.push_back({page, texels, acrossX, acrossY, flat});
    return flat;
}

void RenderSystem::AddChange(SDL_Rect b) {
    if (b.w <= 0 || b.h <= 0) return;
    // Parts that touch become one; past kMaxParts, the two whose union grows least join.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < changed_.size(); ++i)
            if (Touch(changed_[i], b)) {
                b = Union(changed_[i], b);
                changed_.erase(changed_.begin() + std::ptrdiff_t(i));
                merged = true;
                break;
            }
    }
    changed_.push_back(b);
    while (changed_.size() > kMaxParts) {
        size_t bi = 0, bj = 1;
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < changed_.size(); ++i)
            for (size_t j = i + 1; j < changed_.size(); ++j) {
                const int64_t grow = Area(Union(changed_[i], changed_[j])) - Area(changed_[i]) - Area(changed_[j]);
                if (grow < best) best = grow, bi = i, bj = j;
            }
        const SDL_Rect u = Union(changed_[bi], changed_[bj]);
        changed_.erase(changed_.begin() + std::ptrdiff_t(bj));
        changed_.erase(changed_.begin() + std::ptrdiff_t(bi));
        AddChange(u);
    }
}

void RenderSystem::FindChanges(const std::vector<Drawn>& was, const std::vector<Drawn>& now) {
    // A pixel that no differing piece reaches, before or now, is covered by the same pieces in
    // the same order, so it comes out as it was.
    changed_.clear();
    const size_t n = std::min(was.size(), now.size());
    size_t head = 0;
    while (head < n && was[head] == now[head]) ++head;
    size_t tail = 0;
    while (tail < n - head && was[was.size() - 1 - tail] == now[now.size() - 1 - tail]) ++tail;
    // Between them, the pieces are lined up again after each difference (a particle born or
    // gone shifts the rest): those paired keep their order on both sides, and every piece left
    // unpaired, before or now, marks its part.
    const size_t wasEnd = was.size() - tail, nowEnd = now.size() - tail;
    size_t i = head, j = head;
    while (i < wasEnd && j < nowEnd) {
        if (was[i] == now[j]) {
            ++i, ++j;
            continue;
        }
        // The nearest pair again: skip a pieces before and b now, fewest first.
        size_t skipWas = 1, skipNow = 1;
        for (size_t d = 1; d <= 2 * kRealign; ++d) {
            bool found = false;
            for (size_t a = d > kRealign ? d - kRealign : 0; a <= std::min(d, kRealign); ++a) {
                const size_t b = d - a;
                if (i + a < wasEnd && j + b < nowEnd && was[i + a] == now[j + b]) {
                    skipWas = a, skipNow = b, found = true;
                    break;
                }
            }
            if (found) break;
        }
        for (size_t k = 0; k < skipWas; ++k) AddChange(was[i + k].box);
        for (size_t k = 0; k < skipNow; ++k) AddChange(now[j + k].box);
        i += skipWas;
        j += skipNow;
    }
    for (; i < wasEnd; ++i) AddChange(was[i].box);
    for (; j < nowEnd; ++j) AddChange(now[j].box);
    // A stretched copy that SDL draws and a part reaches is drawn whole, so the part grows to hold it.
    for (bool grown = true; grown && !changed_.empty();) {
        grown = false;
        for (const Drawn& d : now) {
            if (!d.whole) continue;
            for (const SDL_Rect& part : changed_) {
                SDL_Rect in;
                if (SDL_IntersectRect(&part, &d.box, &in) && (in.w != d.box.w || in.h != d.box.h)) {
                    AddChange(d.box);
                    grown = true;
                    break;
                }
            }
        }
    }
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
    direct_ = legacy_ ? nullptr : DirectSurface(r, target_);
    // Each camera's pieces are found once, for the comparison and for every part drawn.
    int outW = 0, outH = 0;
    if (SDL_GetRendererOutputSize(r, &outW, &outH) != 0) outW = outH = 0;
    resolved_ = !legacy_ && outW > 0 && outH > 0;
    const float texSize = float(SpriteAtlas::Get().pageSize());
    for (size_t i = 0; i < passCount_; ++i)
        passes_[i].list.Resolve(resolved_ ? outW : width_, resolved_ ? outH : height_, texSize, !resolved_);
    bool whole = true;
    if (skipUnchanged_) {
        const uint64_t key = FrameKey(c);
        ListDrawn(drawn_);
        const bool same = haveLast_ && key == lastKey_;
        if (same && drawn_ == lastDrawn_) {
            stats_ = lastStats_;
            stats_.skipped = true;
            for (size_t i = 0; i < passCount_; ++i) passes_[i].list.Clear();
            return false;
        }
        if (same && redrawParts_ && resolved_) {
            FindChanges(lastDrawn_, drawn_);
            int64_t area = 0;
            for (const SDL_Rect& b : changed_) area += Area(b);
            whole = changed_.empty() || area * 100 > int64_t(width) * height * kWholeShare;
        }
        lastDrawn_.swap(drawn_);
        lastKey_ = key;
        haveLast_ = true;
    }
    if (whole) {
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
        stats_.redrawnPixels = width * height;
    } else {
        // Only the parts that changed: each cleared, then every camera drawn into it.
        for (size_t k = 0; k < changed_.size(); ++k) {
            const SDL_Rect& part = changed_[k];
            SDL_RenderSetClipRect(r, &part);
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
            SDL_RenderFillRect(r, &part);
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
            for (size_t i = 0; i < passCount_; ++i) DrawPass(r, passes_[i], &part);
            stats_.redrawnPixels += part.w * part.h;
        }
        stats_.clears = 1;
        stats_.cameras = int(passCount_);
        stats_.redrawn = int(changed_.size());
    }
    for (size_t i = 0; i < passCount_; ++i) passes_[i].list.Clear();
    SDL_RenderSetClipRect(r, nullptr);
    lastStats_ = stats_;
    return true;
}

}  // namespace engine
