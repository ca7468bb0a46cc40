// Rectangle copies written straight into the target's pixels.
//
// When a frame is drawn by SDL's software renderer into a surface we can reach (the headless
// offscreen surface, or the window surface of a software-rendered window) and no render target
// is set, the draw list writes its rectangle copies itself instead of handing them to SDL,
// whose per-pixel blend dominated a frame. Textured triangles are filled here too (SDL spends
// most of a small triangle on setting it up); what is left to SDL (untextured triangles, copies
// it must make) is flushed from SDL's queue before pixels are written, so the draw order is kept.
//
// The picture is the one SDL's copy gives, to the rounding:
//   - a copy at texel size without colour or alpha modulation: per channel
//     (s·a >> 8) + (d·(255 − a) >> 8), the written alpha (255·a >> 8) + (dA·(255 − a) >> 8);
//     texels with alpha 0 leave the target alone and texels with alpha 255 are copied as they
//     are (what SDL's own pixel-alpha blitter does on this kind of machine);
//   - a modulated copy (text, fades, tints) and a stretched one: the source modulated, then
//     premultiplied by its alpha, then s + (255 − a)·d / 255, all divisions by 255 truncated;
//   - a stretch samples the nearest texel of each target pixel's centre (16.16 fixed point).
// An atlas page keeps a span table (SpanTable) that says which texels of each row are fully
// transparent (skipped), fully opaque (copied with memcpy) or in between (blended).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/render/RectQuad.h"

namespace engine {

// Per row of a 32-bit ARGB image: the runs of texels that are not fully transparent, each
// either solid (every texel opaque) or mixed (blended texel by texel; it may hold short
// transparent or opaque stretches, which the blend leaves or copies exactly).
class SpanTable {
public:
    enum Kind : uint8_t { kSolid = 1, kMixed = 2 };
    struct Span {
        uint16_t x0, x1;  // texels [x0, x1) of the row
        uint8_t kind;
    };
    // Rows are looked up in blocks of this many texels, so a copy finds its first span without
    // a search.
    static constexpr int kBlockShift = 5;

    // A table for an image of this size, every row still to be read.
    void Reset(int width, int height);
    // Rows whose pixels changed (read again by the next Update).
    void Invalidate(int y, int h);
    // Reads the changed rows again from the image (ARGB8888, the size given to Reset).
    void Update(const SDL_Surface* pixels);
    bool stale() const { return anyDirty_; }

    int height() const { return int(rows_.size()); }
    const std::vector<Span>& Row(int y) const { return rows_[size_t(y)]; }
    // The spans of row y from the first that ends after texel x, up to `end` (the row's end).
    const Span* From(int y, int x, const Span*& end) const {
        const size_t first = rowFirst_[size_t(y)];
        end = flat_.data() + rowFirst_[size_t(y) + 1];
        const Span* s = flat_.data() + first + blocks_[size_t(y) * size_t(blocksPerRow_) + size_t(x >> kBlockShift)];
        while (s < end && int(s->x1) <= x) ++s;
        return s;
    }

    // Builds the spans of one row of `n` texels.
    static void BuildRow(const uint32_t* px, int n, std::vector<Span>& out);

private:
    void Pack();
    std::vector<std::vector<Span>> rows_;
    std::vector<uint8_t> dirty_;
    // Every row's spans one after the other, where each row starts, and per block of a row the
    // first span (counted from the row's start) that ends after the block's first texel.
    std::vector<Span> flat_;
    std::vector<uint32_t> rowFirst_;
    std::vector<uint16_t> blocks_;
    int blocksPerRow_ = 0;
    bool anyDirty_ = false;
    int width_ = 0;
};

// Where direct copies go: a 32-bit surface whose pixels are the target's, and the part of it
// that may be written (the renderer's clip rectangle within the surface).
struct BlitTarget {
    SDL_Surface* surface = nullptr;
    SDL_Rect clip{0, 0, 0, 0};
};

// The surface the renderer draws into, when the draw list may write it directly: SDL's software
// renderer, no render target, no scale, logical size or offset viewport, a 32-bit xRGB target
// that needs no lock. `offscreen` is the surface a software renderer was created on (headless);
// without one, a software-rendered window's surface is used. Null when SDL must draw everything.
SDL_Surface* DirectSurface(SDL_Renderer* r, SDL_Surface* offscreen);
// The target with the renderer's current clip rectangle (the whole surface when clipping is off).
BlitTarget MakeBlitTarget(SDL_Renderer* r, SDL_Surface* surface);

// Whether BlitRect can draw this rectangle (edges on whole pixels, a texture part of at least a
// texel; an opaque copy, one written without blending, only when it is not modulated).
bool CanBlit(const RectQuad& q, bool opaque);
// Copies the rectangle `q` (target pixels; texture coordinates over the page) from the page
// into the target, blended (or plainly copied when `opaque`), clipped to the target's clip
// rectangle. The page is ARGB8888 and square (its width is the texture size the coordinates
// refer to); `spans` must be up to date with its pixels. Call only when CanBlit says so.
void BlitRect(const BlitTarget& t, const SDL_Surface* page, const SpanTable& spans, const RectQuad& q, bool opaque);

// Fills a textured triangle (target pixels, texture coordinates over the page, a colour per
// vertex) into the target like SDL's software renderer: pixel centres inside the triangle (a
// pixel on an edge shared by two triangles belongs to exactly one of them), the nearest texel,
// the colour interpolated, the modulating blend.
void BlitTriangle(const BlitTarget& t, const SDL_Surface* page, const SDL_Vertex& a, const SDL_Vertex& b,
                  const SDL_Vertex& c);

// The blend loops, exposed for tests: `n` pixels of `src` over `dst`.
void BlendPixelAlpha(uint32_t* dst, const uint32_t* src, int n);
void BlendModulated(uint32_t* dst, const uint32_t* src, int n, SDL_Color mod);

}  // namespace engine
