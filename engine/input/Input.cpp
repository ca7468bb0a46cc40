#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>

#include "engine/app/Time.h"
#include "engine/render/Camera.h"

namespace engine {

// ----------------------------------------------------------------------------------------
// Raycasters and colliders

PointerRaycaster::PointerRaycaster(int prio) : priority_(prio) { Input::Get().AddRaycaster(this); }
PointerRaycaster::~PointerRaycaster() { Input::Get().RemoveRaycaster(this); }

void PointerRaycaster::SetPriority(int p) {
    if (p == priority_) return;
    priority_ = p;
    BumpHitStamp();
    Input::Get().RaycastersChanged();
}

namespace {
std::vector<Collider2D*>& Colliders() {
    static std::vector<Collider2D*> all;
    return all;
}
std::vector<Collider2D*>& LiveColliders() {
    static std::vector<Collider2D*> live;
    return live;
}
uint64_t g_colliderSerial = 0;

// The world bounds of each live collider, at the same index as in LiveColliders(): a hit test
// passes over a collider whose bounds do not hold the point without reading the collider, its
// object or its transform. The boxes sit apart from the rest in one dense array, so that a walk
// over them reads nothing else. An entry is made again when the world matrix of its transform
// went out of date since (its transform says so, see NoteHitTransformMoved) or its shape
// changed.
struct BoundsBox {
    // A collider without bounds holds every point: it is always tested in full.
    float x0 = -INFINITY, y0 = -INFINITY, x1 = INFINITY, y1 = INFINITY;
};
struct LiveBoundsList {
    std::vector<BoundsBox> box;
    std::vector<uint8_t> stale;  // made before its transform (or one above) last changed, or never
    bool anyStale = false;
};
LiveBoundsList& Bounds() {
    static LiveBoundsList bounds;
    return bounds;
}

void MarkStale(size_t liveIndex) {
    LiveBoundsList& b = Bounds();
    b.stale[liveIndex] = 1;
    b.anyStale = true;
}

// Makes the bounds of `c` from its world matrix. They are only a first filter: the exact test
// stays OverlapPoint, which goes through the world inverse. So they are made wider by a margin
// far above the rounding between the two ways, and a matrix whose inverse is not well
// conditioned (scaled to nothing, squeezed flat) gets no bounds at all.
void MakeBounds(BoundsBox& b, const Collider2D& c) {
    // Read first in every case: the transform tells of its next change only once its world
    // matrix was worked out again.
    const Affine2 m = c.transform()->WorldMatrix();
    b = BoundsBox{};
    Rect local;
    if (!c.LocalBounds(local)) return;
    const float norm = std::abs(m.a) + std::abs(m.b) + std::abs(m.c) + std::abs(m.d);
    const float det = m.a * m.d - m.b * m.c;
    if (!std::isfinite(norm) || !std::isnormal(det) || !(std::abs(det) >= 1e-2f * norm * norm)) return;
    const Vec2 corners[4] = {m.Apply({local.x, local.y}), m.Apply({local.x + local.w, local.y}),
                             m.Apply({local.x, local.y + local.h}), m.Apply({local.x + local.w, local.y + local.h})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Vec2& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    const float margin = 1e-3f * ((x1 - x0) + (y1 - y0)) + 1e-4f * (std::abs(x0) + std::abs(x1) + std::abs(y0) + std::abs(y1)) + 1e-6f;
    if (!std::isfinite(margin)) return;
    b.x0 = x0 - margin;
    b.x1 = x1 + margin;
    b.y0 = y0 - margin;
    b.y1 = y1 + margin;
}

// False only when the point lies outside the box (a NaN point is never turned away here). The
// four tests are joined without branching: nearly every box of a walk fails one of them, and
// which one varies from box to box.
inline bool BoxMayHold(const BoundsBox& b, Vec2 w) {
    return !((w.x < b.x0) | (w.x > b.x1) | (w.y < b.y0) | (w.y > b.y1));
}

// Whether a live component is a pointer handler. That depends on its type alone, so each type
// is cast once and the answer kept (a UI root has the pointer kind without being a handler).
bool IsPointerHandler(const Component& c) {
    static std::vector<std::pair<const std::type_info*, bool>> known;
    const std::type_info* type = &typeid(c);
    for (const auto& [t, handler] : known)
        if (t == type) return handler;
    const bool handler = dynamic_cast<const PointerHandler*>(&c) != nullptr;
    known.emplace_back(type, handler);
    return handler;
}

bool HasLiveHandler(const GameObject* o) {
    // Every pointer handler is given the pointer kind when it is added, so an object that
    // never had one is passed over without a cast.
    if (!o->MayHave(kKindPointer)) return false;
    for (const auto& c : o->components())
        if (c->IsKind(kKindPointer) && c->isActiveAndEnabled() && IsPointerHandler(*c)) return true;
    return false;
}
}  // namespace

Collider2D::Collider2D() : serial_(++g_colliderSerial) {
    AddKind(kKindCollider);
    Colliders().push_back(this);
}
Collider2D::~Collider2D() {
    SetLive(this, false);
    auto& v = Colliders();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}
const std::vector<Collider2D*>& Collider2D::All() { return Colliders(); }
const std::vector<Collider2D*>& Collider2D::Live() { return LiveColliders(); }

void Collider2D::SetLive(Collider2D* c, bool live) {
    auto& v = LiveColliders();
    LiveBoundsList& bounds = Bounds();
    if (live == (c->liveIndex_ != SIZE_MAX)) return;
    if (live) {
        // It starts without bounds: the next walk makes them.
        c->liveIndex_ = v.size();
        v.push_back(c);
        bounds.box.emplace_back();
        bounds.stale.push_back(1);
        bounds.anyStale = true;
        return;
    }
    const size_t i = c->liveIndex_;
    Collider2D* last = v.back();
    v[i] = last;
    bounds.box[i] = bounds.box.back();
    bounds.stale[i] = bounds.stale.back();
    last->liveIndex_ = i;
    v.pop_back();
    bounds.box.pop_back();
    bounds.stale.pop_back();
    c->liveIndex_ = SIZE_MAX;
}

void Collider2D::ShapeChanged() {
    if (liveIndex_ != SIZE_MAX) MarkStale(liveIndex_);
}

void NoteHitTransformMoved(GameObject* owner) {
    // Told once as the world matrix goes out of date, and not again until it was worked out
    // anew, which making the bounds does. The transforms below it hear of it for themselves
    // (or are out of date already).
    if (!owner->MayHave(kKindCollider)) return;
    for (const auto& comp : owner->components())
        if (comp->IsKind(kKindCollider)) {
            const size_t i = static_cast<Collider2D*>(comp.get())->liveIndex_;
            if (i != SIZE_MAX) MarkStale(i);
        }
}

void Collider2D::RefreshBounds() {
    LiveBoundsList& b = Bounds();
    if (!b.anyStale) return;
    const std::vector<Collider2D*>& live = LiveColliders();
    for (size_t i = 0; i < live.size(); ++i)
        if (b.stale[i]) {
            MakeBounds(b.box[i], *live[i]);
            b.stale[i] = 0;
        }
    b.anyStale = false;
}

bool Collider2D::MayContain(Vec2 world) const {
    if (liveIndex_ == SIZE_MAX) return true;
    RefreshBounds();
    return BoxMayHold(Bounds().box[liveIndex_], world);
}

bool Collider2D::AnyMayContainBelow(Vec2 world, const Transform* root) {
    RefreshBounds();
    const std::vector<Collider2D*>& live = LiveColliders();
    const BoundsBox* box = Bounds().box.data();
    for (size_t i = 0, n = live.size(); i < n; ++i) {
        if (!BoxMayHold(box[i], world)) continue;
        for (const Transform* t = live[i]->transform(); t; t = t->parent())
            if (t == root) return true;
    }
    return false;
}

void Collider2D::SetOffset(Vec2 o) {
    if (o == offset_) return;
    offset_ = o;
    ShapeChanged();
    BumpHitStamp();
}

void BoxCollider2D::SetSize(Vec2 s) {
    if (s == size_) return;
    size_ = s;
    ShapeChanged();
    BumpHitStamp();
}

void CircleCollider2D::SetRadius(float r) {
    if (r == radius_) return;
    radius_ = r;
    ShapeChanged();
    BumpHitStamp();
}

Vec2 Collider2D::ToLocal(Vec2 world) const { return transform()->WorldInverse().Apply(world); }

bool BoxCollider2D::OverlapPoint(Vec2 world) const {
    Vec2 p = ToLocal(world) - offset();
    return std::abs(p.x) <= size_.x * 0.5f && std::abs(p.y) <= size_.y * 0.5f;
}

bool CircleCollider2D::OverlapPoint(Vec2 world) const {
    Vec2 p = ToLocal(world) - offset();
    return p.x * p.x + p.y * p.y <= radius_ * radius_;
}

bool BoxCollider2D::LocalBounds(Rect& out) const {
    const Vec2 h{std::abs(size_.x) * 0.5f, std::abs(size_.y) * 0.5f};
    out = Rect{offset().x - h.x, offset().y - h.y, h.x * 2, h.y * 2};
    return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.w) && std::isfinite(out.h);
}

bool CircleCollider2D::LocalBounds(Rect& out) const {
    const float r = std::abs(radius_);
    out = Rect{offset().x - r, offset().y - r, r * 2, r * 2};
    return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.w) && std::isfinite(out.h);
}

