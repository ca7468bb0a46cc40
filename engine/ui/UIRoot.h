// The top of a UI tree: scales its subtree to the reference height and catches the pointer
// for the widgets under it before the board does.
//
// Scaling. The root sits on the camera that draws it (its `camera`, else the highest-depth
// camera drawing the root object's layer), at the camera's x and y, and scales its subtree so
// that the UI is `activeHeight()` UI units high on screen:
//   - fit height: activeHeight = manualHeight (1136);
//   - fit width: activeHeight = manualWidth / screen aspect (the reference width fills the
//     screen width);
//   - both: whichever shows the whole reference rect (fit width on screens narrower than the
//     reference aspect);
//   - neither: one UI unit per screen pixel.
// A length of p screen pixels is then p × activeHeight / screen height UI units. The scale is
// refreshed every frame; when the screen size or the active height changes, every anchored
// widget under the root is laid out again.
//
// Safe area: a rectangle of the screen in pixels (top-left origin) that the platform does not
// cover; on the desktop it is the whole window. Tests set it with SetSafeAreaOverride.
//
// Pointer. Each root owns a raycaster at PointerRaycaster::kPriorityUI: it hits the
// colliders (Collider2D) of active objects under the root, topmost first in draw order
// (panel sorting order, panel depth, panel creation, widget depth, hierarchy order); a
// collider's depth is that of the widget on its object, else the highest among the widgets
// below it. Hits outside a panel's clip area do not count.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"

namespace engine {

class Camera;
class UIRoot;

class UIRaycaster : public PointerRaycaster {
public:
    explicit UIRaycaster(UIRoot* root) : PointerRaycaster(kPriorityUI), root_(root) {}
    void Raycast(Vec2 screen, std::vector<PointerHit>& hits) override;
    bool ScreenToWorld(Vec2 screen, Vec3& world) const override;
    bool IsActive() const override;
    // Every active collider under the root, topmost first in the same order, wherever it is
    // (for tools that list what could be tapped).
    void AllTargets(std::vector<PointerHit>& hits);

private:
    void Collect(const Camera& cam, const Vec2* world, std::vector<PointerHit>& hits);
    UIRoot* root_;
};

class UIRoot : public Component {
public:
    static constexpr float kReferenceHeight = 1136.0f;
    static constexpr float kReferenceWidth = 640.0f;

    UIRoot();
    ~UIRoot() override;

    float manualHeight = kReferenceHeight;
    float manualWidth = kReferenceWidth;
    bool fitWidth = false;
    bool fitHeight = true;
    // Drawing camera; nullptr: the camera that draws this object's layer.
    Camera* camera = nullptr;

    Camera* ResolveCamera() const;
    // UI units from the bottom to the top of the screen.
    float activeHeight() const;
    // World units per UI unit (the root's scale).
    float unitScale() const;
    // The screen (and the safe area) in the root's local units, centred on the root.
    Rect ScreenRectLocal() const;
    Rect SafeAreaLocal() const;
    // Screen pixels to UI units (p × activeHeight / screen height).
    float PixelsToUnits(float pixels) const;

    // Applies the scale and position now; lays out anchors when the screen changed.
    void Refresh();
    // Lays out every anchored widget under the root now.
    void UpdateAllAnchors();

    // The safe area in screen pixels (x, y = top-left corner).
    static Rect SafeAreaPixels();
    static void SetSafeAreaOverride(std::optional<Rect> pixels);

    // The root above an object, or nullptr.
    static UIRoot* Find(const GameObject* obj);
    static const std::vector<UIRoot*>& All();

    UIRaycaster* raycaster() const { return raycaster_.get(); }

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void LateUpdate() override;

private:
    // activeHeight() for a viewport of that size in pixels.
    float ActiveHeightFor(Vec2 viewport) const;
    std::unique_ptr<UIRaycaster> raycaster_;
    Vec2 lastScreen_{0, 0};
    float lastHeight_ = 0;
    Rect lastSafe_{};
};

}  // namespace engine
