/*
 * Turns runs of indexed triangles into pixels, through SDL_RenderGeometry or by writing straight
 * into the target surface. Flush has Resolve split the runs into pieces (snapped rectangles or
 * single triangles), then Draw walks runs and pieces side by side, so the runs must not change
 * between the two calls. The legacy path makes no pieces and cuts whole runs instead. The out and
 * clip buffers are members so their memory is reused; what they hold lasts until the next run or
 * triangle refills them. Flush empties the list on both paths, while Draw by itself leaves it
 * intact.
 */
#include "engine/render/DrawList.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteAtlas.h"

namespace engine {

namespace {

// Vertices are kept within this many pixels of the target: SDL's software rasteriser reads out
// of bounds on triangles that reach far past the surface.
constexpr float kClipMargin = 2.0f;

SDL_Vertex Lerp(const SDL_Vertex& a, const SDL_Vertex& b, float t) {
    // The difference is taken in float because it can be negative: 200 to 100 at t = 0.25 gives
    // 200 - 25 = 175.
    auto ch = [t](Uint8 x, Uint8 y) { return Uint8(std::lround(float(x) + (float(y) - float(x)) * t)); };
    SDL_Vertex v;
    v.position = {a.position.x + (b.position.x - a.position.x) * t,
                  a.position.y + (b.position.y - a.position.y) * t};
    v.tex_coord = {a.tex_coord.x + (b.tex_coord.x - a.tex_coord.x) * t,
                   a.tex_coord.y + (b.tex_coord.y - a.tex_coord.y) * t};
    v.color = {ch(a.color.r, b.color.r), ch(a.color.g, b.color.g), ch(a.color.b, b.color.b),
               ch(a.color.a, b.color.a)};
    return v;
}

// Cuts a convex polygon by one side of the clip rectangle (Sutherland-Hodgman).
template <class Inside, class Cross>
void ClipSide(std::vector<SDL_Vertex>& poly, std::vector<SDL_Vertex>& scratch, Inside inside, Cross cross) {
    scratch.clear();
    for (size_t i = 0; i < poly.size(); ++i) {
        const SDL_Vertex& a = poly[i];
        const SDL_Vertex& b = poly[(i + 1) % poly.size()];
        const bool ia = inside(a), ib = inside(b);
        if (ia) scratch.push_back(a);
        // The crossing is computed just when one end is inside and the other is not, so the two
        // coordinates differ and the division in `cross` has a non-zero divisor.
        if (ia != ib) scratch.push_back(Lerp(a, b, cross(a, b)));
    }
    // The result ends up in `poly`, ready for the next side; the old polygon's storage becomes the
    // scratch buffer.
    poly.swap(scratch);
}

}  // namespace

// On false the clip buffers are left untouched and may hold an earlier run, so the caller must use
// the run's own data. On true with empty clip indices, nothing of the run is left to draw.
bool DrawList::ClipRun(const Run& run, float x0, float y0, float x1, float y1) {
    const SDL_Vertex* v = vertices_.data() + run.firstVertex;
    bool outside = false;
    for (int i = 0; i < run.vertexCount && !outside; ++i)
        outside =
            v[i].position.x < x0 || v[i].position.x > x1 || v[i].position.y < y0 || v[i].position.y > y1;
    if (!outside) return false;

    clipVertices_.clear();
    clipIndices_.clear();
    const int* idx = indices_.data() + run.firstIndex;
    std::vector<SDL_Vertex>& poly = clipPoly_;
    // Stops before an incomplete triangle at the end of the run.
    for (int t = 0; t + 2 < run.indexCount; t += 3) {
        // Works on copies, because other triangles of the run may share these vertices and need
        // them uncut.
        poly.assign({v[idx[t]], v[idx[t + 1]], v[idx[t + 2]]});
        ClipSide(
            poly, clipScratch_, [x0](const SDL_Vertex& p) { return p.position.x >= x0; },
            [x0](const SDL_Vertex& a, const SDL_Vertex& b) {
                // The fraction of the way from a to b at which the edge meets the side: from x =
                // -6 to 2 with x0 = -2 it is 4 / 8 = 0.5.
                return (x0 - a.position.x) / (b.position.x - a.position.x);
            });
        ClipSide(
            poly, clipScratch_, [x1](const SDL_Vertex& p) { return p.position.x <= x1; },
            [x1](const SDL_Vertex& a, const SDL_Vertex& b) {
                return (x1 - a.position.x) / (b.position.x - a.position.x);
            });
        ClipSide(
            poly, clipScratch_, [y0](const SDL_Vertex& p) { return p.position.y >= y0; },
            [y0](const SDL_Vertex& a, const SDL_Vertex& b) {
                return (y0 - a.position.y) / (b.position.y - a.position.y);
            });
        ClipSide(
            poly, clipScratch_, [y1](const SDL_Vertex& p) { return p.position.y <= y1; },
            [y1](const SDL_Vertex& a, const SDL_Vertex& b) {
                return (y1 - a.position.y) / (b.position.y - a.position.y);
            });
        // A triangle wholly beyond one side leaves no polygon, and fewer than three corners have
        // no area.
        if (poly.size() < 3) continue;
        const int base = int(clipVertices_.size());
        clipVertices_.insert(clipVertices_.end(), poly.begin(), poly.end());
        // The cut polygon is convex, so a fan from its first corner covers it: one corner cut off
        // leaves four vertices and the triangles 0 1 2 and 0 2 3.
        for (int k = 1; k + 1 < int(poly.size()); ++k)
            clipIndices_.insert(clipIndices_.end(), {base, base + k, base + k + 1});
    }
    return true;
}

bool DrawList::StartsWithOpaqueCover(int w, int h, float texSize) const {
    // Just the first quad of the first run is examined; a cover made of several quads, or one
    // further down the list, gives false.
    if (runs_.empty()) return false;
    const Run& run = runs_.front();
    RectQuad q;
    // The index count is tested before MatchRectQuad, so a quad's six indices exist when it reads
    // them.
    if (run.mode != kOpaque || run.page < 0 || run.indexCount < 6 ||
        !MatchRectQuad(vertices_.data() + run.firstVertex, indices_.data() + run.firstIndex, q, texSize))
        return false;
    // Snapping can move the edges, so whether the quad covers the target is judged after it.
    SnapRectQuad(q, texSize, texSize);
    return q.color.a == 255 && q.x0 <= 0 && q.y0 <= 0 && q.x1 >= float(w) && q.y1 >= float(h) && CanBlit(q, true);
}

void DrawList::AddRect(int page, const RectQuad& q, int mode) {
    // AddTriangles takes the indices and hands back room for the four vertices, which still have
    // to be written.
    SDL_Vertex* v = AddTriangles(page, 4, kRectQuadIndices, 6, mode);
    RectQuadCorners(q, v);
}

void DrawList::Append(const DrawList& other) {
    for (const Run& run : other.runs_) {
        // Indices count from the first vertex of their own run, so they can be passed on unchanged
        // whatever the position of that run in the other list.
        SDL_Vertex* v = AddTriangles(run.page, run.vertexCount, other.indices_.data() + run.firstIndex, run.indexCount,
                                     run.mode);
        std::copy_n(other.vertices_.data() + run.firstVertex, run.vertexCount, v);
    }
}

void DrawList::AppendTriangle(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, float x0, float y0,
                              float x1, float y1) {
    auto out = [&](const SDL_Vertex& p) {
        return p.position.x < x0 || p.position.x > x1 || p.position.y < y0 || p.position.y > y1;
    };
    // Triangles of a run are gathered for one SDL call, so the new indices are offset by the
    // vertices already there.
    const int base = int(outVertices_.size());
    // A corner exactly on the box counts as inside, matching the >= and <= tests used for cutting.
    if (!out(a) && !out(b) && !out(c)) {
        outVertices_.insert(outVertices_.end(), {a, b, c});
        outIndices_.insert(outIndices_.end(), {base, base + 1, base + 2});
        return;
    }
    std::vector<SDL_Vertex>& poly = clipPoly_;
    poly.assign({a, b, c});
    ClipSide(
        poly, clipScratch_, [x0](const SDL_Vertex& p) { return p.position.x >= x0; },
        [x0](const SDL_Vertex& p, const SDL_Vertex& q) { return (x0 - p.position.x) / (q.position.x - p.position.x); });
    ClipSide(
        poly, clipScratch_, [x1](const SDL_Vertex& p) { return p.position.x <= x1; },
        [x1](const SDL_Vertex& p, const SDL_Vertex& q) { return (x1 - p.position.x) / (q.position.x - p.position.x); });
    ClipSide(
        poly, clipScratch_, [y0](const SDL_Vertex& p) { return p.position.y >= y0; },
        [y0](const SDL_Vertex& p, const SDL_Vertex& q) { return (y0 - p.position.y) / (q.position.y - p.position.y); });
    ClipSide(
        poly, clipScratch_, [y1](const SDL_Vertex& p) { return p.position.y <= y1; },
        [y1](const SDL_Vertex& p, const SDL_Vertex& q) { return (y1 - p.position.y) / (q.position.y - p.position.y); });
    if (poly.size() < 3) return;
    outVertices_.insert(outVertices_.end(), poly.begin(), poly.end());
    // One fan per cut triangle, with the first corner at `base` shared by its triangles.
    for (int k = 1; k + 1 < int(poly.size()); ++k) outIndices_.insert(outIndices_.end(), {base, base + k, base + k + 1});
}

bool DrawList::Submit(SDL_Renderer* r, SpriteAtlas& atlas, const Run& run) {
    SDL_Texture* tex = run.page >= 0 ? atlas.PageTexture(run.page) : nullptr;
    const bool opaque = run.mode == kOpaque && tex;
    if (opaque) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    const int rc = SDL_RenderGeometry(r, tex, outVertices_.data(), int(outVertices_.size()), outIndices_.data(),
                                      int(outIndices_.size()));
    // Put back before the result is checked, so a failed call cannot leave the page's texture
    // unblended for later runs that share it.
    if (opaque) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    if (rc != 0) {
        // Static, so a failure that repeats each frame is logged once for the whole process.
        static bool warned = false;
        if (!warned) {
            warned = true;
            Log::Warning(std::string("SDL_RenderGeometry failed: ") + SDL_GetError());
        }
        return false;
    }
    return true;
}

void DrawList::Flush(SDL_Renderer* r, SpriteAtlas& atlas, RenderStats& stats, bool legacy, SDL_Surface* direct) {
    int w = 0, h = 0;
    // A failed size query is treated as a zero size, which leads to the legacy path below, where
    // zero means drawing without cutting.
    if (SDL_GetRendererOutputSize(r, &w, &h) != 0) w = h = 0;
    if (legacy || w <= 0 || h <= 0) {
        FlushLegacy(r, atlas, stats, w, h);
        return;
    }
    Resolve(w, h, float(atlas.pageSize()));
    Draw(r, atlas, stats, direct);
    Clear();
}

namespace {
// Every target pixel a piece spanning x0..x1, y0..y1 can reach, with a pixel to spare for the
// rasteriser's rounding.
SDL_Rect Reach(float x0, float y0, float x1, float y1, int w, int h) {
    const SDL_Rect target{0, 0, w, h};
    // Converting an infinity or NaN to int is undefined, so such a piece is taken to reach the
    // whole target.
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return target;
    // For x from 3.2 to 7.5 the box starts at 3 - 1 = 2 and ends before 8 + 1 = 9, so it is 7
    // pixels wide.
    SDL_Rect b{int(std::floor(x0)) - 1, int(std::floor(y0)) - 1, 0, 0};
    b.w = int(std::ceil(x1)) + 1 - b.x;
    b.h = int(std::ceil(y1)) + 1 - b.y;
    SDL_Rect in{0, 0, 0, 0};
    // A piece off the target gets an empty box, which intersects no area when Draw filters by one.
    return SDL_IntersectRect(&b, &target, &in) ? in : SDL_Rect{0, 0, 0, 0};
}
}  // namespace

void DrawList::Resolve(int w, int h, float texSize, bool legacy) {
    pieces_.clear();
    for (size_t k = 0; k < runs_.size(); ++k) {
        const Run& run = runs_[k];
        const SDL_Vertex* v = vertices_.data() + run.firstVertex;
        const int* idx = indices_.data() + run.firstIndex;
        // The step depends on what is found: six indices for a quad, three for a lone triangle.
        // After a triangle, a quad may therefore begin at the very next one.
        for (int t = 0; t + 2 < run.indexCount;) {
            Piece pc;
            pc.run = int(k);
            pc.index = t;
            // A quad needs six indices left in the run. Untextured runs pass a texture size of 0,
            // as they have no texels.
            const QuadFate fate =
                !legacy && t + 5 < run.indexCount
                    ? ResolveRectQuad(v, idx + t, run.page >= 0 ? texSize : 0.0f, w, h, pc.q)
                    : QuadFate::Triangles;
            if (fate != QuadFate::Triangles) {
                // Skipped for hidden quads as well, or their two triangles would be looked at
                // again one by one.
                t += 6;
                if (fate == QuadFate::Hidden) continue;
                pc.rect = true;
                pc.box = Reach(pc.q.x0, pc.q.y0, pc.q.x1, pc.q.y1, w, h);
                pieces_.push_back(pc);
                continue;
            }
            // Start values beyond usual coordinates, so the first vertex replaces all four.
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            for (int i = 0; i < 3; ++i) {
                const SDL_FPoint p = v[idx[t + i]].position;
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x);
                y1 = std::max(y1, p.y);
            }
            pc.rect = false;
            pc.box = Reach(x0, y0, x1, y1, w, h);
            pieces_.push_back(pc);
            t += 3;
        }
    }
}

