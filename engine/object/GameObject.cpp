/*
 * Keeps a scene's objects, their transform tree and their components, and runs the components'
 * hooks in creation order. A Scene owns its objects in numbered slots, and an ObjectHandle finds
 * one through slot index, generation and scene id, so a stale handle yields null. Changes to
 * activation, parent or enabled flag end in Component::RefreshLive, which settles live_, calls
 * Awake, OnEnable or OnDisable and updates the scene's hook lists; the Run methods walk those
 * lists. Destroying has two steps: Destroy marks the subtree and calls its hooks at once, and
 * FlushDestroyed frees the memory later. Cached matrices, handle lookups and hit tests learn of
 * changes through dirty flags and stamps, so code that writes such fields directly must also mark
 * or bump them.
 */
#include "engine/object/GameObject.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/routine/Routine.h"

namespace engine {

namespace {
// The scene that new objects join and that handles are resolved against. It is not owned here: a
// scene enters itself when built and takes itself out when destroyed.
Scene* g_current = nullptr;

// Activation hooks (Awake, OnEnable, OnDisable, OnDestroy) on the stack: while any runs, a
// component's live state may lag behind its object's for a moment (the pass that runs the
// hook has not reached it yet).
int g_activationDepth = 0;
// The count is tied to scope so that early returns, as in RefreshLive after Awake, still take it
// back. It is a count and not a flag because hooks may start further passes inside a running one.
struct ActivationPass {
    ActivationPass() { ++g_activationDepth; }
    ~ActivationPass() { --g_activationDepth; }
    ActivationPass(const ActivationPass&) = delete;
    ActivationPass& operator=(const ActivationPass&) = delete;
};

// The components a loop visits (a hook list, an object's components) lie apart in memory, and
// the loops spent most of their own time waiting for each one's first read: the next one is
// asked for while one is handled. Its pointer to its class and the fields the loops read may
// sit on two cache lines.
inline void PrefetchComponent(const Component* c) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(c);
    __builtin_prefetch(reinterpret_cast<const char*>(c) + sizeof(Component) - 1);
#else
    (void)c;
#endif
}

// Built on first use, so a template can be registered from another file's static initialiser
// without depending on the order in which files are initialised.
std::unordered_map<std::string, Scene::TemplateBuilder>& Templates() {
    static std::unordered_map<std::string, Scene::TemplateBuilder> t;
    return t;
}
}  // namespace

// ----------------------------------------------------------------------------------------
// ObjectHandle

GameObject* ObjectHandle::Get() const {
    // The test for 0 is needed: a destroyed object's entry in liveGeneration_ is 0 too, so an
    // empty handle carrying the scene's id would otherwise match a dead slot in ResolveLive.
    if (generation == 0 || !g_current) return nullptr;
    return g_current->ResolveLive(*this);
}

// ----------------------------------------------------------------------------------------
// Transform

Transform* Transform::Find(const std::string& name) const {
    // The name may be a path: "Panel/Icon" looks for a direct child "Panel" and then searches it
    // for "Icon". When several children share the first name, a failure below one of them moves on
    // to the next.
    auto slash = name.find('/');
    std::string head = name.substr(0, slash);
    for (Transform* c : children_) {
        if (c->owner_->name() == head) {
            if (slash == std::string::npos) return c;
            if (Transform* r = c->Find(name.substr(slash + 1))) return r;
        }
    }
    return nullptr;
}

int Transform::GetSiblingIndex() const {
    // A root has no sibling list, so it answers 0 whatever other roots exist.
    if (!parent_) return 0;
    auto& v = parent_->children_;
    return int(std::find(v.begin(), v.end(), this) - v.begin());
}

