// What the screen shows a player, read from the UI kit: the buttons that can be tapped and the
// texts on screen, in window pixels (x, y = top-left corner). The play script taps through
// these and its dump lists them.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"

namespace engine {
class UIButton;
}

namespace crumbfall {

struct ScreenButton {
    engine::UIButton* button = nullptr;
    std::string name;                // the button's object name
    std::vector<std::string> texts;  // its own label and the labels inside it, as shown
    engine::Rect rect;               // window pixels
    bool enabled = false;
    engine::Vec2 centre() const { return {rect.x + rect.w * 0.5f, rect.y + rect.h * 0.5f}; }
};

struct ScreenLabel {
    std::string text;  // without colour markup, in the current language
    engine::Rect rect;
};

// Buttons whose widget is drawn (active, visible, not faded out, on screen), topmost first.
std::vector<ScreenButton> VisibleButtons();
// Texts drawn on screen, topmost root first, each root's labels in hierarchy order.
std::vector<ScreenLabel> VisibleLabels();

// Whether a tap at the button's centre reaches the button (nothing drawn above it takes the
// touch).
bool TapReaches(const ScreenButton& b);

// The topmost visible, enabled button that a tap reaches and that shows `text` (exact match
// after trimming) or is named `name`; nullptr when there is none.
const ScreenButton* FindButtonByText(const std::vector<ScreenButton>& buttons, const std::string& text);
const ScreenButton* FindButtonByName(const std::vector<ScreenButton>& buttons, const std::string& name);

// A point of the board's world (a cell's centre) in window pixels.
engine::Vec2 BoardScreenPoint(engine::Vec3 world);

std::string Trim(const std::string& s);

}  // namespace crumbfall
