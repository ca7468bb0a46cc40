/*
 * Keeps a UI tree fitted to its camera and answers pointer tests for it. Refresh runs on enable,
 * in Update and LateUpdate and before a hit test: it scales and moves the root, and lays out the
 * anchors only when the viewport, active height or safe area has changed. For the pointer, the
 * raycaster turns the screen point into a world point, walks the tree for colliders that pass the
 * layer and panel tests, sorts them topmost first and appends them with a rank. The root list,
 * safe area override and animation hooks are shared by all roots.
 */
#include "engine/ui/UIRoot.h"

#include <algorithm>
#include <cmath>

#include "engine/render/AnimationClip.h"
#include "engine/render/Camera.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/Widget.h"

namespace engine {

namespace {

std::vector<UIRoot*>& Roots() {
    static std::vector<UIRoot*> roots;
    return roots;
}

std::optional<Rect>& SafeOverride() {
    static std::optional<Rect> r;
    return r;
}

// Animation clips may drive the colour and sprite of UI widgets like those of renderers.
void RegisterAnimationTargets() {
    static bool done = false;
    // The hooks look up the object they are given, so one set serves every root and only the first
    // constructor adds it.
    if (done) return;
    done = true;
    AnimationTargets::Hooks h;
    h.getColor = [](GameObject& o, Color& out) {
        if (auto* w = o.GetComponent<Widget>()) {
            out = w->color();
            return true;
        }
        return false;
    };
    h.setColor = [](GameObject& o, Color c) {
        if (auto* w = o.GetComponent<Widget>()) w->SetColor(c);
    };
    h.setSprite = [](GameObject& o, const std::string& sprite) {
        if (auto* s = o.GetComponent<UISprite>()) {
            s->SetSprite(sprite);
            return true;
        }
        return false;
    };
    AnimationTargets::Add(std::move(h));
}

}  // namespace

UIRoot::UIRoot() {
    AddKind(kKindPointer);  // owns the raycaster of its tree
    Roots().push_back(this);
    RegisterAnimationTargets();
}

UIRoot::~UIRoot() {
    auto& r = Roots();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

const std::vector<UIRoot*>& UIRoot::All() { return Roots(); }

UIRoot* UIRoot::Find(const GameObject* obj) {
    for (const Transform* t = obj ? obj->transform() : nullptr; t; t = t->parent())
        if (auto* r = t->gameObject()->GetComponent<UIRoot>()) return r;
    return nullptr;
}

Camera* UIRoot::ResolveCamera() const {
    if (camera) return camera;
    return gameObject() ? Camera::ForLayer(gameObject()->layer()) : nullptr;
}

namespace {

Vec2 ViewportSize(const Camera* cam) {
    if (cam) {
        Rect p = cam->pixelRect();
        if (p.w > 0 && p.h > 0) return {p.w, p.h};
    }
    Vec2 s = Camera::ScreenSize();
    // At least one pixel each way, so the callers' divisions by height and by aspect stay defined.
    return {std::max(1.0f, s.x), std::max(1.0f, s.y)};
}

}  // namespace

float UIRoot::activeHeight() const { return ActiveHeightFor(ViewportSize(ResolveCamera())); }

float UIRoot::ActiveHeightFor(Vec2 vp) const {
    const float aspect = vp.x / vp.y;
    const float refAspect = manualHeight > 0 ? manualWidth / manualHeight : aspect;
    bool byWidth = fitWidth && !fitHeight;
    // With the reference 640 x 1136 the aspect is about 0.563. A 500 x 1000 screen is narrower
    // (0.5), so the width decides: 640 / 0.5 = 1280 units high. A 1000 x 1000 screen is wider and
    // keeps 1136.
    if (fitWidth && fitHeight) byWidth = aspect < refAspect;
    if (byWidth) return aspect > 0 ? manualWidth / aspect : manualHeight;
    if (fitHeight) return manualHeight;
    return vp.y;  // pixel perfect
}

float UIRoot::unitScale() const {
    const Camera* cam = ResolveCamera();
    // The orthographic size is half the visible height. Size 1 and 1136 units give a scale of 2 /
    // 1136, about 0.00176; without a camera the same size is assumed.
    const float worldHeight = cam ? cam->orthographicSize() * 2.0f : 2.0f;
    const float h = activeHeight();
    return h > 0 ? worldHeight / h : 1.0f;
}

float UIRoot::PixelsToUnits(float pixels) const {
    const Vec2 vp = ViewportSize(ResolveCamera());
    return pixels * activeHeight() / vp.y;
}

Rect UIRoot::ScreenRectLocal() const {
    const Vec2 vp = ViewportSize(ResolveCamera());
    const float h = activeHeight();
    const float w = h * vp.x / vp.y;
    return Rect{-w * 0.5f, -h * 0.5f, w, h};
}

Rect UIRoot::SafeAreaPixels() {
    if (SafeOverride()) return *SafeOverride();
    Vec2 s = Camera::ScreenSize();
    return Rect{0, 0, s.x, s.y};
}

void UIRoot::SetSafeAreaOverride(std::optional<Rect> pixels) { SafeOverride() = pixels; }

Rect UIRoot::SafeAreaLocal() const {
    const Camera* cam = ResolveCamera();
    const Vec2 screen = Camera::ScreenSize();
    Rect vp = cam ? cam->pixelRect() : Rect{0, 0, screen.x, screen.y};
    if (vp.w <= 0 || vp.h <= 0) vp = Rect{0, 0, std::max(1.0f, screen.x), std::max(1.0f, screen.y)};
    const Rect safe = SafeAreaPixels();
    const float k = activeHeight() / vp.h;  // UI units per pixel
    // Pixels (top-left origin, y down) to root units (centre origin, y up).
    const float cx = vp.x + vp.w * 0.5f, cy = vp.y + vp.h * 0.5f;
    const float x0 = (safe.x - cx) * k, x1 = (safe.x + safe.w - cx) * k;
    // On a 640 x 1136 screen with k = 1 and a safe area starting 40 pixels down and 1096 high, cy
    // is 568, so yTop = 528 and yBottom = -568. y flips, which makes the bottom edge the rect's
    // origin.
    const float yTop = (cy - safe.y) * k, yBottom = (cy - (safe.y + safe.h)) * k;
    return Rect{x0, yBottom, x1 - x0, yTop - yBottom};
}

void UIRoot::Refresh() {
    if (!gameObject()) return;
    // The camera and the viewport once, for the scale and the layout alike (what unitScale()
    // and activeHeight() answer).
    const Camera* cam = ResolveCamera();
    const Vec2 screen = ViewportSize(cam);
    const float h = ActiveHeightFor(screen);
    const float worldHeight = cam ? cam->orthographicSize() * 2.0f : 2.0f;
    const float s = h > 0 ? worldHeight / h : 1.0f;
    Transform* tr = transform();
    tr->SetLocalScale({s, s, 1});
    if (cam) {
        Vec3 cp = cam->transform()->position();
        Vec3 p = tr->position();
        // The root keeps its own z and is moved only when x or y differ, so a still camera causes
        // no position change.
        if (p.x != cp.x || p.y != cp.y) tr->SetPosition({cp.x, cp.y, p.z});
    }
    const Rect safe = SafeAreaPixels();
    // A change of orthographic size alone only changes the scale: lengths in UI units stay the
    // same, so the anchors need no new layout. A new safe area override is picked up here too.
    if (screen != lastScreen_ || h != lastHeight_ || safe.x != lastSafe_.x || safe.y != lastSafe_.y ||
        safe.w != lastSafe_.w || safe.h != lastSafe_.h) {
        // Stored before the layout, so a Refresh reached from UpdateAnchors finds nothing changed
        // and does not start another pass.
        lastScreen_ = screen;
        lastHeight_ = h;
        lastSafe_ = safe;
        UpdateAllAnchors();
    }
}

namespace {

void AnchorRec(GameObject* obj) {
    // Inactive subtrees are left as they are. Parents come before children, so a child that reads
    // its parent finds it already laid out.
    if (!obj->activeInHierarchy()) return;
    for (Widget* w : obj->GetComponents<Widget>())
        if (w->isActiveAndEnabled()) w->UpdateAnchors();
    for (Transform* ch : obj->transform()->children()) AnchorRec(ch->gameObject());
}

}  // namespace

void UIRoot::UpdateAllAnchors() { AnchorRec(gameObject()); }

void UIRoot::Awake() {
    if (!raycaster_) raycaster_ = std::make_unique<UIRaycaster>(this);
}

void UIRoot::OnEnable() {
    // No positive active height equals -1, so the comparison in Refresh is sure to see a change
    // and the anchors are laid out.
    lastHeight_ = -1;  // lay out again on (re)activation
    Refresh();
}

void UIRoot::Update() { Refresh(); }
// The second pass follows a camera that was moved or resized since Update.
void UIRoot::LateUpdate() { Refresh(); }

// --- raycaster ----------------------------------------------------------------------------

bool UIRaycaster::IsActive() const {
    return root_ && root_->isActiveAndEnabled() && root_->ResolveCamera() != nullptr;
}

bool UIRaycaster::ScreenToWorld(Vec2 screen, Vec3& world) const {
    const Camera* cam = root_ ? root_->ResolveCamera() : nullptr;
    if (!cam) return false;
    world = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
    return true;
}

namespace {

// The sort keys of one hit, in the order Collect compares them; objects without a panel have 0 for
// the panel keys.
struct Candidate {
    GameObject* obj;
    Vec3 world;
    int layer, order, panelDepth;
    uint64_t panelSerial;
    int depth;
    int visit;
};

int MaxWidgetDepthBelow(GameObject* obj, const UIPanel* panel, bool& found) {
    // INT32_MIN is only the start for max; `found` tells whether a widget was seen at all. Widgets
    // of a nested panel do not count, since Find gives another panel for them.
    int best = INT32_MIN;
    if (obj->MayHave(kKindWidget))
        for (Widget* w : obj->GetComponents<Widget>())
            if (w->isActiveAndEnabled() && UIPanel::Find(obj) == panel) {
                best = std::max(best, w->depth());
                found = true;
            }
    for (Transform* ch : obj->transform()->children())
        if (ch->gameObject()->activeInHierarchy()) best = std::max(best, MaxWidgetDepthBelow(ch->gameObject(), panel, found));
    return best;
}

// `point`: only colliders over this world point count (nullptr: every collider, tested at its
// own object's position for the panel's clip area). Called on an object active in the
// hierarchy; its children are then active exactly when they are active themselves.
void HitRec(GameObject* obj, const Camera& cam, const Vec2* point, float z, int& visit, std::vector<Candidate>& out) {
    // Counts in pre-order, so a child gets a higher number than its parent, and a later sibling a
    // higher one than an earlier.
    ++visit;
    if (obj->MayHave(kKindCollider)) {
        for (const auto& comp : obj->components()) {
            // Only Collider2D's constructor gives a component the collider kind.
            if (!comp->IsKind(kKindCollider)) continue;
            auto* col = static_cast<Collider2D*>(comp.get());
            const Vec2 world = point ? *point : obj->transform()->position().xy();
            // (a destroyed component is never active and enabled)
            if (!col->isActiveAndEnabled() || !cam.DrawsLayer(obj->layer()) ||
                (point && (!col->MayContain(world) || !col->OverlapPoint(world))))
                continue;
            UIPanel* panel = UIPanel::Find(obj);
            if (panel && (!panel->isActiveAndEnabled() || !panel->IsVisibleAt(world))) continue;
            int depth = 0;
            if (auto* w = obj->GetComponent<Widget>(); w && w->isActiveAndEnabled()) {
                depth = w->depth();
            } else {
                bool found = false;
                int d = MaxWidgetDepthBelow(obj, panel, found);
                if (found) depth = d;
            }
            Candidate c{obj, Vec3{world.x, world.y, z}, panel ? panel->sortingLayer() : 0,
                        panel ? panel->sortingOrder() : 0, panel ? panel->depth() : 0, panel ? panel->serial() : 0,
                        depth, visit};
            out.push_back(c);
            // One hit per object: a collider that fails lets the next one on the object try, and
            // the first that passes ends the search.
            break;
        }
    }
    for (Transform* ch : obj->transform()->children()) {
        GameObject* c = ch->gameObject();
        // A subtree without colliders has nothing to hit (`visit` only orders the hits).
        if (c->activeSelf() && c->MayHaveColliderInTree()) HitRec(c, cam, point, z, visit, out);
    }
}

}  // namespace

void UIRaycaster::Raycast(Vec2 screen, std::vector<PointerHit>& hits) {
    const Camera* cam = root_ && root_->isActiveAndEnabled() ? root_->ResolveCamera() : nullptr;
    if (!cam) return;  // not active (see IsActive)
    // Must come before the point tests: moving or scaling the root moves the colliders under it.
    root_->Refresh();
    const Vec2 w = cam->ScreenToWorldPoint({screen.x, screen.y, 0}).xy();
    // Most of the time no collider of this tree lies anywhere near the pointer: the kept world
    // bounds of the live colliders say so without the walk over the tree.
    if (!Collider2D::AnyMayContainBelow(w, root_->transform())) return;
    Collect(*cam, &w, hits);
}

void UIRaycaster::AllTargets(std::vector<PointerHit>& hits) {
    if (!IsActive()) return;
    root_->Refresh();
    Collect(*root_->ResolveCamera(), nullptr, hits);
}

namespace {
// The candidates of the last hit test, kept for their room: a test in a test takes its own.
std::vector<Candidate>& CandidateBuffer() {
    static std::vector<Candidate> buffer;
    return buffer;
}
}  // namespace

void UIRaycaster::Collect(const Camera& cam, const Vec2* world, std::vector<PointerHit>& hits) {
    // Moved out, so a hit test started during this one finds an empty buffer instead of this list.
    std::vector<Candidate> found = std::move(CandidateBuffer());
    found.clear();
    int visit = 0;
    if (root_->gameObject()->activeInHierarchy())
        HitRec(root_->gameObject(), cam, world, root_->transform()->position().z, visit, found);
    // Visit numbers are unique within a walk, so no two candidates tie and an unstable sort still
    // gives a fixed order.
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        if (a.layer != b.layer) return a.layer > b.layer;
        if (a.order != b.order) return a.order > b.order;
        if (a.panelDepth != b.panelDepth) return a.panelDepth > b.panelDepth;
        if (a.panelSerial != b.panelSerial) return a.panelSerial > b.panelSerial;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.visit > b.visit;
    });
    float rank = 0;
    // Appends, leaving earlier hits in place; ranks start at 0 for the topmost in each call.
    for (const Candidate& c : found) hits.push_back(PointerHit{c.obj, c.world, rank++});
    CandidateBuffer() = std::move(found);
}

}  // namespace engine
