// Input: raw pointer/key state per frame and pointer dispatch to scene objects.
//
// Frame flow (driven by the loop):
//   BeginFrame()      clears this frame's edges and queues the events injected since last frame
//   HandleEvent(e)    (window build) turns SDL events into queued input events
//   Dispatch()        applies the queued events in order: raw state, then pointer dispatch
//
// Pointer dispatch. Registered raycasters are asked in descending `priority` (UI before the
// board); the first one that reports a hit decides, its first hit is the topmost. The target of
// a hit is the nearest object, from the hit object up through its parents, that carries an
// active and enabled PointerHandler component; a hit on an object without one blocks what lies
// below (a window's backdrop keeps touches off the board).
//   - down goes to the target under the pointer, which captures that button;
//   - up goes to the captured target, wherever the pointer is;
//   - click goes to the captured target only when the release is over that same target;
//   - enter/exit follow the pointer over targets, also while a button is held (a drag from one
//     piece onto its neighbour enters the neighbour while the first piece keeps the capture).
// Objects are kept as handles: a target destroyed while captured or hovered is simply dropped.
//
// Mouse stands for touch: SDL's touch events arrive as mouse events (the loop sets the hint), so
// finger events are ignored here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"

union SDL_Event;

namespace engine {

enum class PointerButton { Left = 0, Right = 1, Middle = 2 };
constexpr int kPointerButtonCount = 3;

// Keys the game reads. Back is Escape on the desktop and the phone's back key (AC_BACK).
enum class Key { Back = 0, KeypadEnter, LeftCtrl, Count };

struct PointerEventData {
    Vec2 position;                // screen pixels, origin top-left
    Vec2 pressPosition;           // where the button went down (for up/click; else = position)
    PointerButton button = PointerButton::Left;
    int clickCount = 0;           // click: 1, double click: 2, ...; 0 for other events
    Vec3 worldPosition;           // from the raycaster that found the target
    bool hasWorldPosition = false;
    GameObject* hitObject = nullptr;  // the object the raycast hit (may be a child of the target)
};

// Mix-in for components that take pointer events. Only handlers on components that are active
// and enabled receive events.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    virtual void OnPointerEnter(const PointerEventData&) {}
    virtual void OnPointerExit(const PointerEventData&) {}
    virtual void OnPointerClick(const PointerEventData&) {}
};

struct PointerHit {
    GameObject* object = nullptr;
    Vec3 worldPosition;
    float distance = 0;  // raycaster's own measure, nearer first (world z for colliders)
};

// A source of hits for a screen point (the UI kit, the board's colliders). Registers itself
// with the Input on construction and unregisters on destruction.
class PointerRaycaster {
public:
    static constexpr int kPriorityUI = 100;
    static constexpr int kPriorityBoard = 0;

    explicit PointerRaycaster(int priority = 0);
    virtual ~PointerRaycaster();
    PointerRaycaster(const PointerRaycaster&) = delete;
    PointerRaycaster& operator=(const PointerRaycaster&) = delete;

    // Appends the hits at the screen point, topmost first.
    virtual void Raycast(Vec2 screen, std::vector<PointerHit>& hits) = 0;
    // World point of a screen point, when this raycaster has a world (for events whose pointer
    // is not over anything, like a release outside the captured target).
    virtual bool ScreenToWorld(Vec2 /*screen*/, Vec3& /*world*/) const { return false; }
    // An inactive raycaster is skipped (its camera or canvas is hidden).
    virtual bool IsActive() const { return true; }

    int priority() const { return priority_; }  // higher is asked first
    void SetPriority(int p);

private:
    int priority_ = 0;
};

