// Placeholder until the tween engine lands.
#pragma once
namespace engine {
class TweenEngine {
public:
    static TweenEngine& Instance();
    void Update(float dt);
    void SetCapacity(int tweens, int sequences);
};
}  // namespace engine