void Transform::SetAsLastSibling() {
    if (!parent_) return;
    auto& v = parent_->children_;
    v.erase(std::find(v.begin(), v.end(), this));
    v.push_back(this);
    BumpHitStamp();  // hits that tie are ordered by the hierarchy
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // The walk starts at the new parent itself, so parenting an object to itself is refused as
    // well. A cycle would make every loop that climbs parent_ endless.
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) {
            Log::Error("Transform::SetParent: cannot parent an object under its own child");
            return;
        }
    // World values are read before relinking because they are worked out through the old parent
    // chain. Without worldPositionStays the local values are kept, and the object lands wherever
    // the new parent puts them.
    Vec3 wp{};
    float wr = 0;
    Vec3 ws{};
    if (worldPositionStays) {
        wp = position();
        wr = rotationZ();
        ws = lossyScale();
    }
    // The subtree's counts leave the old ancestors and join the new ones as one sum; the counts
    // inside the subtree stay as they are.
    const int64_t colliders = owner_->collidersInTree_, hits = hitsInTree_;
    if (parent_) {
        auto& v = parent_->children_;
        v.erase(std::find(v.begin(), v.end(), this));
        if (colliders || hits) parent_->owner_->CountInTree(-colliders, -hits);
    }
    // The link is set before UpdateActiveInHierarchy, which reads the active state through it. The
    // hooks wait until the end of the method, when place and counts are settled.
    parent_ = parent;
    const bool wasActive = owner_->activeInHierarchy_;
    owner_->UpdateActiveInHierarchy();
    Touched();
    // Also without a collider in the subtree: the widgets below a collider give it its depth.
    BumpHitStamp();
    if (parent_) {
        parent_->children_.push_back(this);
        if (colliders || hits) parent_->owner_->CountInTree(colliders, hits);
    }
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotationZ(wr);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::One();
        // Divides the wanted world scale by the parent's, axis by axis: world scale 2 under a
        // parent of scale 4 gives local 0.5. On an axis where the parent's scale is 0 the world
        // value is taken as it is, which avoids the division.
        localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                       ps.z != 0 ? ws.z / ps.z : ws.z};
        Touched();
    }
    // A move that leaves the subtree as active as it was changes no component's live state,
    // unless an activation pass is under way and has not reached every component yet.
    if (owner_->activeInHierarchy_ != wasActive || g_activationDepth > 0) owner_->RefreshHierarchy();
}

Affine2 Transform::LocalMatrix() const {
    // Only x, y, the z rotation and the x and y scale go into the matrix; depth is added up
    // separately in WorkOutWorld and position().
    if (!localValid_) {
        local_ = Affine2::TRS(localPosition_.xy(), localRotationZ_, {localScale_.x, localScale_.y});
        localValid_ = true;
    }
    return local_;
}

namespace {
uint64_t g_sceneStamp = 1;
}  // namespace

uint64_t SceneStamp() { return g_sceneStamp; }
void BumpSceneStamp() { ++g_sceneStamp; }

// A set subtreeDirty_ means that everything below is marked already, so repeated moves of a parent
// stop here at once. This relies on WorkOutWorld clearing the flag on each ancestor of a transform
// it brings up to date; otherwise the next move would not reach that transform.
void Transform::MarkWorldDirty() {
    if (subtreeDirty_) return;
    worldDirty_ = true;
    subtreeDirty_ = true;
    if (hitsInTree_) NoteHitTransformMoved(owner_);
    for (Transform* c : children_) c->MarkWorldDirty();
}

// The ancestors' own world matrices are not stored on the way up, so they keep worldDirty_ and are
// worked out when they are asked for.
Affine2 Transform::WorkOutWorld() const {
    // Multiplied from the object up, as always, so the figures come out the same to the bit.
    // z adds up in the same order as position() adds it.
    Affine2 m = LocalMatrix();
    float z = localPosition_.z;
    for (Transform* p = parent_; p; p = p->parent_) {
        m = p->LocalMatrix() * m;
        z += p->localPosition_.z;
        p->subtreeDirty_ = false;  // something below it is up to date again
    }
    world_ = m;
    worldZ_ = z;
    worldDirty_ = false;
    subtreeDirty_ = false;
    // Tells WorkOutInverse that its kept inverse belongs to an older matrix.
    ++worldVersion_;
    return world_;
}

Affine2 Transform::WorkOutInverse() const {
    // Called for its effect on world_ and worldVersion_, which must be current before the versions
    // are compared.
    WorldMatrix();
    if (inverseVersion_ != worldVersion_) {
        worldInverse_ = world_.Inverse();
        inverseVersion_ = worldVersion_;
    }
    return worldInverse_;
}