// 2D colliders for the ColliderRaycaster: shapes in the object's local units, placed in the
// world through the transform's world matrix. The shape is set through the setters, which
// move the hit stamp (see HitStamp), so that a pointer resting over a collider follows it.
class Collider2D : public Component {
public:
    Collider2D();
    ~Collider2D() override;
    Vec2 offset() const { return offset_; }
    void SetOffset(Vec2 o);
    // Whether the world point lies inside the shape.
    virtual bool OverlapPoint(Vec2 world) const = 0;
    // The shape's bounds in local units, offset included; false for a shape without bounds (it
    // is then always tested in full). A shape that has them must change them only through a
    // setter that calls ShapeChanged().
    virtual bool LocalBounds(Rect& /*out*/) const { return false; }
    // False only when the world point certainly lies outside the shape: a quick test against
    // its world bounds, kept for each live collider until its world matrix or its shape changes.
    bool MayContain(Vec2 world) const;
    // False only when no live collider at `root` or below it may contain the world point (by
    // the same kept bounds): a hit walk of that tree would then find nothing.
    static bool AnyMayContainBelow(Vec2 world, const Transform* root);
    uint64_t serial() const { return serial_; }
    static const std::vector<Collider2D*>& All();
    // The colliders that are active and enabled now, in no particular order.
    static const std::vector<Collider2D*>& Live();

protected:
    Vec2 ToLocal(Vec2 world) const;
    // A shape setter changed what LocalBounds answers: the kept world bounds are made again.
    void ShapeChanged();

private:
    friend class GameObject;  // keeps Live() up to date as activation changes
    friend class ColliderRaycaster;
    friend void NoteHitTransformMoved(GameObject* owner);  // marks its kept bounds out of date
    static void SetLive(Collider2D* c, bool live);
    // Makes again the kept world bounds that are out of date.
    static void RefreshBounds();
    uint64_t serial_;
    Vec2 offset_{0, 0};
    size_t liveIndex_ = SIZE_MAX;  // place in Live(), SIZE_MAX: not there
};

class BoxCollider2D : public Collider2D {
public:
    Vec2 size() const { return size_; }
    void SetSize(Vec2 s);
    bool OverlapPoint(Vec2 world) const override;
    bool LocalBounds(Rect& out) const override;

private:
    Vec2 size_{1, 1};
};

class CircleCollider2D : public Collider2D {
public:
    float radius() const { return radius_; }
    void SetRadius(float r);
    bool OverlapPoint(Vec2 world) const override;
    bool LocalBounds(Rect& out) const override;

private:
    float radius_ = 0.5f;
};

// Hits the colliders of active objects whose layer is in `layerMask`, nearest first (smaller
// world z; same z: the later created collider is on top). The screen-to-world mapping is set by
// whoever owns the camera; without it nothing is hit. It may only read what moves the hit stamp
// (a camera's transform and settings, the screen size).
class ColliderRaycaster : public PointerRaycaster {
public:
    explicit ColliderRaycaster(int priority = kPriorityBoard, uint32_t layerMask = 0xFFFFFFFFu)
        : PointerRaycaster(priority), layerMask_(layerMask) {}
    void Raycast(Vec2 screen, std::vector<PointerHit>& hits) override;
    bool ScreenToWorld(Vec2 screen, Vec3& world) const override;
    bool IsActive() const override { return enabled_; }

    void SetScreenToWorld(std::function<Vec3(Vec2 screen)> fn);
    uint32_t layerMask() const { return layerMask_; }
    void SetLayerMask(uint32_t mask);
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);

private:
    std::function<Vec3(Vec2 screen)> screenToWorld_;
    uint32_t layerMask_ = 0xFFFFFFFFu;
    bool enabled_ = true;
    struct Found {
        Collider2D* c;
        float z;
    };
    std::vector<Found> found_;
};

class Input {
public:
    static Input& Get();

    // Loop entry points.
    void BeginFrame();
    void HandleEvent(const SDL_Event& e);
    void Dispatch();

    // Drops all state, queued events and captures (raycasters stay registered).
    void Reset();

    // --- raw state ------------------------------------------------------------------------
    Vec2 pointerPosition() const { return pointer_; }
    bool pointerPresent() const { return present_; }  // the pointer is over the window
    bool GetButton(PointerButton b = PointerButton::Left) const { return held_[idx(b)]; }
    bool GetButtonDown(PointerButton b = PointerButton::Left) const { return down_[idx(b)]; }
    bool GetButtonUp(PointerButton b = PointerButton::Left) const { return up_[idx(b)]; }
    float wheelDelta() const { return wheel_; }  // this frame; positive is away from the user (up)
    bool GetKey(Key k) const { return keyHeld_[kidx(k)]; }
    bool GetKeyDown(Key k) const { return keyDown_[kidx(k)]; }
    bool GetKeyUp(Key k) const { return keyUp_[kidx(k)]; }
    bool leftCtrlHeld() const { return GetKey(Key::LeftCtrl); }
    bool keypadEnterPressed() const { return GetKeyDown(Key::KeypadEnter); }
    bool backPressed() const { return GetKeyDown(Key::Back); }  // once per press, never repeats
    bool quitRequested() const { return quit_; }

