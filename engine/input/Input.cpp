#include "engine/input/Input.h"
namespace engine {
Input& Input::Get() { static Input i; return i; }
void Input::BeginFrame() {}
void Input::HandleEvent(const SDL_Event&) {}
void Input::Dispatch() {}
}  // namespace engine
