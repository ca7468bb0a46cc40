// The UI kit demo screen (crumbfall --ui-demo): a scrolling list of 300 recycled rows,
// buttons with their looks, labels in several scripts, a gauge, a particle burst and a button
// driven by an animator. Escape leaves (the app's back key).
#pragma once

#include <memory>

namespace engine {
class GameObject;
}  // namespace engine

struct UiDemoScene {
    engine::GameObject* root = nullptr;
    int clicks = 0;       // button clicks seen (the bench and tests read it)
    int rowsFilled = 0;   // recycler fills so far
    ~UiDemoScene();
};

// Builds the demo in the current scene with its own camera.
std::unique_ptr<UiDemoScene> BuildUiDemoScene();