void ColliderRaycaster::SetScreenToWorld(std::function<Vec3(Vec2 screen)> fn) {
    screenToWorld_ = std::move(fn);
    BumpHitStamp();
}

void ColliderRaycaster::SetLayerMask(uint32_t mask) {
    if (mask == layerMask_) return;
    layerMask_ = mask;
    BumpHitStamp();
}

void ColliderRaycaster::SetEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    BumpHitStamp();
}

void ColliderRaycaster::Raycast(Vec2 screen, std::vector<PointerHit>& hits) {
    if (!screenToWorld_) return;
    Vec3 w = screenToWorld_(screen);
    std::vector<Found>& found = found_;  // kept from call to call: no allocation per test
    found.clear();
    // Only live colliders can be hit; the order found does not matter, the sort below decides.
    // Their kept world bounds turn most of them away before the collider is read at all.
    Collider2D::RefreshBounds();
    const std::vector<Collider2D*>& live = LiveColliders();
    const BoundsBox* box = Bounds().box.data();
    const Vec2 p = w.xy();
    for (size_t i = 0, n = live.size(); i < n; ++i) {
        if (!BoxMayHold(box[i], p)) continue;
        Collider2D* c = live[i];
        if (!c->isActiveAndEnabled()) continue;
        GameObject* o = c->gameObject();
        if (!o || o->isDestroyed()) continue;
        int layer = o->layer();
        if (layer < 0 || layer >= 32 || !(layerMask_ & (1u << uint32_t(layer)))) continue;
        if (!c->OverlapPoint(p)) continue;
        found.push_back({c, c->transform()->position().z});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.z != b.z) return a.z < b.z;            // nearer first
        return a.c->serial() > b.c->serial();        // later created lies on top
    });
    for (const Found& f : found) hits.push_back({f.c->gameObject(), Vec3(w.x, w.y, f.z), f.z});
}