// Depth is a plain sum, neither scaled nor rotated: local z -1 under a parent at z 10 gives 9. The
// kept worldZ_ counts only while worldDirty_ is false; otherwise the sum is made again without
// working out the matrix.
Vec3 Transform::position() const {
    Vec2 p = parent_ ? parent_->WorldMatrix().Apply(localPosition_.xy()) : localPosition_.xy();
    if (!worldDirty_) return {p.x, p.y, worldZ_};
    float z = localPosition_.z;
    for (Transform* t = parent_; t; t = t->parent_) z += t->localPosition_.z;
    return {p.x, p.y, z};
}

void Transform::SetPosition(Vec3 world) {
    if (!parent_) {
        SetLocalPosition(world);
        return;
    }
    // Undoes position(): x and y go back through the parent's inverse matrix, while z needs just a
    // subtraction because depth adds up.
    Vec2 l = parent_->WorldInverse().Apply(world.xy());
    SetLocalPosition({l.x, l.y, world.z - parent_->position().z});
}

// The angles are added without wrapping, so 350 under a parent at 20 gives 370. SetRotationZ
// subtracts the same parent sum.
float Transform::rotationZ() const {
    float r = localRotationZ_;
    for (Transform* t = parent_; t; t = t->parent_) r += t->localRotationZ_;
    return r;
}

void Transform::SetRotationZ(float deg) {
    SetLocalRotationZ(deg - (parent_ ? parent_->rotationZ() : 0.0f));
}

// Multiplies axis by axis and leaves rotation out, so under a rotated parent with unequal scales
// the result does not describe the real shape.
Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    for (Transform* t = parent_; t; t = t->parent_)
        s = {s.x * t->localScale_.x, s.y * t->localScale_.y, s.z * t->localScale_.z};
    return s;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    Vec2 p = WorldMatrix().Apply(local.xy());
    // The object's scale does not touch z, so a local z of 2 is 2 units of world depth whatever
    // the scale; InverseTransformPoint subtracts accordingly.
    return {p.x, p.y, position().z + local.z};
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec2 p = WorldInverse().Apply(world.xy());
    return {p.x, p.y, world.z - position().z};
}

// ----------------------------------------------------------------------------------------
// Component

// A component that takes part in hit tests went live or stopped being live.
void GameObject::NoteHitLive(Component* c) {
    // Callers write live_ before coming here, since the collider registry is given the value it
    // holds now.
    BumpHitStamp();
    // Only Collider2D's constructor gives a component the collider kind.
    if (c->kinds_ & kKindCollider) Collider2D::SetLive(static_cast<Collider2D*>(c), c->live_);
}

Component::~Component() {
    // Both schedulers file their entries under this pointer, so the entries have to go before the
    // memory does.
    RoutineScheduler::Get().RemoveOwner(this);
    DelayedCalls::Get().RemoveOwner(this);
}

Transform* Component::transform() const { return owner_ ? owner_->transform() : nullptr; }

void Component::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    RefreshLive();
}

// A component is live when its object is active in the hierarchy and not being destroyed, and its
// own flag is on. Calling this again without a change calls no hook, so callers may run it over
// whole subtrees.
void Component::RefreshLive() {
    if (destroyed_ || !owner_) return;
    ActivationPass pass;
    bool objectActive = owner_->activeInHierarchy() && !owner_->destroyPending_;
    // Awake depends on the object alone: a disabled component on an active object is awoken too,
    // and gets OnEnable later when it is switched on. The flag is set first so that a nested call
    // does not awaken it twice.
    if (objectActive && !awoken_) {
        awoken_ = true;
        Awake();
        // Awake may have destroyed the component or switched its object off, and objectActive was
        // worked out before that.
        if (destroyed_ || !owner_->activeInHierarchy()) return;
    }
    bool want = objectActive && enabled_;
    if (want != live_) {
        // Written before the hook, so a hook that comes back here, say through SetActive, compares
        // against the new state and is not called a second time for the same change.
        live_ = want;
        BumpSceneStamp();
        if (kinds_ & kKindsForHits) GameObject::NoteHitLive(this);
        if (scene_) scene_->SetLive(this, want);
        if (want) {
            OnEnable();
        } else {
            OnDisable();
        }
    }
    // Routines stop with their object, not with the component's enabled flag.
    if (!objectActive) StopAllRoutines();
}

