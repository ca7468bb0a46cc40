// The engine demo: a few candies bouncing on a checkerboard; clicking one makes it pulse.
#pragma once

#include <memory>

namespace engine {
class GameObject;
class ColliderRaycaster;
}  // namespace engine

struct DemoScene {
    engine::GameObject* root = nullptr;
    std::unique_ptr<engine::ColliderRaycaster> raycaster;
    ~DemoScene();
};

// Builds the demo in the current scene with its own camera.
std::unique_ptr<DemoScene> BuildDemoScene();
