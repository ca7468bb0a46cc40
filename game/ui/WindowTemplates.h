// Registers every window template ("ui/" + the WindowIds name) the game has, and the gift
// window ("ui/special_gift_window", which has no id).
#pragma once

#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"

namespace engine {
class UIButton;
class UILabel;
}  // namespace engine

void RegisterWindowTemplates();

namespace ui {

// A window's root and frame as every window template builds them.
struct Frame {
    engine::GameObject* root = nullptr;
    engine::Transform* body = nullptr;  // the frame; children are laid out from its centre
    engine::UILabel* title = nullptr;
};

// A window root: its panel, the window class (`addWindow` adds it), the pop animation and a
// frame with a title ribbon (titleId < 0: a label to fill in code; no ribbon when `ribbon` is
// off).
Frame MakeWindowFrame(engine::Transform* parent, const std::string& name, engine::Vec2 size, int titleId,
                      const std::function<void(engine::GameObject*)>& addWindow, bool ribbon = true);
// The same with the window class W, returned through `out`.
template <class W>
Frame MakeFrame(engine::Transform* parent, const std::string& name, engine::Vec2 size, int titleId, W** out,
                bool ribbon = true) {
    return MakeWindowFrame(
        parent, name, size, titleId, [out](engine::GameObject* root) { *out = root->AddComponent<W>(); }, ribbon);
}
// The round close button at the frame's top right corner.
engine::UIButton* CloseButton(const Frame& f, engine::Vec2 size, std::function<void()> onClick);
// A multi-line text label on the frame.
engine::UILabel* Body(const Frame& f, const std::string& name, engine::Vec2 pos, engine::Vec2 size,
                      int fontSize = 30);

}  // namespace ui