bool ColliderRaycaster::ScreenToWorld(Vec2 screen, Vec3& world) const {
    if (!screenToWorld_) return false;
    world = screenToWorld_(screen);
    return true;
}

// ----------------------------------------------------------------------------------------
// Input

Input& Input::Get() {
    static Input i;
    return i;
}

void Input::Reset() {
    pending_.clear();
    queue_.clear();
    pointer_ = {};
    present_ = false;
    movedThisFrame_ = false;
    held_ = {};
    down_ = {};
    up_ = {};
    keyHeld_ = {};
    keyDown_ = {};
    keyUp_ = {};
    wheel_ = 0;
    quit_ = false;
    hovered_ = {};
    capture_ = {};
    lastClick_ = {};
    lastFrame_ = 0;
}

void Input::BeginFrame() {
    int64_t frame = Time::frameCount();
    if (frame <= lastFrame_) {
        // A new clock (a new app in the same process): what was held or hovered belongs to the
        // old run. Events injected since then are kept.
        auto keep = std::move(pending_);
        Reset();
        pending_ = std::move(keep);
    }
    lastFrame_ = frame;
    down_ = {};
    up_ = {};
    keyDown_ = {};
    keyUp_ = {};
    wheel_ = 0;
    movedThisFrame_ = false;
    queue_.clear();
    queue_.swap(pending_);
}