void DrawList::Draw(SDL_Renderer* r, SpriteAtlas& atlas, RenderStats& stats, SDL_Surface* direct,
                    const SDL_Rect* area) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(r, &w, &h) != 0) w = h = 0;
    const float x0 = -kClipMargin, y0 = -kClipMargin, x1 = float(w) + kClipMargin, y1 = float(h) + kClipMargin;
    const BlitTarget target = MakeBlitTarget(r, direct);
    // SDL may still hold the clear and fills queued before this list.
    bool sdlQueued = true;
    // Kept across runs: pieces are stored in run order, and a run whose quads were all hidden has
    // none and leaves it where it is.
    size_t next = 0;  // the first piece of the run being drawn
    for (size_t k = 0; k < runs_.size(); ++k) {
        const Run& run = runs_[k];
        const bool textured = run.page >= 0;
        const SDL_Surface* pagePixels = direct && textured ? atlas.PagePixels(run.page) : nullptr;
        // Non-null just when there is a direct target, a page and its pixels, so testing `spans`
        // below is enough to choose direct writing.
        const SpanTable* spans = pagePixels ? atlas.PageSpans(run.page) : nullptr;
        if (spans && spans->height() != pagePixels->h) spans = nullptr;  // not made for these pixels
        const bool opaque = run.mode == kOpaque;
        const SDL_Vertex* v = vertices_.data() + run.firstVertex;
        const int* idx = indices_.data() + run.firstIndex;
        outVertices_.clear();
        outIndices_.clear();
        int rects = 0, blits = 0, filled = 0, sdlTriangles = 0;
        bool drew = false;
        // Draws what has been gathered so far and empties the buffers. A refused call adds nothing
        // to the triangle count, and its geometry is dropped rather than tried again.
        auto submit = [&] {
            if (outIndices_.empty()) return;
            if (Submit(r, atlas, run)) {
                drew = true;
                sdlTriangles += int(outIndices_.size()) / 3;
            }
            sdlQueued = true;
            outVertices_.clear();
            outIndices_.clear();
        };
        // Whatever SDL holds is drawn before pixels are written directly, so it stays beneath.
        auto beforeDirect = [&] {
            submit();
            // For blit, blit, SDL rectangle, blit, SDL is flushed before the first and the last
            // blit; the second finds nothing queued.
            if (sdlQueued) {
                SDL_RenderFlush(r);
                sdlQueued = false;
            }
        };
        for (; next < pieces_.size() && pieces_[next].run == int(k); ++next) {
            const Piece& pc = pieces_[next];
            // The piece is skipped, but the loop still moves `next` past it, which keeps later
            // runs in step.
            if (area && !SDL_HasIntersection(&pc.box, area)) continue;
            if (pc.rect) {
                ++rects;
                if (spans && CanBlit(pc.q, opaque)) {
                    beforeDirect();
                    BlitRect(target, pagePixels, *spans, pc.q, opaque);
                    ++blits;
                    drew = true;
                    continue;
                }
                // Rectangles that cannot be copied directly join the run's gathered triangles,
                // keeping their place in the draw order.
                const int base = int(outVertices_.size());
                outVertices_.resize(size_t(base) + 4);
                RectQuadCorners(pc.q, outVertices_.data() + base);
                for (int i : kRectQuadIndices) outIndices_.push_back(base + i);
                continue;
            }
            const int t = pc.index;
            if (spans) {
                beforeDirect();
                BlitTriangle(target, pagePixels, v[idx[t]], v[idx[t + 1]], v[idx[t + 2]]);
                ++filled;
                drew = true;
            } else {
                AppendTriangle(v[idx[t]], v[idx[t + 1]], v[idx[t + 2]], x0, y0, x1, y1);
            }
        }
        // Hands over what was gathered after the last direct write, before the next run changes
        // texture or mode.
        submit();
        if (!drew) continue;
        // One per run that drew something, even if direct writes split it into several SDL calls.
        ++stats.drawCalls;
        // A copied rectangle counts as two triangles, as it would through SDL: 4 SDL triangles, 3
        // blits and 1 filled triangle give 4 + 6 + 1 = 11.
        stats.triangles += sdlTriangles + 2 * blits + filled;
        stats.rects += rects;
        stats.blits += blits;
    }
}

