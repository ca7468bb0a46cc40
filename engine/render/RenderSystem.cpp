#include "engine/render/RenderSystem.h"
#include <SDL.h>
namespace engine {
RenderSystem& RenderSystem::Get() { static RenderSystem r; return r; }
void RenderSystem::Init(SDL_Renderer*) {}
void RenderSystem::Shutdown() {}
void RenderSystem::Render(SDL_Renderer* r, int, int) {
    SDL_SetRenderDrawColor(r, 40, 30, 60, 255);
    SDL_RenderClear(r);
}
}  // namespace engine
