/*
 * Fits a sprite inside its widget rect, keeps on/off switches exclusive within a group, and hands
 * pointer events to handler lists. A left click on a toggle goes to SetIsOn, which settles its
 * state and graphic, turns off its group mates, and only then runs its own handlers. Groups are
 * not stored: members are found by scanning the components on the children of the toggle's parent,
 * so a toggle without a parent has no mates.
 */
#include "engine/ui/UIStandard.h"

#include <algorithm>

namespace engine {

void UIImage::OnFill(UIGeometry& geo, const UIFillContext& ctx) {
    if (!preserveAspect || type() != UISpriteType::Simple) {
        UISprite::OnFill(geo, ctx);
        return;
    }
    const Vec2 n = naturalSize();
    const Rect r = localRect();
    if (spriteId() == kNoSprite || n.x <= 0 || n.y <= 0 || r.w <= 0 || r.h <= 0 || color().a <= 0) return;
    // The smaller ratio makes the whole sprite fit: a 50 × 50 sprite in a 200 × 100 rect gives k =
    // min(4, 2) = 2, drawn 100 × 100 and centred. The check above rules out division by zero.
    const float k = std::min(r.w / n.x, r.h / n.y);
    const Vec2 s = n * k;
    const Vec2 c{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    const SpriteFrame f = ctx.Acquire(spriteId(), k);
    if (f.page < 0) return;
    float u0 = f.u0, u1 = f.u1, v0 = f.v0, v1 = f.v1;
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    geo.AddRect(f.page, c - s * 0.5f, c + s * 0.5f, {u0, v0}, {u1, v1}, color());
}

void UIToggle::Awake() {
    if (!gameObject()->GetComponent<Collider2D>())
        if (auto* w = gameObject()->GetComponent<Widget>()) w->SetAutoResizeCollider(true);
    ShowGraphic();
}

void UIToggle::ShowGraphic() {
    if (Widget* g = graphic.Get()) g->SetVisible(on_);
}

int UIToggle::AddOnValueChanged(std::function<void(bool)> fn) {
    handlers_.push_back(std::move(fn));
    return int(handlers_.size()) - 1;
}

void UIToggle::SetIsOn(bool on, bool notify) {
    if (on == on_) return;
    if (!on && group != 0 && !allowSwitchOff) {
        // The group keeps one toggle on: refuse to switch off the only one.
        bool another = false;
        if (Transform* parent = transform()->parent())
            for (Transform* ch : parent->children())
                for (UIToggle* t : ch->gameObject()->GetComponents<UIToggle>())
                    if (t != this && t->group == group && t->on_) another = true;
        if (!another) return;
    }
    on_ = on;
    ShowGraphic();
    if (on_ && group != 0)
        if (Transform* parent = transform()->parent())
            for (Transform* ch : parent->children())
                for (UIToggle* t : ch->gameObject()->GetComponents<UIToggle>())
                    if (t != this && t->group == group && t->on_) {
                        t->on_ = false;
                        t->ShowGraphic();
                        if (notify) {
                            auto list = t->handlers_;
                            for (auto& h : list)
                                if (h) h(false);
                        }
                    }
    if (notify) {
        ObjectHandle self = gameObject()->handle();
        auto list = handlers_;
        for (auto& h : list) {
            // A handler may destroy this object, so the handle is tested before on_ is read again.
            // The handlers run from a copy, which lets them add or clear handlers during the loop.
            if (!self.Get()) break;
            if (h) h(on_);
        }
    }
}

void UIToggle::OnPointerClick(const PointerEventData& e) {
    if (e.button != PointerButton::Left || !interactable) return;
    SetIsOn(!on_);
}

void UIEventTrigger::Run(const std::vector<Handler>& list, const PointerEventData& e) {
    ObjectHandle self = gameObject()->handle();
    const std::vector<Handler> copy = list;
    for (const Handler& h : copy) {
        if (!self.Get()) break;
        if (h) h(e);
    }
}

}  // namespace engine
