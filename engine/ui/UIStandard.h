// The standard UI components the editor screens are built from: an image, a text, a toggle and
// an event trigger that hands the raw pointer events (press, release, enter, exit, click with
// its button and click count) to handlers.
//
// These sit in the same UI tree as the kit's widgets (a UIRoot above, a UIPanel drawing them);
// the image and text are widgets, the toggle and trigger are components next to one.
#pragma once

#include <functional>
#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"

namespace engine {

// A sprite stretched over the widget rect (or keeping the sprite's aspect inside it).
class UIImage : public UISprite {
public:
    UIImage() = default;
    explicit UIImage(const std::string& sprite) : UISprite(sprite) {}
    bool preserveAspect = false;
    void OnFill(UIGeometry& geo, const UIFillContext& ctx) override;
};

// Plain text (a label with the standard component's name).
class UIText : public UILabel {};

// An on/off switch. Clicks (left button) flip it while interactable. `graphic` (optional, the
// check mark) is shown while on and hidden while off; `targetGraphic` (optional) is the widget
// the toggle is drawn with (its background or picture), left as it is. Toggles in the same group (same non-zero id under the
// same parent object) switch each other off; with `allowSwitchOff` false the last one on
// stays on.
class UIToggle : public Component, public PointerHandler {
public:
    Ref<Widget> graphic;
    Ref<Widget> targetGraphic;
    int group = 0;
    bool allowSwitchOff = true;
    bool interactable = true;

    bool isOn() const { return on_; }
    // Sets the state; handlers run only when it changes and `notify` is set.
    void SetIsOn(bool on, bool notify = true);

    int AddOnValueChanged(std::function<void(bool)> fn);
    void ClearOnValueChanged() { handlers_.clear(); }

    void Awake() override;
    void Start() override { ShowGraphic(); }
    void OnPointerClick(const PointerEventData& e) override;

private:
    void ShowGraphic();
    bool on_ = false;
    std::vector<std::function<void(bool)>> handlers_;
};

// Pointer events to handlers, as they arrive (the data carries the button, the click count,
// the screen and world positions and the object hit).
class UIEventTrigger : public Component, public PointerHandler {
public:
    using Handler = std::function<void(const PointerEventData&)>;
    std::vector<Handler> onPointerDown, onPointerUp, onPointerEnter, onPointerExit, onPointerClick;

    void OnPointerDown(const PointerEventData& e) override { Run(onPointerDown, e); }
    void OnPointerUp(const PointerEventData& e) override { Run(onPointerUp, e); }
    void OnPointerEnter(const PointerEventData& e) override { Run(onPointerEnter, e); }
    void OnPointerExit(const PointerEventData& e) override { Run(onPointerExit, e); }
    void OnPointerClick(const PointerEventData& e) override { Run(onPointerClick, e); }

private:
    void Run(const std::vector<Handler>& list, const PointerEventData& e);
};

}  // namespace engine
