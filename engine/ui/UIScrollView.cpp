/*
 * Scrolls a clipped panel by pointer and wheel, and recycles the rows beneath it. Update takes a
 * press through tracking and dragging, then gliding or springing, and position changes go through
 * Move, which keeps the panel's clip offset in step. ConstrainDelta compares ContentBounds with
 * the clip rect and feeds the clamping, the pull resistance and the spring. View and recycler are
 * linked by geometry: WrapContent places rows around the panel's clip rect, and RangeBounds gives
 * ContentBounds the extent of the whole list.
 */
#include "engine/ui/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/Widget.h"

namespace engine {

namespace {

bool IsUnder(const GameObject* obj, const GameObject* top) {
    for (const Transform* t = obj ? obj->transform() : nullptr; t; t = t->parent())
        if (t->gameObject() == top) return true;
    return false;
}

void Include(Rect& acc, bool& any, Vec2 p) {
    if (!any) {
        acc = Rect{p.x, p.y, 0, 0};
        any = true;
        return;
    }
    // The right and top edges are taken before x and y change, because w and h are measured from
    // the old corner.
    const float x1 = std::max(acc.x + acc.w, p.x), y1 = std::max(acc.y + acc.h, p.y);
    acc.x = std::min(acc.x, p.x);
    acc.y = std::min(acc.y, p.y);
    acc.w = x1 - acc.x;
    acc.h = y1 - acc.y;
}

// How far [lo, hi] must move to lie within [clo, chi]; content shorter than the clip area rests
// at the high edge when `restHigh` (top), else at the low edge (left).
float AxisConstrain(float lo, float hi, float clo, float chi, bool restHigh) {
    // With a clip of 0 to 100, content from 20 to 60 moves by 40 to rest high or by -20 to rest
    // low. Longer content only closes a gap: -50 to 80 moves by 20, and 10 to 140 by -10.
    if (hi - lo <= chi - clo) return restHigh ? chi - hi : clo - lo;
    if (hi < chi) return chi - hi;
    if (lo > clo) return clo - lo;
    return 0;
}

}  // namespace

// --- UIScrollView -------------------------------------------------------------------------

UIScrollView::UIScrollView() = default;
UIScrollView::~UIScrollView() = default;

UIPanel* UIScrollView::panel() const { return gameObject() ? gameObject()->GetComponent<UIPanel>() : nullptr; }

// The frame is compared as well as the object, so an earlier drag on the same button does not
// swallow a later plain press.
bool UIScrollView::PressWasDragged(const GameObject* target, int64_t pressFrame) {
    return target && dragTarget_.IsValid() && dragTarget_ == target->handle() && dragPressFrame_ == pressFrame;
}

Vec2 UIScrollView::AxisMask(Vec2 d) const {
    if (movement == UIScrollMovement::Vertical) d.x = 0;
    if (movement == UIScrollMovement::Horizontal) d.y = 0;
    return d;
}

Vec2 UIScrollView::ScreenDeltaToLocal(Vec2 from, Vec2 to) const {
    UIRoot* root = UIRoot::Find(gameObject());
    const Camera* cam = root ? root->ResolveCamera() : nullptr;
    if (!cam) return {0, 0};
    const Vec3 a = cam->ScreenToWorldPoint({from.x, from.y, 0});
    const Vec3 b = cam->ScreenToWorldPoint({to.x, to.y, 0});
    if (Transform* parent = transform()->parent())
        return (parent->InverseTransformPoint(b) - parent->InverseTransformPoint(a)).xy();
    return (b - a).xy();
}

void UIScrollView::Move(Vec2 delta) {
    if (delta.x == 0 && delta.y == 0) return;
    UIPanel* p = panel();
    Transform* tr = transform();
    Vec3 pos = tr->localPosition();
    tr->SetLocalPosition({pos.x + delta.x, pos.y + delta.y, pos.z});
    if (p) {
        // delta is in the parent's units but the clip offset is in the panel's own, hence the
        // division: at scale 2 a move of 10 shifts the clip by -5. A zero scale skips it.
        const Vec3 s = tr->localScale();
        const Vec2 local{s.x != 0 ? delta.x / s.x : delta.x, s.y != 0 ? delta.y / s.y : delta.y};
        p->SetClipOffset(p->clipOffset() - local);
    }
    if (onMoved) onMoved();
}

void UIScrollView::MoveRelative(Vec2 delta) {
    // Without this Update would carry the content on from where the caller put it. The glide and
    // spring steps call Move directly so as not to cancel themselves.
    gliding_ = springing_ = false;
    velocity_ = {0, 0};
    Move(delta);
}

void UIScrollView::MoveTo(Vec2 localPosition) {
    const Vec3 pos = transform()->localPosition();
    MoveRelative({localPosition.x - pos.x, localPosition.y - pos.y});
}

bool UIScrollView::ContentBounds(Rect& out) const {
    UIPanel* p = panel();
    if (!p) return false;
    const Affine2 toPanel = transform()->WorldMatrix().Inverse();
    bool any = false;
    // A recycler's whole range stands for the content.
    for (UIRowRecycler* rec : gameObject()->GetComponentsInChildren<UIRowRecycler>()) {
        Rect r;
        if (!rec->isActiveAndEnabled() || !rec->RangeBounds(r)) continue;
        const Affine2 m = toPanel * rec->transform()->WorldMatrix();
        Include(out, any, m.Apply({r.x, r.y}));
        Include(out, any, m.Apply({r.x + r.w, r.y + r.h}));
    }
    // Widgets are measured only when no active recycler has a range, since the rows present cover
    // just part of the list and would end the scrolling too early.
    if (any) return true;
    std::vector<Widget*> widgets;
    p->CollectWidgets(widgets);
    for (Widget* w : widgets) {
        if (w->gameObject() == gameObject()) continue;  // the view's own background
        Vec2 c[4];
        w->WorldCorners(c);
        for (Vec2 q : c) Include(out, any, toPanel.Apply(q));
    }
    return any;
}

Vec2 UIScrollView::ConstrainDelta() const {
    UIPanel* p = panel();
    Rect b;
    if (!p || !ContentBounds(b)) return {0, 0};
    const Rect clip = p->ClipRectLocal();
    Vec2 d{AxisConstrain(b.x, b.x + b.w, clip.x, clip.x + clip.w, false),
           AxisConstrain(b.y, b.y + b.h, clip.y, clip.y + clip.h, true)};
    const Vec3 s = transform()->localScale();
    // The distances are in panel units; the scale turns them into the parent units that Move
    // expects.
    return AxisMask({d.x * s.x, d.y * s.y});
}

bool UIScrollView::Fits() const {
    UIPanel* p = panel();
    Rect b;
    if (!p || !ContentBounds(b)) return true;
    const Rect clip = p->ClipRectLocal();
    const bool fx = b.w <= clip.w + 0.01f, fy = b.h <= clip.h + 0.01f;
    if (movement == UIScrollMovement::Vertical) return fy;
    if (movement == UIScrollMovement::Horizontal) return fx;
    return fx && fy;
}

void UIScrollView::RestrictWithinBounds(bool instant) {
    const Vec2 c = ConstrainDelta();
    if (c.x == 0 && c.y == 0) return;
    if (instant) {
        MoveRelative(c);
    } else {
        gliding_ = false;
        springing_ = true;
    }
}

void UIScrollView::OnDisable() {
    tracking_ = dragging_ = gliding_ = springing_ = false;
    velocity_ = {0, 0};
}

void UIScrollView::Update() {
    Input& in = Input::Get();
    const float dt = Time::deltaTime();

    if (in.GetButtonDown(PointerButton::Left)) {
        GameObject* cap = in.captured(PointerButton::Left);
        if (cap && IsUnder(cap, gameObject())) {
            tracking_ = true;
            dragging_ = gliding_ = springing_ = false;
            velocity_ = {0, 0};
            pressPos_ = lastPos_ = in.pointerPosition();
            pressFrame_ = Time::frameCount();
            pressTarget_ = cap->handle();
        }
    }

    if (tracking_ && in.GetButton(PointerButton::Left)) {
        const Vec2 pos = in.pointerPosition();
        if (!dragging_) {
            const Vec2 moved = pos - pressPos_;
            Vec2 along = moved;
            if (movement == UIScrollMovement::Vertical) along.x = 0;
            if (movement == UIScrollMovement::Horizontal) along.y = 0;
            if (along.Length() > dragThreshold && !(disableDragIfFits && Fits())) {
                dragging_ = true;
                // Recorded once the threshold is passed and not cleared on release, so a button
                // can still ask about this press when the pointer goes up.
                dragPressFrame_ = pressFrame_;
                dragTarget_ = pressTarget_;
                lastPos_ = pressPos_;
            }
        }
        if (dragging_) {
            Vec2 delta = AxisMask(ScreenDeltaToLocal(lastPos_, pos));
            lastPos_ = pos;
            if (restrictWithinPanel && dragEffect == UIDragEffect::MomentumAndSpring) {
                // Past the bounds the content follows the pointer at half speed.
                const Vec2 c = ConstrainDelta();
                // c points back to the bounds, so an opposite sign means pulling further out: with
                // c.y at 30, a delta of -8 becomes -4, while a pull back keeps full speed.
                if (c.x != 0 && delta.x * c.x < 0) delta.x *= 0.5f;
                if (c.y != 0 && delta.y * c.y < 0) delta.y *= 0.5f;
            }
            Move(delta);
            if (restrictWithinPanel && dragEffect != UIDragEffect::MomentumAndSpring) Move(ConstrainDelta());
            // Averages the old velocity with this frame's speed, so a pause before release leaves
            // little glide. From 100, a step of 8 in 0.016 s gives 300.
            velocity_ = Vec2{Lerp(velocity_.x, delta.x / dt, 0.5f), Lerp(velocity_.y, delta.y / dt, 0.5f)};
        }
        // Wheel, glide and spring wait while a press on the view is held.
        return;
    }

    if (tracking_) {  // released
        tracking_ = false;
        if (dragging_) {
            dragging_ = false;
            gliding_ = dragEffect != UIDragEffect::None && velocity_.Length() > 1.0f;
            if (restrictWithinPanel && dragEffect == UIDragEffect::MomentumAndSpring) {
                const Vec2 c = ConstrainDelta();
                if (c.x != 0 || c.y != 0) {
                    springing_ = true;
                    gliding_ = false;
                }
            }
        }
    }

    // Mouse wheel over the view: one step per notch, away from the user shows what lies above.
    if (in.wheelDelta() != 0 && !dragging_) {
        GameObject* hov = in.hovered();
        if (hov && IsUnder(hov, gameObject())) {
            const float step = in.wheelDelta() * wheelStep;
            // A positive wheel step moves the content down, hence the minus on y. The clamp that
            // follows is immediate, even with the spring effect.
            MoveRelative(AxisMask({step, -step}));
            if (restrictWithinPanel) Move(ConstrainDelta());
        }
    }

    if (gliding_) {
        Move(AxisMask(velocity_ * dt));
        // Exponential decay slows the glide equally at any frame rate; with a damping of 6 about 5
        // percent of the speed is left after half a second.
        const float k = std::exp(-momentumDamping * dt);
        velocity_ = velocity_ * k;
        if (restrictWithinPanel) {
            const Vec2 c = ConstrainDelta();
            if (c.x != 0 || c.y != 0) {
                if (dragEffect == UIDragEffect::MomentumAndSpring) {
                    springing_ = true;
                    gliding_ = false;
                } else {
                    Move(c);
                    if (c.x != 0) velocity_.x = 0;
                    if (c.y != 0) velocity_.y = 0;
                }
            }
        }
        if (velocity_.Length() < 1.0f) gliding_ = false;
    }

    if (springing_) {
        const Vec2 c = ConstrainDelta();
        // Each step below covers only a share of the distance left, so the last half unit is
        // closed in one move to end the spring.
        if (c.Length() < 0.5f) {
            Move(c);
            springing_ = false;
        } else {
            Move(c * (1.0f - std::exp(-springStrength * dt)));
        }
    }
}

// --- UIRowRecycler ------------------------------------------------------------------------

std::vector<GameObject*> UIRowRecycler::Rows() const {
    std::vector<GameObject*> rows;
    for (Transform* ch : transform()->children())
        if (!ch->gameObject()->isDestroyed()) rows.push_back(ch->gameObject());
    return rows;
}

int UIRowRecycler::IndexAt(float v) const {
    if (itemSize <= 0) return 0;
    return int(std::lround(v / itemSize));
}

int UIRowRecycler::IndexOf(const GameObject* row) const {
    const Vec3 p = row->transform()->localPosition();
    return IndexAt(vertical ? p.y : p.x);
}

bool UIRowRecycler::RangeBounds(Rect& out) const {
    if (minIndex >= maxIndex) return false;
    // Rows are centred on their positions, so half a row is added at both ends: indexes -9 to 0 at
    // size 100 run from -950 to 50.
    const float lo = float(minIndex) * itemSize - itemSize * 0.5f;
    const float hi = float(maxIndex) * itemSize + itemSize * 0.5f;
    out = vertical ? Rect{0, lo, 0, hi - lo} : Rect{lo, 0, hi - lo, 0};
    return true;
}

void UIRowRecycler::Fill(GameObject* row, int slot, int index) {
    if (onInitItem) onInitItem(row, slot, index);
}

void UIRowRecycler::ResetLayout() {
    std::vector<GameObject*> rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        Transform* t = rows[i]->transform();
        Vec3 p = t->localPosition();
        if (vertical)
            p.y = -float(i) * itemSize;
        else
            p.x = float(i) * itemSize;
        t->SetLocalPosition(p);
        Fill(rows[i], int(i), IndexOf(rows[i]));
    }
    // Wrapping comes last and may move rows just filled, so onInitItem can be called twice for one
    // row.
    WrapContent();
}

