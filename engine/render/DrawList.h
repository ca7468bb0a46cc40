// A frame's triangles for one camera, grouped into runs that share an atlas page.
//
// Renderers append triangles in draw order; consecutive appends with the same page join the
// current run, so Flush issues one SDL_RenderGeometry call per run. The buffers are kept
// between frames (Clear keeps their capacity), so steady-state frames allocate nothing.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class SpriteAtlas;
struct RenderStats;

inline SDL_Color ToSDLColor(Color c) {
    auto ch = [](float v) { return Uint8(std::lround(Clamp01(v) * 255.0f)); };
    return SDL_Color{ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

class DrawList {
public:
    // Appends `vertexCount` vertices (returned for the caller to fill) and `indexCount` indices
    // relative to those vertices (0 = the first of them). `page` is the atlas page index.
    SDL_Vertex* AddTriangles(int page, int vertexCount, const int* indices, int indexCount);
    // Two triangles (0,1,2) and (2,3,0) over four vertices.
    void AddQuad(int page, const SDL_Vertex v[4]);

    void Clear();
    bool empty() const { return runs_.empty(); }
    int runCount() const { return int(runs_.size()); }
    int vertexCount() const { return int(vertices_.size()); }

    // Draws every run with its page's texture; counts draw calls and triangles into stats.
    void Flush(SDL_Renderer* r, SpriteAtlas& atlas, RenderStats& stats);

private:
    struct Run {
        int page;
        int firstVertex, vertexCount;
        int firstIndex, indexCount;
    };
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<Run> runs_;
};

}  // namespace engine
