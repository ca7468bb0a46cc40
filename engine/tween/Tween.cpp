#include "engine/tween/Tween.h"
namespace engine {
TweenEngine& TweenEngine::Instance() { static TweenEngine t; return t; }
void TweenEngine::Update(float) {}
void TweenEngine::SetCapacity(int, int) {}
}  // namespace engine
