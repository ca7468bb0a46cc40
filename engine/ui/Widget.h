// The base of every drawn UI element, and the geometry contract between widgets and panels.
//
// Units. A widget's sizes, positions and geometry are in UI units: the UI root scales its
// subtree so that the screen is 1136 UI units high (fit height; see UIRoot.h). One UI unit is
// one SVG user unit of a sprite, so a 96 × 96 sprite drawn at its natural size is a 96 × 96
// widget, and its 24-unit borders are 24 UI units. (The atlas measures sprites in world units
// of 100 SVG units, so a SpriteFrame's size × 100 is its size in UI units; a surface registered
// with RegisterSurface(name, surface, ppu) is pixel size × 100 / ppu UI units.)
//
// Drawing. A widget does not draw itself. The nearest UIPanel at or above it (its "panel")
// asks each of its widgets, in depth order, to fill a UIGeometry with triangles in the
// widget's own local units (its transform's space, origin at the transform's position, the
// pivot already applied: see localRect()). The panel then moves the vertices through the
// widget's world matrix to screen pixels, multiplies each vertex colour by the widget's
// inherited tint (alpha of the widget's ancestors and panels), clips them to the panel's clip
// rect and appends them to the frame's DrawList, one run per atlas page.
//
// Widgets fill every frame they are drawn, so they look up atlas frames then (sprite frames
// move when the atlas re-rasterises or repacks). Cache layout work (glyph positions, slicing)
// between frames if it is costly, but take page and UVs from UIFillContext::Acquire each time.
//
// Vertex colours: write the widget's own colour (color(), already with its own alpha) or any
// per-vertex colour (markup); the panel applies the inherited alpha on top.
//
// Depth. `depth` orders widgets inside their panel (higher is drawn later, on top; ties keep
// hierarchy order: parents before children, earlier siblings first). Hit testing uses the
// same order (see UIRaycaster in UIRoot.h).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/TriangleRuns.h"

namespace engine {

class UIPanel;
class UIRoot;

// One vertex of widget geometry, in the widget's local UI units. UVs are normalised atlas
// coordinates of the page the vertex's run draws with.
struct UIVertex {
    Vec2 pos;
    Vec2 uv;
    Color color;
};

// Triangles grouped in runs that share an atlas page (page -1: untextured).
class UIGeometry : public TriangleRuns<UIVertex> {
public:
    // An axis-aligned quad from (x0, y0) to (x1, y1) (local units, y up) showing the UV rect
    // (u0, v0) .. (u1, v1), where (u0, v0) is the texel corner drawn at the top-left.
    void AddRect(int page, Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, Color c);
    // Multiplies every vertex colour (from `firstVertex` on).
    void Tint(Color c, int firstVertex = 0);
    // Axis-aligned bounds of every vertex (false when empty).
    bool Bounds(Vec2& min, Vec2& max) const;
};

// What a widget knows while it fills its geometry.
struct UIFillContext {
    // Screen pixels per local UI unit of this widget (its world scale times the camera's).
    float pixelsPerUnit = 1;
    // The sprite's atlas frame rasterised sharply for this widget's scale (drawn at `scale`
    // times its natural size, e.g. a sliced sprite's corners stay at 1).
    SpriteFrame Acquire(SpriteId id, float scale = 1.0f) const;
};

// Where an anchored side is measured from.
enum class UIAnchorTarget : uint8_t {
    None,      // not anchored
    Parent,    // the nearest widget above this one (the root's screen rect when there is none)
    Screen,    // the UI root's whole screen rect
    SafeArea,  // the UI root's safe area (desktop: the whole window)
    Widget,    // another widget (anchorWidget)
};

// One side of a widget tied to its target: side = target's low edge + relative × target's
// extent + absolute (relative 0 = left/bottom edge, 0.5 = centre, 1 = right/top edge).
struct UIAnchorSide {
    bool enabled = false;
    float relative = 0;
    float absolute = 0;
};

class Widget : public Component {
public:
    Widget();
    ~Widget() override;

    // --- depth and drawing --------------------------------------------------------------
    int depth() const { return depth_; }
    void SetDepth(int d);

