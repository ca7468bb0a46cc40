/*
 * Turns pointer events into one of four button states, and each state into a sprite and a colour
 * on the target widget. The pointer handlers keep pressed_ and over_ and pass the resulting state
 * to SetState, which swaps the sprite at once and either sets the colour or starts a fade that
 * Update carries on frame by frame. A left click on an interactable button ends in Click, which
 * runs the registered handlers unless a scroll view took the press as a drag.
 */
#include "engine/ui/UIButton.h"

#include <algorithm>

#include "engine/app/Time.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"

namespace engine {

UIButton::UIButton() = default;
UIButton::~UIButton() {
    if (current_ == this) current_ = nullptr;
}

Widget* UIButton::Target() const {
    if (Widget* w = target.Get()) return w;
    return gameObject() ? gameObject()->GetComponent<Widget>() : nullptr;
}

void UIButton::Awake() {
    Widget* w = Target();
    if (w && !target.Get()) target.Reset(w);
    // Replaces any normalColor set before Awake with the widget's own colour, which must be read
    // before a state colour is put on it.
    if (w) normalColor = w->color();
    if (!gameObject()->GetComponent<Collider2D>() && w && w->gameObject() == gameObject()) w->SetAutoResizeCollider(true);
}

void UIButton::OnEnable() {
    pressed_ = over_ = false;
    SetState(interactable_ ? UIButtonState::Normal : UIButtonState::Disabled, true);
}

void UIButton::OnDisable() {
    pressed_ = over_ = false;
    fading_ = false;
}

void UIButton::SetInteractable(bool on) {
    if (on == interactable_) return;
    interactable_ = on;
    if (!on) pressed_ = false;
    // over_ is tracked while disabled too, so a button re-enabled under the pointer goes straight
    // to Hover.
    UIButtonState s = !on ? UIButtonState::Disabled
                          : (pressed_ && over_ ? UIButtonState::Pressed : over_ ? UIButtonState::Hover : UIButtonState::Normal);
    // Fades advance only in Update, so a button that is not active and enabled takes its new look
    // at once.
    SetState(s, !isActiveAndEnabled());
}

void UIButton::SetNormalColor(Color c) {
    normalColor = c;
    if (state_ == UIButtonState::Normal) SetState(UIButtonState::Normal, true);
}

Color UIButton::StateColor(UIButtonState s) const {
    switch (s) {
        case UIButtonState::Normal: return normalColor;
        case UIButtonState::Hover: return hoverColor;
        case UIButtonState::Pressed: return pressedColor;
        case UIButtonState::Disabled: return disabledColor;
    }
    return normalColor;
}

const std::string& UIButton::StateSprite(UIButtonState s) const {
    const std::string* name = &normalSprite;
    if (s == UIButtonState::Hover && !hoverSprite.empty()) name = &hoverSprite;
    if (s == UIButtonState::Pressed && !pressedSprite.empty()) name = &pressedSprite;
    if (s == UIButtonState::Disabled && !disabledSprite.empty()) name = &disabledSprite;
    return *name;
}

void UIButton::SetState(UIButtonState s, bool instant) {
    Widget* w = Target();
    // Runs once, before the first sprite swap; any later and a hover or pressed sprite could be
    // recorded as the normal one.
    if (!captured_ && w) {
        captured_ = true;
        if (auto* sp = dynamic_cast<UISprite*>(w); sp && normalSprite.empty()) normalSprite = sp->sprite();
    }
    state_ = s;
    if (!w) return;
    if (auto* sp = dynamic_cast<UISprite*>(w)) {
        const std::string& name = StateSprite(s);
        if (!name.empty()) sp->SetSprite(name);
    }
    if (!useColors) return;
    const Color to = StateColor(s);
    if (instant || colorDuration <= 0) {
        fading_ = false;
        w->SetColor(to);
        return;
    }
    // Starting from the colour now shown lets a state change in mid-fade continue without a jump.
    fadeFrom_ = w->color();
    fadeTo_ = to;
    fadeTime_ = 0;
    fadeDuration_ = colorDuration;
    fading_ = true;
}

void UIButton::Update() {
    if (!fading_) return;
    Widget* w = Target();
    if (!w) {
        fading_ = false;
        return;
    }
    fadeTime_ += Time::deltaTime();
    // With a 0.1 s fade from 1.0 to 0.88, 0.025 s gives t = 0.25 and a channel of 0.97. The cap at
    // 1 makes a long frame land on fadeTo_.
    const float t = fadeDuration_ > 0 ? std::min(1.0f, fadeTime_ / fadeDuration_) : 1.0f;
    w->SetColor(Color::Lerp(fadeFrom_, fadeTo_, t));
    if (t >= 1) fading_ = false;
}

int UIButton::AddOnClick(ClickHandler fn) {
    const int id = nextId_++;
    handlers_.push_back({id, std::move(fn)});
    return id;
}

int UIButton::AddOnClick(std::function<void()> fn) {
    return AddOnClick(ClickHandler([f = std::move(fn)](GameObject*) { f(); }));
}

void UIButton::RemoveOnClick(int id) {
    // An unknown id removes nothing. A handler removed during a click still runs in that click,
    // which works on a copy.
    handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [id](const Handler& h) { return h.id == id; }),
                    handlers_.end());
}

void UIButton::ClearOnClick() { handlers_.clear(); }

void UIButton::Click() {
    ObjectHandle self = gameObject()->handle();
    // A copy: handlers may add or remove handlers (or destroy the button).
    std::vector<Handler> list = handlers_;
    UIButton* previous = current_;
    current_ = this;
    for (const Handler& h : list) {
        if (!self.Get()) break;
        if (h.fn) h.fn(self.Get());
    }
    // Restores the outer button when a handler clicked another one. current_ is static, so this
    // write needs no live button.
    current_ = previous;
}

void UIButton::OnPointerDown(const PointerEventData& e) {
    if (e.button != PointerButton::Left || !interactable_) return;
    pressed_ = true;
    over_ = true;
    // Kept so that OnPointerClick can ask about this very press.
    pressFrame_ = Time::frameCount();
    SetState(UIButtonState::Pressed, false);
}

void UIButton::OnPointerUp(const PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    pressed_ = false;
    if (!interactable_) return;
    SetState(over_ ? UIButtonState::Hover : UIButtonState::Normal, false);
}

void UIButton::OnPointerEnter(const PointerEventData&) {
    over_ = true;
    if (!interactable_) return;
    // pressed_ survives an exit, so dragging back in with the button held shows Pressed again.
    SetState(pressed_ ? UIButtonState::Pressed : UIButtonState::Hover, false);
}

void UIButton::OnPointerExit(const PointerEventData&) {
    over_ = false;
    if (!interactable_) return;
    SetState(UIButtonState::Normal, false);
}

void UIButton::OnPointerClick(const PointerEventData& e) {
    if (e.button != PointerButton::Left || !interactable_) return;
    if (UIScrollView::PressWasDragged(gameObject(), pressFrame_)) return;
    Click();
}

}  // namespace engine
