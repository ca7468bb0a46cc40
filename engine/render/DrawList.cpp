#include "engine/render/DrawList.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteAtlas.h"

namespace engine {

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
