// Placeholder until input lands.
#pragma once
union SDL_Event;
namespace engine {
class Input {
public:
    static Input& Get();
    void BeginFrame();
    void HandleEvent(const SDL_Event& e);
    void Dispatch();
};
}  // namespace engine
