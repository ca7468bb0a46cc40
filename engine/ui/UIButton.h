// A clickable widget: looks for normal, hover, pressed and disabled, and a list of click
// handlers.
//
// The button acts on a target widget (the widget on its own object unless set) and needs a
// collider to be hit; without one it gets a BoxCollider2D that follows the target's rect.
// Looks: colours (multiplied as the target's colour, faded over `colorDuration`) and, when the
// target is a UISprite, optional sprite names per state (empty: keep the normal sprite).
//
// Click: a press and a release over the same button (the Input's capture rule), with the
// left button, while the button is interactable. A press that a scroll view turned into a drag
// gives no click. Handlers run in the order added and receive the button's object; one may
// remove handlers, disable the button or destroy it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/Widget.h"

namespace engine {

class UISprite;

enum class UIButtonState : uint8_t { Normal, Hover, Pressed, Disabled };

class UIButton : public Component, public PointerHandler {
public:
    using ClickHandler = std::function<void(GameObject* sender)>;

    UIButton();
    ~UIButton() override;

    Ref<Widget> target;  // default: the widget on this object

    bool useColors = true;
    Color normalColor = Color::White();
    Color hoverColor{0.88f, 0.88f, 0.88f, 1};
    Color pressedColor{0.72f, 0.72f, 0.72f, 1};
    Color disabledColor{0.5f, 0.5f, 0.5f, 1};
    float colorDuration = 0.1f;

    std::string normalSprite;  // filled from the target when empty
    std::string hoverSprite, pressedSprite, disabledSprite;

    // Interactable: a disabled button shows its disabled look and ignores the pointer.
    bool isEnabled() const { return interactable_; }
    void SetInteractable(bool on);

    // Changes the normal colour (and shows it now when the button is in its normal state).
    void SetNormalColor(Color c);

    int AddOnClick(ClickHandler fn);
    int AddOnClick(std::function<void()> fn);
    void RemoveOnClick(int id);
    void ClearOnClick();
    int clickHandlerCount() const { return int(handlers_.size()); }
    // Runs the click handlers as a click would (also when not interactable).
    void Click();

    UIButtonState state() const { return state_; }
    // The button whose handlers are running (nullptr outside a click).
    static UIButton* current() { return current_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnPointerEnter(const PointerEventData& e) override;
    void OnPointerExit(const PointerEventData& e) override;
    void OnPointerClick(const PointerEventData& e) override;

private:
    void SetState(UIButtonState s, bool instant);
    Widget* Target() const;
    Color StateColor(UIButtonState s) const;
    const std::string& StateSprite(UIButtonState s) const;

    struct Handler {
        int id;
        ClickHandler fn;
    };
    std::vector<Handler> handlers_;
    int nextId_ = 1;
    bool interactable_ = true;
    bool pressed_ = false, over_ = false;
    UIButtonState state_ = UIButtonState::Normal;
    Color fadeFrom_, fadeTo_;
    float fadeTime_ = 0, fadeDuration_ = 0;
    bool fading_ = false;
    bool captured_ = false;  // normal look read from the target
    int64_t pressFrame_ = -1;
    static inline UIButton* current_ = nullptr;
};

}  // namespace engine