void UIRowRecycler::RefreshAll() {
    std::vector<GameObject*> rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i) Fill(rows[i], int(i), IndexOf(rows[i]));
}

void UIRowRecycler::WrapContent() {
    UIPanel* p = UIPanel::Find(gameObject());
    if (!p || itemSize <= 0) return;
    std::vector<GameObject*> rows = Rows();
    if (rows.empty()) return;
    // The visible centre in this object's space.
    const Rect clip = p->ClipRectLocal();
    const Vec3 cw = p->transform()->TransformPoint({clip.x + clip.w * 0.5f, clip.y + clip.h * 0.5f, 0});
    // Scrolling shifts the clip rect within the panel, so the centre is taken through world space
    // into the recycler's own units, where the rows are placed.
    const Vec2 centre = transform()->InverseTransformPoint(cw).xy();
    const float span = itemSize * float(rows.size());
    const float ext = span * 0.5f;
    const bool limited = minIndex < maxIndex;
    const float c = vertical ? centre.y : centre.x;
    for (size_t i = 0; i < rows.size(); ++i) {
        Transform* t = rows[i]->transform();
        Vec3 pos = t->localPosition();
        float& v = vertical ? pos.y : pos.x;
        const float start = v;
        // Whole spans to move the row by so it lands within half a span of the centre.
        const float dist = v - c;
        // With 8 rows of 100 the span is 800: for a centre of -650 the row at 0 is 250 past the
        // half span, so it goes one span down to -800. Whole spans keep the row spacing intact.
        int steps = 0;
        if (dist < -ext)
            steps = int(std::ceil((-dist - ext) / span));
        else if (dist > ext)
            steps = -int(std::ceil((dist - ext) / span));
        if (steps == 0) continue;
        float target = v + float(steps) * span;
        if (limited) {
            // Never past the range: step back towards the row's place until the index fits.
            while (steps != 0) {
                const int idx = IndexAt(target);
                if (idx >= minIndex && idx <= maxIndex) break;
                // Each pass drops one span towards zero, so the loop ends. With a range of -5 to
                // 0, a target of -800 at size 100 is refused and the row stays at 0.
                steps += steps > 0 ? -1 : 1;
                target = start + float(steps) * span;
            }
            if (steps == 0) continue;
        }
        v = target;
        // v refers into pos, so pos already holds the target. It must be stored before Fill,
        // because IndexOf reads the position back from the transform.
        t->SetLocalPosition(pos);
        Fill(rows[i], int(i), IndexOf(rows[i]));
    }
}

// Only rows that jump are filled here; the others get their content from ResetLayout or
// RefreshAll.
void UIRowRecycler::Start() {
    started_ = true;
    WrapContent();
}

void UIRowRecycler::LateUpdate() { WrapContent(); }

}  // namespace engine