    // Size in local UI units (before the transform's scale). Setters may be overridden by
    // widgets that keep their own size rules (a label that wraps, a sprite snapped to its
    // natural size).
    Vec2 size() const { return size_; }
    float width() const { return size_.x; }
    float height() const { return size_.y; }
    virtual void SetSize(Vec2 s);
    void SetWidth(float w) { SetSize({w, size_.y}); }
    void SetHeight(float h) { SetSize({size_.x, h}); }

    // Pivot as a fraction of the size: (0, 0) lower-left, (0.5, 0.5) centre (default), (1, 1)
    // upper-right. The transform's position is the pivot point.
    Vec2 pivot() const { return pivot_; }
    void SetPivot(Vec2 p);
    // The widget's rectangle in local units (x, y = lower-left corner).
    Rect localRect() const;
    // Its four corners in world units (lower-left, upper-left, upper-right, lower-right).
    void WorldCorners(Vec2 out[4]) const;

    // Colour and alpha of the widget itself (multiplied into its vertices by the widget).
    Color color() const { return color_; }
    virtual void SetColor(Color c);
    float alpha() const { return color_.a; }
    void SetAlpha(float a) { SetColor({color_.r, color_.g, color_.b, a}); }
    // Alpha after the widgets and panels above this one (their alpha multiplies in).
    float finalAlpha() const;

    // A hidden widget draws nothing (and its collider still takes hits).
    bool visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }

    // Fills this frame's triangles in local units. Default: nothing.
    virtual void OnFill(UIGeometry& geo, const UIFillContext& ctx);
    // The geometry may depend on more than the transform (size, colour, sprite, text...): a
    // widget calls this when it changes. Panels use it to know the widget changed (e.g. for
    // a grid or wrapped list that lays out by size).
    void MarkChanged() {
        ++changeStamp_;
        BumpSceneStamp();  // its hit area may have changed too
    }
    uint64_t changeStamp() const { return changeStamp_; }

    // The panel that draws this widget (nearest UIPanel on this object or above), the root.
    UIPanel* panel() const;
    UIRoot* root() const;

    // --- anchors ------------------------------------------------------------------------
    // Anchored sides follow their target; with both sides of an axis anchored the size of
    // that axis follows too, with one side only the position does. Anchors are applied when
    // the widget is enabled, on its first frame, when the root's screen size or safe area
    // changes, and by UpdateAnchors.
    UIAnchorTarget anchorTarget = UIAnchorTarget::None;
    Ref<Widget> anchorWidget;  // for UIAnchorTarget::Widget
    UIAnchorSide leftAnchor, rightAnchor, bottomAnchor, topAnchor;
    // Re-apply the anchors every frame (for targets that move); off by default. While it is
    // off the widget is not visited by the LateUpdate loop at all.
    bool anchorEveryFrame() const { return anchorEveryFrame_; }
    void SetAnchorEveryFrame(bool on);
    // Convenience: anchor all four sides to the target with the given offsets (relative 0/1).
    void SetAnchors(UIAnchorTarget target, float left, float bottom, float right, float top);
    // Moves/resizes the widget to its anchors now.
    void UpdateAnchors();

    // --- colliders ----------------------------------------------------------------------
    // When set, a BoxCollider2D on this object is kept sized to the widget's rect (created on
    // first use). Off: the object's own colliders are left alone.
    bool autoResizeCollider() const { return autoCollider_; }
    void SetAutoResizeCollider(bool on);
    // Sizes the BoxCollider2D on this object (if any) to the widget's rect.
    void ResizeCollider();

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void LateUpdate() override;

protected:
    // Subclasses hear about size changes (grids, labels).
    virtual void OnSizeChanged() {}

private:
    friend class UIPanel;
    int depth_ = 0;
    Vec2 size_{100, 100};
    Vec2 pivot_{0.5f, 0.5f};
    Color color_ = Color::White();
    bool visible_ = true;
    bool autoCollider_ = false;
    bool anchorEveryFrame_ = false;
    uint64_t changeStamp_ = 1;
};

// Shifts the depth of every widget and panel on `obj` and below it by `delta`.
void ShiftDepth(GameObject* obj, int delta);

}  // namespace engine
