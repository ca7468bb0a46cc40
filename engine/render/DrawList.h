// A frame's triangles for one camera, grouped into runs that share an atlas page.
//
// Renderers append triangles in draw order (see TriangleRuns); Flush issues one
// SDL_RenderGeometry call per run.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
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
    void Flush(SDL_Renderer* r, SpriteAtlas& atlas, RenderStats& stats);

private:
    // When a vertex of the run lies outside the rectangle, cuts its triangles to it into the
    // clip buffers and returns true.
    bool ClipRun(const Run& run, float x0, float y0, float x1, float y1);
    std::vector<SDL_Vertex> clipVertices_, clipPoly_, clipScratch_;
    std::vector<int> clipIndices_;
};

}  // namespace engine
