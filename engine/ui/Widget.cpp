/*
 * Keeps a widget's rectangle, colour and depth, derives its anchored position and size, and builds
 * quads for drawing. The setters for size, pivot, colour and depth skip equal values, then bump
 * the change stamp; size and pivot changes also refit the box collider when that is switched on.
 * Anchoring runs from UpdateAnchors through TargetCorners, which gives the target in world space,
 * into the parent's space, and ends in SetLocalPosition and SetSize. ShiftDepth walks a subtree
 * and moves its panels, and those widgets whose panel lies outside it.
 */
#include "engine/ui/Widget.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"

namespace engine {

// --- UIGeometry ---------------------------------------------------------------------------

void UIGeometry::AddRect(int page, Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, Color c) {
    // Corners: lower-left, upper-left, upper-right, lower-right. uv0 is the top-left texel.
    const UIVertex v[4] = {
        {{p0.x, p0.y}, {uv0.x, uv1.y}, c},
        {{p0.x, p1.y}, {uv0.x, uv0.y}, c},
        {{p1.x, p1.y}, {uv1.x, uv0.y}, c},
        {{p1.x, p0.y}, {uv1.x, uv1.y}, c},
    };
    AddQuad(page, v);
}

void UIGeometry::Tint(Color c, int firstVertex) {
    for (size_t i = size_t(std::max(0, firstVertex)); i < vertices_.size(); ++i) vertices_[i].color = vertices_[i].color * c;
}

bool UIGeometry::Bounds(Vec2& mn, Vec2& mx) const {
    if (vertices_.empty()) return false;
    mn = mx = vertices_[0].pos;
    for (const UIVertex& v : vertices_) {
        mn.x = std::min(mn.x, v.pos.x);
        mn.y = std::min(mn.y, v.pos.y);
        mx.x = std::max(mx.x, v.pos.x);
        mx.y = std::max(mx.y, v.pos.y);
    }
    return true;
}

SpriteFrame UIFillContext::Acquire(SpriteId id, float scale) const {
    // The floors keep the requested density positive for a widget scaled to nothing: scale counts
    // as at least 0.01, and the result as at least 1.
    float density = pixelsPerUnit * SpriteAtlas::kSvgUnitsPerWorldUnit * std::max(scale, 0.01f);
    return SpriteAtlas::Get().Acquire(id, std::max(density, 1.0f));
}

// --- Widget -------------------------------------------------------------------------------

Widget::Widget() { AddKind(kKindWidget); }
Widget::~Widget() = default;

void Widget::SetDepth(int d) {
    if (d == depth_) return;
    depth_ = d;
    BumpHitStamp();  // hits follow the draw order
    MarkChanged();
}

void Widget::SetSize(Vec2 s) {
    // Negative sizes become 0 before the comparison, so setting -5 on an axis already at 0 changes
    // nothing.
    s.x = std::max(0.0f, s.x);
    s.y = std::max(0.0f, s.y);
    if (s == size_) return;
    size_ = s;
    MarkChanged();
    if (autoCollider_) ResizeCollider();
    // Called last, so an override sees the new size, the bumped stamp and a collider that has
    // already been refitted.
    OnSizeChanged();
}

void Widget::SetPivot(Vec2 p) {
    if (p == pivot_) return;
    pivot_ = p;
    MarkChanged();
    if (autoCollider_) ResizeCollider();
}

// The pivot is the local origin: 100 × 40 with pivot (0.5, 0.5) gives x = -50, y = -20.
Rect Widget::localRect() const { return Rect{-pivot_.x * size_.x, -pivot_.y * size_.y, size_.x, size_.y}; }

void Widget::WorldCorners(Vec2 out[4]) const {
    const Rect r = localRect();
    const Affine2 m = transform()->WorldMatrix();
    out[0] = m.Apply({r.x, r.y});
    out[1] = m.Apply({r.x, r.y + r.h});
    out[2] = m.Apply({r.x + r.w, r.y + r.h});
    out[3] = m.Apply({r.x + r.w, r.y});
}

void Widget::SetColor(Color c) {
    if (c == color_) return;
    color_ = c;
    MarkChanged();
}

float Widget::finalAlpha() const {
    float a = color_.a;
    const GameObject* self = gameObject();
    for (const Transform* t = self->transform(); t; t = t->parent()) {
        const GameObject* o = t->gameObject();
        // The widget's own alpha is already in a, so only other objects' widgets multiply in,
        // while a panel on this same object still counts. Own alpha 0.5 under a widget at 0.5 and
        // a panel at 0.8 gives 0.2.
        if (o != self && o->MayHave(kKindWidget))
            if (auto* w = o->GetComponent<Widget>()) a *= w->alpha();
        if (o->MayHave(kKindPanel))
            if (auto* p = o->GetComponent<UIPanel>()) a *= p->alpha();
    }
    return a;
}

void Widget::OnFill(UIGeometry&, const UIFillContext&) {}

UIPanel* Widget::panel() const { return UIPanel::Find(gameObject()); }
UIRoot* Widget::root() const { return UIRoot::Find(gameObject()); }

void Widget::SetAnchors(UIAnchorTarget target, float left, float bottom, float right, float top) {
    anchorTarget = target;
    leftAnchor = {true, 0, left};
    bottomAnchor = {true, 0, bottom};
    // Offsets are added, not inset: right and top need negative values to stay inside the target,
    // so (10, 10, -10, -10) leaves a margin of 10 all round.
    rightAnchor = {true, 1, right};
    topAnchor = {true, 1, top};
    if (isActiveAndEnabled()) UpdateAnchors();
}

namespace {

bool TargetCorners(const Widget& w, Vec2 out[4]) {
    auto fromRoot = [&](bool safe) {
        UIRoot* root = w.root();
        if (!root) return false;
        const Rect r = safe ? root->SafeAreaLocal() : root->ScreenRectLocal();
        const Affine2 m = root->transform()->WorldMatrix();
        out[0] = m.Apply({r.x, r.y});
        out[1] = m.Apply({r.x, r.y + r.h});
        out[2] = m.Apply({r.x + r.w, r.y + r.h});
        out[3] = m.Apply({r.x + r.w, r.y});
        return true;
    };
    switch (w.anchorTarget) {
        case UIAnchorTarget::None:
            return false;
        case UIAnchorTarget::Parent:
            for (Transform* t = w.transform()->parent(); t; t = t->parent())
                if (auto* pw = t->gameObject()->GetComponent<Widget>()) {
                    pw->WorldCorners(out);
                    return true;
                }
            return fromRoot(false);
        case UIAnchorTarget::Screen:
            return fromRoot(false);
        case UIAnchorTarget::SafeArea:
            return fromRoot(true);
        case UIAnchorTarget::Widget:
            // Anchoring to itself is refused: its own rect would feed back into its next position.
            if (Widget* t = w.anchorWidget.Get(); t && t != &w) {
                t->WorldCorners(out);
                return true;
            }
            return false;
    }
    return false;
}

}  // namespace

void Widget::UpdateAnchors() {
    if (anchorTarget == UIAnchorTarget::None) return;
    if (!leftAnchor.enabled && !rightAnchor.enabled && !bottomAnchor.enabled && !topAnchor.enabled) return;
    Vec2 corners[4];
    if (!TargetCorners(*this, corners)) return;
    // Into the space the widget's local position lives in (its parent's).
    Transform* parent = transform()->parent();
    // The target may be rotated relative to the parent, so the box is taken over all four corners
    // rather than two opposite ones.
    Vec2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
    for (Vec2 c : corners) {
        Vec2 p = parent ? parent->InverseTransformPoint(Vec3{c.x, c.y, 0}).xy() : c;
        mn.x = std::min(mn.x, p.x);
        mn.y = std::min(mn.y, p.y);
        mx.x = std::max(mx.x, p.x);
        mx.y = std::max(mx.y, p.y);
    }
    // Offsets are in the widget's own units: scale them by its local scale.
    const Vec3 ls = transform()->localScale();
    // The axis code divides by these, so a zero scale counts as 1.
    const float sx = ls.x == 0 ? 1 : ls.x, sy = ls.y == 0 ? 1 : ls.y;
    const Vec2 tsize = mx - mn;
    Vec3 pos = transform()->localPosition();
    Vec2 sz = size_;

    auto axis = [](const UIAnchorSide& lo, const UIAnchorSide& hi, float tmin, float text, float s, float piv,
                   float& p, float& size) {
        // Along x, a target from -200 to 200, offsets 10 and -10, scale 2 and pivot 0.5 give l =
        // -180 and h = 180, so size = 360 / 2 = 180 and p = -180 + 0.5 × 180 × 2 = 0.
        const float l = tmin + lo.relative * text + lo.absolute * s;
        const float h = tmin + hi.relative * text + hi.absolute * s;
        if (lo.enabled && hi.enabled) {
            size = std::max(0.0f, (h - l) / s);
            p = l + piv * size * s;
        } else if (lo.enabled) {
            // With one side anchored the size is kept and the pivot is placed so that this side
            // meets its anchor.
            p = l + piv * size * s;
        } else if (hi.enabled) {
            p = h - (1 - piv) * size * s;
        }
    };
    axis(leftAnchor, rightAnchor, mn.x, tsize.x, sx, pivot_.x, pos.x, sz.x);
    axis(bottomAnchor, topAnchor, mn.y, tsize.y, sy, pivot_.y, pos.y, sz.y);
    transform()->SetLocalPosition(pos);
    if (sz != size_) SetSize(sz);
}

void Widget::SetAutoResizeCollider(bool on) {
    autoCollider_ = on;
    if (on) {
        if (!gameObject()->GetComponent<BoxCollider2D>()) gameObject()->AddComponent<BoxCollider2D>();
        ResizeCollider();
    }
}

void Widget::ResizeCollider() {
    auto* box = gameObject()->GetComponent<BoxCollider2D>();
    if (!box) return;
    const Rect r = localRect();
    box->SetSize({r.w, r.h});
    // The box offset points at the rect's centre: 100 × 40 with pivot (0, 0) gives (50, 20).
    box->SetOffset({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
}

void Widget::OnEnable() {
    MarkChanged();
    UpdateAnchors();
}

void Widget::Start() { UpdateAnchors(); }

void Widget::OnDisable() { MarkChanged(); }

void Widget::LateUpdate() {
    if (!anchorEveryFrame_) {
        SetLateUpdateIdle(true);  // until SetAnchorEveryFrame(true)
        return;
    }
    UpdateAnchors();
}

void Widget::SetAnchorEveryFrame(bool on) {
    anchorEveryFrame_ = on;
    // Turning it off needs no call here: the next LateUpdate sees the flag and idles itself.
    if (on) SetLateUpdateIdle(false);
}

// --- depth shift --------------------------------------------------------------------------

namespace {

bool IsUnder(const GameObject* obj, const GameObject* top) {
    for (const Transform* t = obj->transform(); t; t = t->parent())
        if (t->gameObject() == top) return true;
    return false;
}

void ShiftRec(GameObject* obj, GameObject* top, int delta) {
    if (auto* p = obj->GetComponent<UIPanel>()) p->SetDepth(p->depth() + delta);
    for (Widget* w : obj->GetComponents<Widget>()) {
        // A widget drawn by a panel inside the shifted tree moves with its panel; one drawn by
        // a panel outside it must move itself.
        UIPanel* p = UIPanel::Find(obj);
        // With a delta of 10, a panel at 1 inside the tree goes to 11 and its widget at 3 stays at
        // 3; the same widget drawn by a panel above the tree goes to 13, as does one with no
        // panel.
        if (p && IsUnder(p->gameObject(), top)) continue;
        w->SetDepth(w->depth() + delta);
    }
    for (Transform* ch : obj->transform()->children()) ShiftRec(ch->gameObject(), top, delta);
}

}  // namespace

void ShiftDepth(GameObject* obj, int delta) {
    if (!obj || delta == 0) return;
    ShiftRec(obj, obj, delta);
}

}  // namespace engine