namespace {
Vec2 ToPixels(uint32_t windowId, int x, int y) {
    SDL_Window* w = SDL_GetWindowFromID(windowId);
    if (!w) return {float(x), float(y)};
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    int pw = ww, ph = wh;
    if (SDL_Renderer* r = SDL_GetRenderer(w)) SDL_GetRendererOutputSize(r, &pw, &ph);
    if (ww <= 0 || wh <= 0) return {float(x), float(y)};
    return {float(x) * float(pw) / float(ww), float(y) * float(ph) / float(wh)};
}

bool MapButton(uint8_t sdl, PointerButton& out) {
    switch (sdl) {
        case SDL_BUTTON_LEFT: out = PointerButton::Left; return true;
        case SDL_BUTTON_RIGHT: out = PointerButton::Right; return true;
        case SDL_BUTTON_MIDDLE: out = PointerButton::Middle; return true;
        default: return false;
    }
}

bool MapKey(const SDL_Keysym& k, Key& out) {
    if (k.sym == SDLK_ESCAPE || k.sym == SDLK_AC_BACK || k.scancode == SDL_SCANCODE_AC_BACK) {
        out = Key::Back;
        return true;
    }
    if (k.sym == SDLK_KP_ENTER) {
        out = Key::KeypadEnter;
        return true;
    }
    if (k.sym == SDLK_LCTRL) {
        out = Key::LeftCtrl;
        return true;
    }
    return false;
}
}  // namespace

void Input::HandleEvent(const SDL_Event& e) {
    Ev ev{};
    switch (e.type) {
        case SDL_MOUSEMOTION:
            ev.type = EvType::Move;
            ev.pos = ToPixels(e.motion.windowID, e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (!MapButton(e.button.button, ev.button)) return;
            ev.type = e.type == SDL_MOUSEBUTTONDOWN ? EvType::Down : EvType::Up;
            ev.pos = ToPixels(e.button.windowID, e.button.x, e.button.y);
            break;
        case SDL_MOUSEWHEEL:
            ev.type = EvType::Wheel;
            ev.wheel = float(e.wheel.y);
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) ev.wheel = -ev.wheel;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.key.repeat) return;
            if (!MapKey(e.key.keysym, ev.key)) return;
            ev.type = EvType::Key;
            ev.down = e.type == SDL_KEYDOWN;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
                ev.type = EvType::Leave;
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // The key-up of a key held while focus went away never arrives, nor does the
                // release of a button held then: the captures are lost.
                Ev ctrl{};
                ctrl.type = EvType::Key;
                ctrl.key = Key::LeftCtrl;
                ctrl.down = false;
                queue_.push_back(ctrl);
                ev.type = EvType::CaptureLost;
            } else {
                return;
            }
            break;
        case SDL_QUIT: ev.type = EvType::Quit; break;
        default: return;
    }
    queue_.push_back(ev);
}

void Input::Dispatch() {
    // Handlers may inject while we dispatch: those go to pending_ and wait for the next frame.
    std::vector<Ev> events;
    events.swap(queue_);
    for (const Ev& e : events) Apply(e);
    // Objects move under a resting pointer (pieces fall): keep enter/exit up to date, when
    // anything that decides a hit changed since the last test.
    if (present_ && !movedThisFrame_ && (HitStamp() != hoverStamp_ || Camera::ScreenSize() != hoverScreen_)) {
        UpdateHover();
    }
}

void Input::Apply(const Ev& e) {
    switch (e.type) {
        case EvType::Down: PointerDown(e.pos, e.button); break;
        case EvType::Up: PointerUp(e.pos, e.button); break;
        case EvType::Move:
            pointer_ = e.pos;
            present_ = true;
            movedThisFrame_ = true;
            UpdateHover();
            break;
        case EvType::Wheel: wheel_ += e.wheel; break;
        case EvType::Key: {
            size_t k = kidx(e.key);
            if (e.down && !keyHeld_[k]) keyDown_[k] = true;
            if (!e.down && keyHeld_[k]) keyUp_[k] = true;
            keyHeld_[k] = e.down;
            break;
        }
        case EvType::Leave:
            present_ = false;
            movedThisFrame_ = true;
            UpdateHover();
            break;
        case EvType::Quit: quit_ = true; break;
        case EvType::CaptureLost:
            for (int b = 0; b < kPointerButtonCount; ++b) CancelPress(PointerButton(b));
            present_ = false;  // nothing is hovered until the pointer moves again
            movedThisFrame_ = true;
            UpdateHover();
            break;
    }
}

// --- injection -----------------------------------------------------------------------------

