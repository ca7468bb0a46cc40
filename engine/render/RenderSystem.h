// Placeholder until the renderer lands.
#pragma once
struct SDL_Renderer;
namespace engine {
class RenderSystem {
public:
    static RenderSystem& Get();
    void Init(SDL_Renderer* r);
    void Shutdown();
    void Render(SDL_Renderer* r, int width, int height);
};
}  // namespace engine