// The empty base hooks: reaching one means the class has nothing to do there.
void Component::Update() { NoHook(kUpdate); }
void Component::LateUpdate() { NoHook(kLateUpdate); }
void Component::FixedUpdate() { NoHook(kFixedUpdate); }

// Learns per component, at run time, that a hook is empty: the first call reaches the base
// version, and the component then leaves that list. An override must therefore not call its base
// version, or it will be dropped from the loop as well.
void Component::NoHook(Hook h) {
    noHooks_ |= uint8_t(1u << h);
    if (scene_ && live_) scene_->SetListed(this, h, scene_->WantsHook(this, h));
}

void Component::SetLateUpdateIdle(bool idle) {
    const uint8_t bit = uint8_t(1u << kLateUpdate);
    if (bool(idleHooks_ & bit) == idle) return;
    idleHooks_ = uint8_t(idle ? idleHooks_ | bit : idleHooks_ & ~bit);
    // For a component that is not live the bit is enough; SetLive asks WantsHook when it comes on.
    if (scene_ && live_) scene_->SetListed(this, kLateUpdate, scene_->WantsHook(this, kLateUpdate));
}

// Delayed calls are filed under the component as owner, which lets CancelInvoke, DestroyComponent
// and the destructor drop them together.
uint64_t Component::Invoke(std::function<void()> fn, float seconds) {
    return DelayedCalls::Get().Add(this, std::move(fn), seconds, -1);
}
uint64_t Component::InvokeRepeating(std::function<void()> fn, float delay, float interval) {
    return DelayedCalls::Get().Add(this, std::move(fn), delay, interval);
}
void Component::CancelInvoke() { DelayedCalls::Get().RemoveOwner(this); }
void Component::CancelInvoke(uint64_t id) { DelayedCalls::Get().Cancel(id); }
bool Component::IsInvoking() const { return DelayedCalls::Get().HasOwner(this); }

// ----------------------------------------------------------------------------------------
// GameObject

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() = default;

// The scene owns the new object and the returned pointer is borrowed. Returns null when no scene
// is current.
GameObject* GameObject::Create(std::string name, Transform* parent) {
    Scene* s = Scene::Current();
    if (!s) {
        Log::Error("GameObject::Create without a current scene");
        return nullptr;
    }
    GameObject* o = s->Adopt(std::unique_ptr<GameObject>(new GameObject(std::move(name))));
    if (parent) {
        // Linked by hand instead of through SetParent: the object has no components yet, so there
        // are no counts to move and no hooks to call. The local values apply relative to the
        // parent.
        o->transform_.parent_ = parent;
        o->UpdateActiveInHierarchy();
        BumpSceneStamp();
        parent->children_.push_back(&o->transform_);
        o->layer_ = parent->gameObject()->layer_;
    }
    return o;
}

