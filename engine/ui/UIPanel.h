// A panel draws the widgets under it (down to the next panel) as one renderer.
//
// Order. Panels are renderers on the UI sorting layer: they draw by sorting order (when
// `useSortingOrder` is set; else order 0), then by depth (higher is drawn later, on top), then
// in creation order. Inside a panel, widgets draw by their depth (see Widget.h). A panel
// nested under another draws on its own, by its own depth; it does not inherit its parent's.
//
// Alpha. The panel's alpha (Renderer::SetAlpha) multiplies into every widget it draws and
// into the panels under it.
//
// Clipping. With clipping on, the panel's triangles are cut to `clipRegion` (centre and size
// in the panel's local UI units) moved by `clipOffset`. A scroll view moves its panel and
// shifts the clip offset the other way, so the clipped area stays put on screen while the
// content moves. Widgets outside the clip area take no pointer hits either.
#pragma once

#include <vector>

#include "engine/render/Renderer.h"
#include "engine/ui/Widget.h"

namespace engine {

enum class UIClipping : uint8_t { None, Rect };

class UIPanel : public Renderer {
public:
    UIPanel();
    ~UIPanel() override;

    int depth() const { return depth_; }
    void SetDepth(int d);

    bool useSortingOrder() const { return useSortingOrder_; }
    void SetUseSortingOrder(bool use);
    int panelSortingOrder() const { return order_; }
    void SetPanelSortingOrder(int order);

    // The clip area takes part in hit tests, so it is set through setters (see HitStamp).
    UIClipping clipping() const { return clipping_; }
    void SetClipping(UIClipping c);
    // Centre (x, y) and size (w, h) of the clip area in local units.
    Rect clipRegion() const { return clipRegion_; }
    void SetClipRegion(Rect r);
    Vec2 clipOffset() const { return clipOffset_; }
    void SetClipOffset(Vec2 o);
    // The visible area in local units (x, y = lower-left), with the clip offset applied; with
    // clipping off, the root's screen rect moved into this panel's space.
    Rect ClipRectLocal() const;
    // Whether a world point lies in the visible area (always true without clipping; panels
    // above that clip count too).
    bool IsVisibleAt(Vec2 world) const;

    // The alpha that reaches this panel's widgets (this panel's alpha times the ones above).
    float finalAlpha() const;

    // The widgets this panel draws this frame, in draw order (rebuilt by each call).
    void CollectWidgets(std::vector<Widget*>& out) const;

    float SortDepth() const override { return -float(depth_); }
    bool Emit(DrawList& out, const RenderView& view) override;

    // Triangles and widgets of the last Emit (tests, statistics).
    int lastWidgetCount() const { return lastWidgets_; }
    int lastTriangleCount() const { return lastTriangles_; }

    // The panel that draws an object (nearest UIPanel at it or above), or nullptr.
    static UIPanel* Find(const GameObject* obj);

private:
    int depth_ = 0;
    int order_ = 0;
    bool useSortingOrder_ = false;
    UIClipping clipping_ = UIClipping::None;
    Rect clipRegion_{0, 0, 300, 300};
    Vec2 clipOffset_{0, 0};
    int lastWidgets_ = 0, lastTriangles_ = 0;
    mutable std::vector<Widget*> widgets_;
    UIGeometry geo_;
    std::vector<SDL_Vertex> clipScratch_;
};

}  // namespace engine