void DrawList::FlushLegacy(SDL_Renderer* r, SpriteAtlas& atlas, RenderStats& stats, int w, int h) {
    const float x0 = -kClipMargin, y0 = -kClipMargin, x1 = float(w) + kClipMargin,
                y1 = float(h) + kClipMargin;
    for (const Run& run : runs_) {
        SDL_Texture* tex = run.page >= 0 ? atlas.PageTexture(run.page) : nullptr;
        const SDL_Vertex* verts = vertices_.data() + run.firstVertex;
        const int* idx = indices_.data() + run.firstIndex;
        int nv = run.vertexCount, ni = run.indexCount;
        // With no known target size there is nothing to cut to, so the run is drawn as given.
        if (w > 0 && h > 0 && ClipRun(run, x0, y0, x1, y1)) {
            if (clipIndices_.empty()) continue;  // wholly off the target
            verts = clipVertices_.data();
            idx = clipIndices_.data();
            nv = int(clipVertices_.size());
            ni = int(clipIndices_.size());
        }
        if (SDL_RenderGeometry(r, tex, verts, nv, idx, ni) != 0) {
            static bool warned = false;
            if (!warned) {
                warned = true;
                Log::Warning(std::string("SDL_RenderGeometry failed: ") + SDL_GetError());
            }
            // A refused run is left out of the stats and the remaining runs are still drawn.
            continue;
        }
        ++stats.drawCalls;
        stats.triangles += ni / 3;
    }
    Clear();
}

}  // namespace engine