// Runs in full passes over the subtree: mark, then OnDisable, then OnDestroy. Objects stay in
// memory until FlushDestroyed, so pointers held during the current pass can still be read, while
// handles stop resolving at once. A second call for the same object does nothing.
void GameObject::Destroy(GameObject* obj) {
    if (!obj || obj->destroyPending_) return;
    ActivationPass pass;
    Scene* s = Scene::Current();
    // Mark the whole subtree first so that hooks see a consistent state.
    std::vector<GameObject*> stack{obj};
    std::vector<GameObject*> all;
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (o->destroyPending_) continue;
        all.push_back(o);
        for (Transform* c : o->transform_.children_) stack.push_back(c->owner_);
    }
    if (!all.empty()) BumpHandleStamp();
    for (GameObject* o : all) {
        o->destroyPending_ = true;
        // Makes ResolveLive fail from now on. The slot keeps its generation, so Resolve still
        // finds the object when FlushDestroyed comes to free it.
        if (o->scene_) o->scene_->liveGeneration_[o->handle_.index] = 0;
    }
    for (GameObject* o : all) {
        for (auto& c : o->components_) {
            if (c->live_) {
                // The hook lists are left alone here; a running ForEachLive passes over the
                // component because live_ is false, and FlushDestroyed takes the entry out.
                c->live_ = false;
                BumpSceneStamp();
                if (c->kinds_ & kKindsForHits) GameObject::NoteHitLive(c.get());
                c->OnDisable();
            }
            c->StopAllRoutines();
        }
    }
    // A component that was not awoken gets no OnDestroy, which keeps the two hooks paired.
    for (GameObject* o : all)
        for (auto& c : o->components_)
            if (c->awoken_ && !c->destroyed_) {
                c->OnDestroy();
            }
    // The top object is enough, as FreeTree takes its children along. A handle is queued, not a
    // pointer, because the object may be freed with an ancestor before its turn.
    if (s) s->pendingDestroy_.push_back(obj->handle_);
}

// Flushes the whole queue, so objects destroyed earlier and still waiting are freed here as well.
// Pointers to them are invalid afterwards.
void GameObject::DestroyImmediate(GameObject* obj) {
    if (!obj) return;
    Destroy(obj);
    if (Scene* s = Scene::Current()) s->FlushDestroyed();
}

void GameObject::SetLayer(int layer, bool includeChildren) {
    if (layer_ != layer) BumpHitStamp();  // cameras and raycasters pick layers
    layer_ = layer;
    // Goes down even when this object already had the layer, since its children may be on others.
    if (includeChildren)
        for (Transform* c : transform_.children_) c->owner_->SetLayer(layer, true);
}

// Changes flags and calls no hooks; SetActive and SetParent follow it with RefreshHierarchy. An
// object whose own flag is on stays inactive under an inactive parent.
void GameObject::UpdateActiveInHierarchy() {
    const Transform* p = transform_.parent_;
    const bool now = activeSelf_ && (!p || p->owner_->activeInHierarchy_);
    if (now == activeInHierarchy_) return;  // nothing below changes either
    activeInHierarchy_ = now;
    for (Transform* c : transform_.children_) c->owner_->UpdateActiveInHierarchy();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active || destroyPending_) return;
    activeSelf_ = active;
    // The flags of the whole subtree are settled before the first hook runs, so a hook that looks
    // at a child or parent sees the final state.
    UpdateActiveInHierarchy();
    RefreshHierarchy();
}

// An object's own components come before its children, so a parent's OnEnable and OnDisable run
// ahead of those below it.
void GameObject::RefreshHierarchy() {
    ActivationPass pass;
    // Components may add children or change activation from inside their hooks; iterate by index.
    for (size_t i = 0; i < components_.size(); ++i) {
        if (i + 1 < components_.size()) PrefetchComponent(components_[i + 1].get());
        components_[i]->RefreshLive();
    }
    for (size_t i = 0; i < transform_.children_.size(); ++i) transform_.children_[i]->owner_->RefreshHierarchy();
}

// Takes ownership. RefreshLive must come last: it needs owner_, the kinds and the scene
// registration, and it may run Awake and OnEnable before this returns.
void GameObject::AttachComponent(std::unique_ptr<Component> c) {
    c->owner_ = this;
    if (dynamic_cast<PointerHandler*>(c.get())) c->kinds_ |= kKindPointer;
    kinds_ |= c->kinds_;
    // A collider adds to both counts, a camera to the hit count alone.
    if (c->kinds_ & (kKindCollider | kKindCamera)) CountInTree(c->kinds_ & kKindCollider ? 1 : 0, 1);
    Component* raw = c.get();
    components_.push_back(std::move(c));
    if (Scene* s = Scene::Current()) s->RegisterComponent(raw);
    raw->RefreshLive();
}

// Adds to this object and each ancestor. The counts are unsigned, so a caller must take away
// exactly what was added before: 3 with -2 leaves 1, but going below zero would wrap to a huge
// count.
void GameObject::CountInTree(int64_t colliders, int64_t hits) {
    for (Transform* t = &transform_; t; t = t->parent_) {
        t->owner_->collidersInTree_ = uint32_t(int64_t(t->owner_->collidersInTree_) + colliders);
        t->hitsInTree_ = uint32_t(int64_t(t->hitsInTree_) + hits);
    }
}

