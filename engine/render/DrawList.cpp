#include "engine/render/DrawList.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteAtlas.h"

namespace engine {

SDL_Vertex* DrawList::AddTriangles(int page, int vertexCount, const int* indices, int indexCount) {
    if (vertexCount <= 0 || indexCount <= 0) return nullptr;
    if (runs_.empty() || runs_.back().page != page)
        runs_.push_back(Run{page, int(vertices_.size()), 0, int(indices_.size()), 0});
    Run& run = runs_.back();
    const int base = run.vertexCount;
    const size_t vStart = vertices_.size();
    vertices_.resize(vStart + size_t(vertexCount));
    const size_t iStart = indices_.size();
    indices_.resize(iStart + size_t(indexCount));
    for (int i = 0; i < indexCount; ++i) indices_[iStart + size_t(i)] = base + indices[i];
    run.vertexCount += vertexCount;
    run.indexCount += indexCount;
    return vertices_.data() + vStart;
}

void DrawList::AddQuad(int page, const SDL_Vertex v[4]) {
    static constexpr int kQuad[6] = {0, 1, 2, 2, 3, 0};
    SDL_Vertex* out = AddTriangles(page, 4, kQuad, 6);
    for (int i = 0; i < 4; ++i) out[i] = v[i];
}

void DrawList::Clear() {
    vertices_.clear();
    indices_.clear();
    runs_.clear();
}

void DrawList::Flush(SDL_Renderer* r, SpriteAtlas& atlas, RenderStats& stats) {
    for (const Run& run : runs_) {
        SDL_Texture* tex = run.page >= 0 ? atlas.PageTexture(run.page) : nullptr;
        if (SDL_RenderGeometry(r, tex, vertices_.data() + run.firstVertex, run.vertexCount,
                               indices_.data() + run.firstIndex, run.indexCount) != 0) {
            static bool warned = false;
            if (!warned) {
                warned = true;
                Log::Warning(std::string("SDL_RenderGeometry failed: ") + SDL_GetError());
            }
            continue;
        }
        ++stats.drawCalls;
        stats.triangles += run.indexCount / 3;
    }
    Clear();
}

}  // namespace engine