void Input::InjectPointerDown(Vec2 s, PointerButton b) { pending_.push_back({EvType::Down, s, b}); }
void Input::InjectCaptureLost() { pending_.push_back({EvType::CaptureLost, pointer_}); }
void Input::InjectPointerMove(Vec2 s) { pending_.push_back({EvType::Move, s}); }
void Input::InjectPointerUp(Vec2 s, PointerButton b) { pending_.push_back({EvType::Up, s, b}); }
void Input::InjectWheel(float delta) {
    Ev e{EvType::Wheel, {}};
    e.wheel = delta;
    pending_.push_back(e);
}
void Input::InjectKey(Key k, bool down) {
    if (k == Key::Count) return;
    Ev e{EvType::Key, {}};
    e.key = k;
    e.down = down;
    pending_.push_back(e);
}
void Input::InjectKeyPress(Key k) {
    InjectKey(k, true);
    InjectKey(k, false);
}
void Input::InjectPointerLeave() { pending_.push_back({EvType::Leave, {}}); }
void Input::InjectQuit() { pending_.push_back({EvType::Quit, {}}); }

// --- raycasters ----------------------------------------------------------------------------

void Input::AddRaycaster(PointerRaycaster* r) {
    if (!r || HasRaycaster(r)) return;
    raycasters_.push_back(r);
    RaycastersChanged();
    BumpHitStamp();
}

void Input::RemoveRaycaster(PointerRaycaster* r) {
    raycasters_.erase(std::remove(raycasters_.begin(), raycasters_.end(), r), raycasters_.end());
    RaycastersChanged();
    BumpHitStamp();
    for (auto& c : capture_)
        if (c.raycaster == r) c.raycaster = nullptr;
}

bool Input::HasRaycaster(const PointerRaycaster* r) const {
    return r && std::find(raycasters_.begin(), raycasters_.end(), r) != raycasters_.end();
}

void Input::RaycastersChanged() { orderValid_ = false; }

bool Input::RaycastTop(Vec2 screen, PointerHit& hit, PointerRaycaster** from) {
    // In descending priority, ties in the order of registration. The order is kept until a
    // raycaster comes, goes or changes its priority; one may do so while we walk them, so the
    // walk goes over a copy (in a kept buffer: no allocation per test).
    if (!orderValid_) {
        order_ = raycasters_;
        std::stable_sort(order_.begin(), order_.end(),
                         [](const PointerRaycaster* a, const PointerRaycaster* b) { return a->priority() > b->priority(); });
        orderValid_ = true;
    }
    std::vector<PointerRaycaster*> order = std::move(walk_);
    order.assign(order_.begin(), order_.end());
    bool found = false;
    for (PointerRaycaster* r : order) {
        if (!HasRaycaster(r) || !r->IsActive()) continue;  // removed by an earlier raycaster
        hitBuffer_.clear();
        r->Raycast(screen, hitBuffer_);
        for (const PointerHit& h : hitBuffer_) {
            if (!h.object || h.object->isDestroyed() || !h.object->activeInHierarchy()) continue;
            hit = h;
            if (from) *from = r;
            found = true;
            break;
        }
        if (found) break;
    }
    walk_ = std::move(order);
    return found;
}

Input::Target Input::FindTarget(Vec2 screen) {
    Target t;
    PointerHit hit;
    PointerRaycaster* from = nullptr;
    if (!RaycastTop(screen, hit, &from)) return t;
    t.hitObject = hit.object->handle();
    t.raycaster = from;
    t.world = hit.worldPosition;
    t.hasWorld = true;
    for (Transform* tr = hit.object->transform(); tr; tr = tr->parent())
        if (HasLiveHandler(tr->gameObject())) {
            t.object = tr->gameObject()->handle();
            break;
        }
    return t;
}

PointerEventData Input::MakeData(const Target& t, PointerButton b, int clicks) const {
    PointerEventData d;
    d.position = pointer_;
    d.pressPosition = pointer_;
    d.button = b;
    d.clickCount = clicks;
    d.worldPosition = t.world;
    d.hasWorldPosition = t.hasWorld;
    d.hitObject = t.hitObject.Get();
    return d;
}

void Input::WorldFor(PointerRaycaster* r, Vec2 screen, PointerEventData& d) const {
    Vec3 w;
    if (HasRaycaster(r) && r->ScreenToWorld(screen, w)) {
        d.worldPosition = w;
        d.hasWorldPosition = true;
    }
}