void GameObject::DestroyComponent(Component* c) {
    for (auto& p : components_) {
        if (p.get() != c || c->destroyed_) continue;
        ActivationPass pass;
        if (c->live_) {
            c->live_ = false;
            BumpSceneStamp();
            if (c->kinds_ & kKindsForHits) GameObject::NoteHitLive(c);
            c->OnDisable();
        }
        c->StopAllRoutines();
        if (c->awoken_) c->OnDestroy();
        c->destroyed_ = true;  // freed with its object; skipped by lookups and updates
        // The destructor does this too, but it runs when the object is freed; until then routines
        // and delayed calls would go on for a destroyed component.
        RoutineScheduler::Get().RemoveOwner(c);
        DelayedCalls::Get().RemoveOwner(c);
        return;
    }
}

// ----------------------------------------------------------------------------------------
// Scene

Scene::Scene() {
    static uint32_t s_nextId = 1;
    // Handles carry this id, so a handle from one scene does not resolve in another even when slot
    // and generation agree.
    id_ = s_nextId++;
    g_current = this;
    BumpHandleStamp();
}

Scene::~Scene() {
    Scene* prev = g_current;
    // Destroy queues its objects with the current scene, and hooks resolve handles through it, so
    // this scene must be current while it is taken down. The former one is put back afterwards, or
    // null if it was this one.
    g_current = this;
    // Destroy every root (children go with them).
    for (auto& s : slots_)
        if (s.obj && !s.obj->transform_.parent_ && !s.obj->destroyPending_) GameObject::Destroy(s.obj.get());
    FlushDestroyed();
    g_current = (prev == this) ? nullptr : prev;
    BumpHandleStamp();
}

Scene* Scene::Current() { return g_current; }
void Scene::SetCurrent(Scene* s) {
    g_current = s;
    // What ObjectHandle::Get answers depends on the current scene, so kept answers are out of
    // date.
    BumpHandleStamp();
}

GameObject* Scene::Adopt(std::unique_ptr<GameObject> obj) {
    uint32_t idx;
    if (!freeSlots_.empty()) {
        idx = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        idx = uint32_t(slots_.size());
        slots_.push_back({});
    }
    Slot& s = slots_[idx];
    s.obj = std::move(obj);
    // A reused slot has a new generation: if slot 4 was freed at generation 1, its next object
    // gets {4, 2} and an old {4, 1} no longer matches.
    s.obj->handle_ = {idx, s.generation, id_};
    s.obj->scene_ = this;
    if (liveGeneration_.size() <= idx) liveGeneration_.resize(idx + 1, 0);
    liveGeneration_[idx] = s.generation;
    return s.obj.get();
}

GameObject* Scene::ResolveLive(ObjectHandle h) const {
    if (h.scene != id_ || h.index >= liveGeneration_.size() || liveGeneration_[h.index] != h.generation) return nullptr;
    return slots_[h.index].obj.get();
}

