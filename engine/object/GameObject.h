// Scene objects: GameObject, Transform, Component, generation-checked handles and the Scene
// that owns them.
//
// Lifetime rules:
// - Every GameObject belongs to the current Scene, which owns it. Parent/child links are
//   plain pointers kept consistent by Transform::SetParent.
// - Destroy() is deferred: the object is marked, deactivated for the rest of the frame's logic
//   (its OnDisable/OnDestroy run), and freed at the end of the frame.
// - Anything that may outlive its target keeps a Handle/Ref, which goes invalid once the target
//   is destroyed (slot generation check).
//
// Activation: OnEnable/OnDisable run only when a component's "active and enabled in hierarchy"
// state really changes. Awake runs once, the first time the object is active in the hierarchy.
// Start runs before the component's first Update.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class GameObject;
class Component;
class Scene;
class Routine;
class RoutineRef;

// Generation-checked reference to a GameObject slot in the current scene.
struct ObjectHandle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 = null handle
    uint32_t scene = 0;       // handles of an earlier scene never resolve in a later one
    GameObject* Get() const;
    bool IsValid() const { return Get() != nullptr; }
    explicit operator bool() const { return IsValid(); }
    bool operator==(const ObjectHandle&) const = default;
};

// A count that moves whenever anything that decides where things are or what is live changes
// (a transform, a parent, an object's or a component's activation). Caches compare against it
// (the pointer's hover test); world matrices keep a flag of their own instead.
uint64_t SceneStamp();
void BumpSceneStamp();

// A count that moves whenever something that can change what the pointer hits changes: a
// transform with a collider or a camera at it or below it (its local values, its parent), the
// activation of a collider, a pointer handler, a widget, a panel, a camera or a UI root, a
// collider's shape, a camera's settings, a widget's or a panel's depth and order, a panel's
// clip area, an object's layer, the order of siblings, the raycasters and their settings. The
// resting pointer's hover test runs again only when it (or the screen size) moved. Anything
// else that changes what a raycaster reports must bump it too.
namespace detail {
inline uint64_t g_hitStamp = 1;
}
inline uint64_t HitStamp() { return detail::g_hitStamp; }
inline void BumpHitStamp() { ++detail::g_hitStamp; }
// Told whenever the world matrix of a transform with a collider or a camera at it or below it
// goes out of date (its object given; once per change, not again while it stays out of date):
// the pointer's hit test keeps the world bounds of its colliders until then. Kept with the
// colliders (engine/input).
void NoteHitTransformMoved(GameObject* owner);

// A count that moves whenever a handle that resolved may stop resolving: an object marked for
// destruction, a scene made, ended or made current. A check of handles that passed at one value
// still holds while it stays.
namespace detail {
inline uint64_t g_handleStamp = 1;
}
inline uint64_t HandleStamp() { return detail::g_handleStamp; }
inline void BumpHandleStamp() { ++detail::g_handleStamp; }

class Transform {
public:
    explicit Transform(GameObject* owner) : owner_(owner) {}

