// A frame's triangles for one camera, grouped into runs that share an atlas page.
//
// Renderers append triangles in draw order (see TriangleRuns); Flush issues one
// SDL_RenderGeometry call per run.
//
// Flush keeps every axis-aligned one-colour quad a rectangle (see RectQuad.h): it is cut to the
// target as a rectangle, put on whole pixels (at its texel size when it is drawn within about
// a pixel of it) and written in the corner order the software renderer copies. Other
// triangles are cut to the target as triangles.
//
// Given the surface the software renderer draws into (see SoftBlit.h), Flush writes those
// rectangles into it itself and hands SDL only the rest, flushing SDL's queue before each
// direct write so the draw order stays as emitted.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/RectQuad.h"
#include "engine/render/TriangleRuns.h"

namespace engine {

class SpriteAtlas;
struct RenderStats;

inline SDL_Color ToSDLColor(Color c) {
    auto ch = [](float v) { return Uint8(std::lround(Clamp01(v) * 255.0f)); };
    return SDL_Color{ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

class DrawList : public TriangleRuns<SDL_Vertex> {
public:
    // Draws every run with its page's texture; counts draw calls and triangles into stats.
    // Triangles are first cut to the target (a run that stays on it is drawn as it is).
    // With `legacy`, the triangles are drawn exactly as given (only cut to the target): the
    // picture of before, for comparisons.
    // With `direct` (the target's pixels), rectangles are copied straight into it.
    void Flush(SDL_Renderer* r, SpriteAtlas& atlas, RenderStats& stats, bool legacy = false,
               SDL_Surface* direct = nullptr);

    // What the list draws on a w × h target, piece by piece in draw order: each axis-aligned
    // quad as its rectangle (on whole pixels and cut to the target; quads wholly off it are left
    // out), every other triangle as it is, each with the target pixels it can reach (a pixel to
    // spare for rounding). With `legacy`, every triangle is a piece of its own, as drawn before.
    struct Piece {
        int run;    // the run it belongs to
        int index;  // its first index within the run
        bool rect;  // a rectangle (`q`), else the triangle of indices index..index+2
        RectQuad q;
        SDL_Rect box;
    };
    void Resolve(int w, int h, float texSize, bool legacy = false);
    const std::vector<Piece>& pieces() const { return pieces_; }
    // Draws the pieces found by the last Resolve (only those that reach `area`, when given, the
    // renderer's clip rectangle keeping the rest of the target as it is). The list stays.
    void Draw(SDL_Renderer* r, SpriteAtlas& atlas, RenderStats& stats, SDL_Surface* direct,
              const SDL_Rect* area = nullptr);

    // Whether the first thing the list draws is an opaque copy over the whole w × h target (so
    // a clear beneath it would never show).
    bool StartsWithOpaqueCover(int w, int h, float texSize) const;

    void Clear() {
        TriangleRuns::Clear();
        pieces_.clear();
    }

    // Appends a rectangle as a quad in SDL's rectangle corner order.
    void AddRect(int page, const RectQuad& q, int mode = kBlend);
    // Appends every run of another list (same pages and modes).
    void Append(const DrawList& other);

private:
    void FlushLegacy(SDL_Renderer* r, SpriteAtlas& atlas, RenderStats& stats, int w, int h);
    // Draws what the output buffers hold of a run through SDL; false when SDL refused it.
    bool Submit(SDL_Renderer* r, SpriteAtlas& atlas, const Run& run);
    // Appends one triangle to the output buffers, cut to the box when it reaches out of it.
    void AppendTriangle(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, float x0, float y0, float x1,
                        float y1);
    std::vector<Piece> pieces_;
    std::vector<SDL_Vertex> outVertices_;
    std::vector<int> outIndices_;

    // When a vertex of the run lies outside the rectangle, cuts its triangles to it into the
    // clip buffers and returns true.
    bool ClipRun(const Run& run, float x0, float y0, float x1, float y1);
    std::vector<SDL_Vertex> clipVertices_, clipPoly_, clipScratch_;
    std::vector<int> clipIndices_;
};

}  // namespace engine