void Input::Send(GameObject* target, Call call, const PointerEventData& d) {
    ObjectHandle h = target->handle();
    std::vector<PointerHandler*> handlers = target->GetComponents<PointerHandler>();
    for (PointerHandler* ph : handlers) {
        // An earlier handler may have destroyed the object or switched this one off.
        if (!h.Get()) return;
        auto* c = dynamic_cast<Component*>(ph);
        if (!c || !c->isActiveAndEnabled()) continue;
        switch (call) {
            case Call::Down: ph->OnPointerDown(d); break;
            case Call::Up: ph->OnPointerUp(d); break;
            case Call::Enter: ph->OnPointerEnter(d); break;
            case Call::Exit: ph->OnPointerExit(d); break;
            case Call::Click: ph->OnPointerClick(d); break;
        }
    }
}

namespace {
PointerButton HeldButton(const std::array<bool, kPointerButtonCount>& held) {
    for (int i = 0; i < kPointerButtonCount; ++i)
        if (held[size_t(i)]) return PointerButton(i);
    return PointerButton::Left;
}
}  // namespace

bool Input::UpdateHover(Target* found) {
    hoverStamp_ = HitStamp();
    hoverScreen_ = Camera::ScreenSize();
    Target t;
    if (present_) t = FindTarget(pointer_);
    if (found) *found = t;
    if (t.object == hovered_) return true;
    GameObject* old = hovered_.Get();
    hovered_ = t.object;
    PointerButton b = HeldButton(held_);
    if (old) {
        PointerEventData d = MakeData(t, b, 0);
        d.hitObject = nullptr;
        d.hasWorldPosition = false;
        WorldFor(t.raycaster, pointer_, d);
        Send(old, Call::Exit, d);
    }
    // The exit handler may have moved things: enter only what is still the hovered target.
    if (GameObject* now = t.object.Get(); now && hovered_ == t.object) Send(now, Call::Enter, MakeData(t, b, 0));
    return false;
}

void Input::PointerDown(Vec2 pos, PointerButton b) {
    size_t i = idx(b);
    if (held_[i]) PointerUp(pos, b);  // a lost release: close the old press first
    pointer_ = pos;
    present_ = true;
    movedThisFrame_ = true;
    Target t;
    if (!UpdateHover(&t)) t = FindTarget(pos);  // enter/exit handlers ran: ask again
    held_[i] = true;
    down_[i] = true;
    capture_[i] = {t.object, t.hitObject.Get(), t.raycaster, pos};
    if (GameObject* o = t.object.Get()) Send(o, Call::Down, MakeData(t, b, 0));
}

void Input::CancelPress(PointerButton b) {
    size_t i = idx(b);
    if (!held_[i]) return;
    held_[i] = false;
    up_[i] = true;
    Capture cap = capture_[i];
    capture_[i] = {};
    GameObject* o = cap.target.Get();
    if (!o) return;
    // The target hears the release (so it drops its pressed look) but no click follows.
    PointerEventData d = MakeData(Target{}, b, 0);
    d.position = pointer_;
    d.pressPosition = cap.pressPosition;
    WorldFor(cap.raycaster, pointer_, d);
    Send(o, Call::Up, d);
}

void Input::PointerUp(Vec2 pos, PointerButton b) {
    size_t i = idx(b);
    if (!held_[i]) return;
    pointer_ = pos;
    present_ = true;
    movedThisFrame_ = true;
    Target t;
    if (!UpdateHover(&t)) t = FindTarget(pos);  // enter/exit handlers ran: ask again
    held_[i] = false;
    up_[i] = true;
    Capture cap = capture_[i];
    capture_[i] = {};
    GameObject* o = cap.target.Get();
    if (!o) return;  // nothing took the press, or it is gone

    PointerEventData d = MakeData(t, b, 0);
    d.pressPosition = cap.pressPosition;
    if (t.raycaster != cap.raycaster || !t.hasWorld) {
        d.hasWorldPosition = false;
        WorldFor(cap.raycaster, pos, d);
        if (!d.hasWorldPosition && t.hasWorld) {
            d.worldPosition = t.world;
            d.hasWorldPosition = true;
        }
    }
    Send(o, Call::Up, d);

    if (!(t.object == cap.target) || !cap.target.Get()) return;
    double now = Time::time();
    int count = 1;
    if (lastClick_.count > 0 && lastClick_.target == cap.target && lastClick_.button == b &&
        now - lastClick_.time <= kMultiClickSeconds + 1e-6 && (pos - lastClick_.position).Length() <= kMultiClickPixels)
        count = lastClick_.count + 1;
    lastClick_ = {cap.target, b, pos, now, count};
    d.clickCount = count;
    Send(cap.target.Get(), Call::Click, d);
}

}  // namespace engine