    GameObject* gameObject() const { return owner_; }
    Transform* parent() const { return parent_; }
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return int(children_.size()); }
    Transform* GetChild(int i) const { return children_.at(size_t(i)); }
    Transform* Find(const std::string& name) const;  // direct child by name; "a/b" walks down
    int GetSiblingIndex() const;
    void SetAsLastSibling();

    // Re-parents. With worldPositionStays the world position, rotation and scale are kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);

    // Setting the value a transform already has (to the bit) changes nothing, so no cache
    // built on it goes stale.
    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) {
        if (SameBits(localPosition_, p)) return;
        localPosition_ = p;
        Touched();
    }
    float localRotationZ() const { return localRotationZ_; }  // degrees, counter-clockwise
    void SetLocalRotationZ(float deg) {
        if (SameBits(localRotationZ_, deg)) return;
        localRotationZ_ = deg;
        Touched();
    }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) {
        if (SameBits(localScale_, s)) return;
        localScale_ = s;
        Touched();
    }

    // World space. z adds up along the parent chain (smaller z is nearer the camera).
    Vec3 position() const;
    void SetPosition(Vec3 world);
    float rotationZ() const;
    void SetRotationZ(float deg);
    Vec3 lossyScale() const;

    Affine2 LocalMatrix() const;
    // Kept from one call to the next until this transform or one above it changes (its local
    // values or its parent): a change flags every transform below it, so a read of an
    // unchanged one is one check.
    Affine2 WorldMatrix() const { return worldDirty_ ? WorkOutWorld() : world_; }
    // Moves each time the world matrix is worked out anew (read after WorldMatrix()): a cache
    // built on the world matrix of one version stays right while the version stays.
    uint64_t worldVersion() const { return worldVersion_; }
    // WorldMatrix().Inverse(), kept as long as the world matrix.
    Affine2 WorldInverse() const {
        if (!worldDirty_ && inverseVersion_ == worldVersion_) return worldInverse_;
        return WorkOutInverse();
    }
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

private:
    friend class GameObject;
    friend class Scene;
    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{};
    float localRotationZ_ = 0;
    Vec3 localScale_{1, 1, 1};
    template <class T>
    static bool SameBits(const T& a, const T& b) {
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    }
    // A local change (or a new parent): the local matrix is made again, and the world matrices
    // of this transform and everything below it.
    void Touched() {
        localValid_ = false;
        BumpSceneStamp();
        MarkWorldDirty();
        if (hitsInTree_) BumpHitStamp();
    }
    Affine2 WorkOutWorld() const;
    Affine2 WorkOutInverse() const;
    // Flags the world matrix of this transform and of everything below it as out of date. A
    // subtree already flagged whole is not walked again.
    void MarkWorldDirty();
    // Colliders and cameras ever added to this object or any object now below it: a change
    // here can move what the pointer hits.
    uint32_t hitsInTree_ = 0;
    // world_ (and worldZ_) must be worked out again: this transform or one above it changed
    // since. Set on every transform below a change, so a read is this one check.
    mutable bool worldDirty_ = true;
    // This transform and every one below it have worldDirty_ set (so marking stops here).
    // Cleared along the parents whenever a world matrix below them is worked out.
    mutable bool subtreeDirty_ = true;
    mutable bool localValid_ = false;
    mutable Affine2 local_{};
    mutable Affine2 world_{};
    mutable float worldZ_ = 0;  // the local z values summed from here up, with world_
    mutable uint64_t worldVersion_ = 0;  // counts the times world_ was worked out
    mutable Affine2 worldInverse_{};
    mutable uint64_t inverseVersion_ = 0;  // the worldVersion_ worldInverse_ belongs to (0: none)
};

// Coarse kinds of components. Each object keeps the kinds it was ever given, so hot lookups
// (hit tests, panel searches) pass over objects that cannot hold the kind they look for.
enum ComponentKind : uint32_t {
    kKindCollider = 1u << 0,
    kKindWidget = 1u << 1,
    kKindPanel = 1u << 2,
    kKindCamera = 1u << 3,
    // Takes pointer events (a PointerHandler) or owns a raycaster (a UI root).
    kKindPointer = 1u << 4,
    // The kinds whose activation can change what the pointer hits.
    kKindsForHits = kKindCollider | kKindWidget | kKindPanel | kKindCamera | kKindPointer,
};