    // --- injection (tests, the bot): applied in the next frame's input phase ---------------
    void InjectPointerDown(Vec2 screen, PointerButton b = PointerButton::Left);
    void InjectPointerMove(Vec2 screen);
    void InjectPointerUp(Vec2 screen, PointerButton b = PointerButton::Left);
    void InjectWheel(float delta);
    void InjectKey(Key k, bool down);
    void InjectKeyPress(Key k);  // down and up in the same frame
    void InjectBack() { InjectKeyPress(Key::Back); }
    void InjectPointerLeave();  // the pointer leaves the window
    // The window lost the focus while a button was held: the captured targets hear a release
    // (no click), as they would from the window build.
    void InjectCaptureLost();
    void InjectQuit();

    // --- pointer dispatch -----------------------------------------------------------------
    void AddRaycaster(PointerRaycaster* r);
    void RemoveRaycaster(PointerRaycaster* r);
    // Raycasts now (no events); the topmost hit, if any.
    bool RaycastTop(Vec2 screen, PointerHit& hit, PointerRaycaster** from = nullptr);
    // A raycaster's priority changed (the order they are asked in is made again).
    void RaycastersChanged();
    // The target under the pointer and the one holding a button's capture (nullptr if none).
    GameObject* hovered() const { return hovered_.Get(); }
    GameObject* captured(PointerButton b = PointerButton::Left) const { return capture_[idx(b)].target.Get(); }

    // Two clicks on one target, this close in time (game seconds) and place (pixels), count as
    // a double click.
    static constexpr double kMultiClickSeconds = 0.3;
    static constexpr float kMultiClickPixels = 16.0f;

private:
    enum class EvType { Down, Up, Move, Wheel, Key, Leave, Quit, CaptureLost };
    struct Ev {
        EvType type;
        Vec2 pos;
        PointerButton button = PointerButton::Left;
        Key key = Key::Back;
        bool down = false;
        float wheel = 0;
    };
    struct Capture {
        ObjectHandle target;
        GameObject* hitObject = nullptr;  // only valid in the frame of the press
        PointerRaycaster* raycaster = nullptr;
        Vec2 pressPosition;
    };
    struct Target {
        ObjectHandle object;
        ObjectHandle hitObject;
        PointerRaycaster* raycaster = nullptr;
        Vec3 world;
        bool hasWorld = false;
    };
    static size_t idx(PointerButton b) { return size_t(b); }
    static size_t kidx(Key k) { return size_t(k); }

    void Apply(const Ev& e);
    void PointerDown(Vec2 pos, PointerButton b);
    void PointerUp(Vec2 pos, PointerButton b);
    void CancelPress(PointerButton b);
    // Finds the target under the pointer and sends exit/enter when it changed. True when no
    // handler ran, so that `found` (the target found) still holds.
    bool UpdateHover(Target* found = nullptr);
    Target FindTarget(Vec2 screen);
    PointerEventData MakeData(const Target& t, PointerButton b, int clicks) const;
    void WorldFor(PointerRaycaster* r, Vec2 screen, PointerEventData& d) const;
    bool HasRaycaster(const PointerRaycaster* r) const;
    enum class Call { Down, Up, Enter, Exit, Click };
    void Send(GameObject* target, Call call, const PointerEventData& d);

    std::vector<Ev> pending_;  // injected, waiting for the next frame
    std::vector<Ev> queue_;    // this frame's events
    std::vector<PointerRaycaster*> raycasters_;
    std::vector<PointerRaycaster*> order_;  // raycasters_ by priority, while orderValid_
    bool orderValid_ = false;
    std::vector<PointerRaycaster*> walk_;   // the buffer a walk over order_ is copied into
    std::vector<PointerHit> hitBuffer_;

    Vec2 pointer_;
    bool present_ = false;
    bool movedThisFrame_ = false;
    std::array<bool, kPointerButtonCount> held_{}, down_{}, up_{};
    std::array<bool, size_t(Key::Count)> keyHeld_{}, keyDown_{}, keyUp_{};
    float wheel_ = 0;
    bool quit_ = false;

    ObjectHandle hovered_;
    // What the last resting-pointer hover test saw: the hit stamp and the screen size. Nothing
    // that decides a hit changed since: the answer is still the same.
    uint64_t hoverStamp_ = 0;
    Vec2 hoverScreen_;
    std::array<Capture, kPointerButtonCount> capture_{};
    struct LastClick {
        ObjectHandle target;
        PointerButton button = PointerButton::Left;
        Vec2 position;
        double time = -1;
        int count = 0;
    } lastClick_;
    int64_t lastFrame_ = 0;
};

}  // namespace engine