// Unlike ResolveLive, this also finds an object that is marked destroyed but not yet freed.
GameObject* Scene::Resolve(ObjectHandle h) const {
    if (h.generation == 0 || h.scene != id_ || h.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[h.index];
    if (!s.obj || s.generation != h.generation) return nullptr;
    return s.obj.get();
}

// Comes in slot order, which is not creation order once slots have been reused.
std::vector<GameObject*> Scene::RootObjects() const {
    std::vector<GameObject*> out;
    for (auto& s : slots_)
        if (s.obj && !s.obj->destroyPending_ && !s.obj->transform_.parent_) out.push_back(s.obj.get());
    return out;
}

// Searches every slot, inactive objects included. Among equal names the lowest slot wins, which
// need not be the oldest object.
GameObject* Scene::FindObject(const std::string& name) const {
    for (auto& s : slots_)
        if (s.obj && !s.obj->destroyPending_ && s.obj->name_ == name) return s.obj.get();
    return nullptr;
}

size_t Scene::ObjectCount() const {
    size_t n = 0;
    for (auto& s : slots_)
        if (s.obj && !s.obj->destroyPending_) ++n;
    return n;
}

void Scene::RegisterComponent(Component* c) {
    // The number is unique and rising within the scene: it is the sort key of the hook lists and
    // marks where a running pass ends.
    c->creationOrder_ = nextCreationOrder_++;
    c->scene_ = this;
}

// A binary search, so the list must stay sorted by creationOrder_. With orders 2, 5, 9 it gives
// the place of 5 for 5 and the place of 9 for 6, which is also where 6 would be inserted.
std::vector<Component*>::iterator Scene::ByCreation(std::vector<Component*>& v, uint64_t order) {
    return std::lower_bound(v.begin(), v.end(), order,
                            [](const Component* a, uint64_t o) { return a->creationOrder_ < o; });
}

// A component stays in the Update loop until it has started, whatever its class: Start runs
// from there.
bool Scene::WantsHook(const Component* c, Component::Hook h) const {
    // Idle outweighs the rest. A hook not yet known to be empty counts as wanted, so it is called
    // once to find out.
    if (c->idleHooks_ & (1u << h)) return false;
    if (!(c->noHooks_ & (1u << h))) return true;
    return h == Component::kUpdate && !c->started_;
}

// The bit in listedHooks_ mirrors membership of the list, and both must change together. Each real
// change moves the version, which tells a walk in progress that its index may be wrong.
void Scene::SetListed(Component* c, Component::Hook h, bool listed) {
    const uint8_t bit = uint8_t(1u << h);
    if (bool(c->listedHooks_ & bit) == listed) return;  // most calls: nothing to search for
    HookList& hl = hooks_[h];
    auto it = ByCreation(hl.list, c->creationOrder_);
    if (listed) {
        hl.list.insert(it, c);
        c->listedHooks_ |= bit;
    } else {
        if (it == hl.list.end() || *it != c) {
            Log::Error("Scene::SetListed: a component marked as listed is not in its hook list");
            c->listedHooks_ &= uint8_t(~bit);
            return;
        }
        hl.list.erase(it);
        c->listedHooks_ &= uint8_t(~bit);
    }
    ++hl.version;
}

void Scene::SetLive(Component* c, bool live) {
    for (int h = 0; h < Component::kHookCount; ++h) {
        const auto hook = Component::Hook(h);
        SetListed(c, hook, live && WantsHook(c, hook));
    }
}

// Calls fn for each live component of the hook's list created before the pass began, in
// creation order, as a walk over every registered component would: hooks may switch
// components on or off on the way, and a component reached is taken when it is live at that
// moment.
template <class Fn>
void Scene::ForEachLive(Component::Hook h, Fn fn) {
    HookList& hl = hooks_[h];
    const uint64_t limit = nextCreationOrder_;  // components added during the pass wait
    size_t i = 0;
    uint64_t next = 0, version = hl.version;
    for (;;) {
        // After a change the place is found again from `next`. With orders 3, 5, 8, if the hook of
        // 5 removes 3, the list is 5, 8 and the old index 2 would miss 8; searching for 6 gives
        // index 1.
        if (version != hl.version) {
            i = size_t(ByCreation(hl.list, next) - hl.list.begin());
            version = hl.version;
        }
        if (i >= hl.list.size()) break;
        Component* c = hl.list[i];
        if (i + 1 < hl.list.size()) PrefetchComponent(hl.list[i + 1]);
        // The list is sorted, so everything after this one is too new as well.
        if (c->creationOrder_ >= limit) break;
        // Index and `next` move on before fn, which may change the list.
        next = c->creationOrder_ + 1;
        ++i;
        if (c->live_ && !c->destroyed_) fn(c);
    }
}

void Scene::RunFixedUpdate() {
    // started_ is not asked here, so FixedUpdate can reach a component before its Start.
    ForEachLive(Component::kFixedUpdate, [](Component* c) { c->FixedUpdate(); });
}

void Scene::RunUpdate() {
    ForEachLive(Component::kUpdate, [](Component* c) {
        if (!c->started_) {
            // Set before Start runs, so Start is called once even if it switches the component off
            // and on. The first Update follows in the same pass unless Start left the component
            // not live.
            c->started_ = true;
            c->Start();
            if (!c->live_) return;
        }
        c->Update();
    });
}

void Scene::RunLateUpdate() {
    ForEachLive(Component::kLateUpdate, [](Component* c) {
        // A component that came on after the Update pass has not started, and waits for the next
        // one.
        if (c->started_) c->LateUpdate();
    });
}

void Scene::FreeTree(GameObject* obj) {
    // Children first; the transform links go with the objects.
    while (!obj->transform_.children_.empty()) FreeTree(obj->transform_.children_.back()->owner_);
    if (obj->transform_.parent_) {
        auto& v = obj->transform_.parent_->children_;
        v.erase(std::find(v.begin(), v.end(), &obj->transform_));
        if (obj->collidersInTree_ || obj->transform_.hitsInTree_)
            obj->transform_.parent_->owner_->CountInTree(-int64_t(obj->collidersInTree_),
                                                         -int64_t(obj->transform_.hitsInTree_));
        obj->transform_.parent_ = nullptr;
        obj->UpdateActiveInHierarchy();
        BumpSceneStamp();
    }
    Slot& s = slots_[obj->handle_.index];
    liveGeneration_[obj->handle_.index] = 0;
    ++s.generation;
    // Generation 0 marks an empty handle and a dead slot, so a counter that wraps skips it.
    if (s.generation == 0) s.generation = 1;
    freeSlots_.push_back(obj->handle_.index);
    // The object leaves its slot before it is deleted, so a destructor that looks up its handle
    // gets null instead of a half-destroyed object.
    std::unique_ptr<GameObject> dying = std::move(s.obj);
    dying.reset();
}

void Scene::FlushDestroyed() {
    while (!pendingDestroy_.empty()) {
        std::vector<ObjectHandle> batch;
        // Destroy calls made while the batch is freed go into the emptied queue and are taken on
        // the next turn of the loop.
        batch.swap(pendingDestroy_);
        // Mark every dying component, drop them from the update list in one pass, then free.
        std::vector<GameObject*> roots;
        for (ObjectHandle h : batch) {
            GameObject* o = Resolve(h);
            if (!o) continue;  // went with an ancestor already
            roots.push_back(o);
            std::vector<GameObject*> stack{o};
            while (!stack.empty()) {
                GameObject* g = stack.back();
                stack.pop_back();
                // Marking comes first so that one sweep per hook list removes every dying
                // component. The lists hold raw pointers, so the sweep has to finish before
                // anything is freed.
                for (auto& c : g->components_) c->destroyed_ = true;
                for (Transform* ch : g->transform_.children_) stack.push_back(ch->owner_);
            }
        }
        for (int h = 0; h < Component::kHookCount; ++h) {
            HookList& hl = hooks_[h];
            const uint8_t bit = uint8_t(1u << h);
            const size_t before = hl.list.size();
            hl.list.erase(std::remove_if(hl.list.begin(), hl.list.end(),
                                         [bit](Component* c) {
                                             if (!c->destroyed_) return false;
                                             c->listedHooks_ &= uint8_t(~bit);
                                             return true;
                                         }),
                          hl.list.end());
            if (hl.list.size() != before) ++hl.version;
        }
        for (GameObject* o : roots)
            if (Resolve(o->handle_) == o) FreeTree(o);
    }
}

void Scene::RegisterTemplate(const std::string& name, TemplateBuilder builder) {
    // A later registration under the same name replaces the earlier one.
    Templates()[name] = std::move(builder);
}

bool Scene::HasTemplate(const std::string& name) { return Templates().count(name) != 0; }

GameObject* Scene::Instantiate(const std::string& name, Transform* parent) {
    auto it = Templates().find(name);
    if (it == Templates().end()) {
        Log::Warning("no template named " + name);
        return nullptr;
    }
    // The builder receives the parent and has to place the object itself; its result is passed on
    // unchanged.
    return it->second(parent);
}

}  // namespace engine