class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    GameObject* gameObject() const { return owner_; }
    Transform* transform() const;
    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    bool isActiveAndEnabled() const { return live_; }

    template <class T>
    T* GetComponent() const;

    // --- routines (see engine/routine/Routine.h) -------------------------------------------
    // Implemented in Routine.cpp; declared here so every component can start them.
    RoutineRef StartRoutine(Routine routine);
    void StopRoutine(const RoutineRef& ref);
    void StopAllRoutines();

    // --- delayed calls: keep running while the object is inactive; cancelled per component.
    // Returns an id for CancelInvoke(id).
    uint64_t Invoke(std::function<void()> fn, float seconds);
    uint64_t InvokeRepeating(std::function<void()> fn, float delay, float interval);
    void CancelInvoke();
    void CancelInvoke(uint64_t id);
    bool IsInvoking() const;

    // Hooks. The per-frame ones (Update, LateUpdate, FixedUpdate) are only called on components
    // whose class overrides them: the first call that lands on the empty base version takes the
    // component out of that loop for good. An override must therefore never call the base
    // Component hook itself.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update();
    virtual void LateUpdate();
    virtual void FixedUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Whether this component is of one of the kinds (ComponentKind bits).
    bool IsKind(uint32_t kinds) const { return (kinds_ & kinds) != 0; }

protected:
    // Called from the constructors of the kinds' base classes, and only there.
    void AddKind(uint32_t kinds) { kinds_ |= kinds; }
    // Takes this component out of the LateUpdate loop while its class has nothing to do there
    // (idle), or puts it back in its place (in creation order). A class that goes idle must
    // wake itself from every call that gives it work again.
    void SetLateUpdateIdle(bool idle);

private:
    friend class GameObject;
    friend class Scene;
    friend class RoutineScheduler;
    friend class DelayedCalls;
    enum Hook : uint8_t { kUpdate = 0, kLateUpdate = 1, kFixedUpdate = 2, kHookCount = 3 };
    void NoHook(Hook h);
    GameObject* owner_ = nullptr;
    uint8_t noHooks_ = 0;    // bit per Hook: the class does nothing there
    uint8_t idleHooks_ = 0;  // bit per Hook: nothing to do there for now
    uint8_t listedHooks_ = 0;  // bit per Hook: in the scene's list for that hook
    uint32_t kinds_ = 0;   // ComponentKind bits
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // active in hierarchy and enabled (OnEnable has run)
    Scene* scene_ = nullptr;  // the scene whose update loops run it
    bool destroyed_ = false;
    // Whether a routine or a delayed call was ever given this owner: when not, there is none
    // to stop or cancel.
    bool hadRoutine_ = false;
    mutable bool hadDelayedCall_ = false;  // set through the const owner DelayedCalls keeps
    uint64_t creationOrder_ = 0;
    void RefreshLive();
};

class GameObject {
public:
    // Creates an active object in the current scene, optionally under a parent.
    static GameObject* Create(std::string name, Transform* parent = nullptr);
    // Deferred destruction of the object and its children (at the end of the frame).
    static void Destroy(GameObject* obj);
    // Destroys right away (tests, scene teardown). Not for use inside component hooks of obj.
    static void DestroyImmediate(GameObject* obj);

    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    Transform* transform() { return &transform_; }
    const Transform* transform() const { return &transform_; }

    // Render/hit-test layer bit index (cameras select the layers they draw).
    int layer() const { return layer_; }
    void SetLayer(int layer, bool includeChildren = true);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool isDestroyed() const { return destroyPending_; }

    ObjectHandle handle() const { return handle_; }
    // False when no component of that kind (ComponentKind bits) was ever added here.
    bool MayHave(uint32_t kinds) const { return (kinds_ & kinds) != 0; }
    // False when no collider was ever added to this object or any object now below it.
    bool MayHaveColliderInTree() const { return collidersInTree_ != 0; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
        return out;
    }
    // Depth-first, this object first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* ch : transform_.children())
            if (auto* t = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() {
        for (Transform* t = &transform_; t; t = t->parent())
            if (auto* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }
    void DestroyComponent(Component* c);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    explicit GameObject(std::string name);
    void AttachComponent(std::unique_ptr<Component> c);
    void RefreshHierarchy();  // recompute live state of components here and below
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto* t : GetComponents<T>()) out.push_back(t);
        for (Transform* ch : transform_.children())
            ch->gameObject()->CollectInChildren<T>(out, includeInactive);
    }

    std::string name_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    // This object and every one above it active; set again at once wherever an activeSelf_
    // or a parent changes, before any hook can look.
    bool activeInHierarchy_ = true;
    void UpdateActiveInHierarchy();  // here and below
    bool destroyPending_ = false;
    int layer_ = 0;
    uint32_t kinds_ = 0;  // ComponentKind bits of every component ever added
    // Colliders ever added here and below; kept along the parent chain when a subtree moves
    // or goes.
    uint32_t collidersInTree_ = 0;
    static void NoteHitLive(Component* c);
    // Adds to the collider and the hit counts here and on every object above.
    void CountInTree(int64_t colliders, int64_t hits);
    ObjectHandle handle_{};
    Scene* scene_ = nullptr;  // the scene that owns it
};

template <class T>
T* Component::GetComponent() const {
    return owner_ ? owner_->GetComponent<T>() : nullptr;
}

// A reference to a component that may be destroyed: checks its object's handle first.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* c) { Reset(c); }  // NOLINT: implicit by design
    void Reset(T* c) {
        ptr_ = c;
        handle_ = c ? c->gameObject()->handle() : ObjectHandle{};
    }
    T* Get() const { return (ptr_ && handle_.IsValid() && !handle_.Get()->isDestroyed()) ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    T* ptr_ = nullptr;
    ObjectHandle handle_{};
};

// Owns every object of one scene and drives the per-frame component hooks.
class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene new objects go to. Creating a Scene makes it current; destroying it clears.
    static Scene* Current();
    static void SetCurrent(Scene* s);

    GameObject* Resolve(ObjectHandle h) const;
    // The object, when it is there and not waiting for destruction (what ObjectHandle::Get
    // answers), from one compact table.
    GameObject* ResolveLive(ObjectHandle h) const;
    std::vector<GameObject*> RootObjects() const;
    GameObject* FindObject(const std::string& name) const;  // first live object with that name
    template <class T>
    T* FindComponent() const {
        for (auto& s : slots_)
            if (s.obj && !s.obj->destroyPending_)
                if (auto* t = s.obj->GetComponent<T>()) return t;
        return nullptr;
    }
    size_t ObjectCount() const;

    // Frame hooks, called by the loop.
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    void FlushDestroyed();

    // Object templates: builder functions registered by name.
    using TemplateBuilder = std::function<GameObject*(Transform* parent)>;
    static void RegisterTemplate(const std::string& name, TemplateBuilder builder);
    static bool HasTemplate(const std::string& name);
    // Builds a new object tree from a registered template, or nullptr when none is registered.
    static GameObject* Instantiate(const std::string& name, Transform* parent = nullptr);

private:
    friend class GameObject;
    friend class Component;
    struct Slot {
        std::unique_ptr<GameObject> obj;
        uint32_t generation = 1;
    };
    GameObject* Adopt(std::unique_ptr<GameObject> obj);
    void RegisterComponent(Component* c);
    void FreeTree(GameObject* obj);

    std::vector<Slot> slots_;
    // Per slot: the generation of its object while it is not waiting for destruction, else 0.
    std::vector<uint32_t> liveGeneration_;
    std::vector<uint32_t> freeSlots_;
    uint32_t id_ = 0;
    // Per frame hook, the live components that do something there, in creation order: what
    // the per-frame loops walk.
    struct HookList {
        std::vector<Component*> list;
        uint64_t version = 0;  // moves with every change of list
    };
    HookList hooks_[Component::kHookCount];
    // The first component of v created at `order` or later (v is in creation order).
    static std::vector<Component*>::iterator ByCreation(std::vector<Component*>& v, uint64_t order);
    bool WantsHook(const Component* c, Component::Hook h) const;
    void SetListed(Component* c, Component::Hook h, bool listed);
    void SetLive(Component* c, bool live);
    template <class Fn>
    void ForEachLive(Component::Hook h, Fn fn);
    std::vector<ObjectHandle> pendingDestroy_;
    uint64_t nextCreationOrder_ = 1;
    bool inUpdate_ = false;
};

}  // namespace engine
