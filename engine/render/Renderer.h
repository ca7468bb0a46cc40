// The base of everything drawable.
//
// Draw order for one camera: by sorting layer, then sorting order (both ascending: higher is
// drawn later, on top), then z (larger z first: smaller z is nearer and drawn later), then
// creation order. A renderer is drawn when its component is active and enabled, it is visible,
// and its object's layer is in the camera's culling mask.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"

namespace engine {

class Camera;
class DrawList;

// Named sorting layers (any int works; these are the ones the game uses).
struct SortingLayer {
    static constexpr int Background = -100;
    static constexpr int Default = 0;
    static constexpr int Board = 10;
    static constexpr int Effect = 20;
    static constexpr int UI = 100;
    static constexpr int Overlay = 200;
};

// How world positions map to target pixels for the camera being drawn.
struct RenderView {
    const Camera* camera = nullptr;
    float ppu = 1;           // pixels per world unit
    float camX = 0, camY = 0;
    float centerX = 0, centerY = 0;  // pixel of the camera position
    float clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;  // viewport in pixels

    Vec2 ToPixels(Vec2 world) const { return {centerX + (world.x - camX) * ppu, centerY - (world.y - camY) * ppu}; }
    // Whether a pixel-space box touches the viewport.
    bool Overlaps(float x0, float y0, float x1, float y1) const {
        return x1 >= clipX0 && x0 <= clipX1 && y1 >= clipY0 && y0 <= clipY1;
    }
};

class Renderer : public Component {
public:
    Renderer();
    ~Renderer() override;

    int sortingLayer() const { return sortingLayer_; }
    // A panel's order also orders the pointer's hits (see HitStamp).
    void SetSortingLayer(int layer) {
        if (layer != sortingLayer_ && IsKind(kKindPanel)) BumpHitStamp();
        sortingLayer_ = layer;
    }
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) {
        if (order != sortingOrder_ && IsKind(kKindPanel)) BumpHitStamp();
        sortingOrder_ = order;
    }

    // Multiplied into every vertex colour (tint and alpha).
    Color color() const { return color_; }
    virtual void SetColor(Color c) { color_ = c; }
    float alpha() const { return color_.a; }
    void SetAlpha(float a) { color_.a = a; }

    // A hidden renderer draws nothing but stays active (its object's routines keep running).
    bool visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }

    // A maskable renderer is cut away where an active RenderMask seen by the camera covers it.
    bool maskable() const { return maskable_; }
    void SetMaskable(bool m) { maskable_ = m; }

    // The z used for sorting (world z of the object by default).
    virtual float SortDepth() const;
    // Appends this renderer's triangles in target pixels. Returns whether anything was drawn.
    virtual bool Emit(DrawList& out, const RenderView& view) = 0;
    // Counted as a sprite in the frame statistics.
    virtual bool IsSprite() const { return false; }

    uint64_t serial() const { return serial_; }
    // Every renderer that exists (active or not), in no particular order.
    static const std::vector<Renderer*>& All();

    // Density a renderer with this world matrix needs: camera pixels per unit times the
    // larger axis scale.
    static float DensityFor(const Affine2& world, const RenderView& view);

private:
    int sortingLayer_ = SortingLayer::Default;
    int sortingOrder_ = 0;
    Color color_ = Color::White();
    bool visible_ = true;
    bool maskable_ = false;
    uint64_t serial_ = 0;
    size_t registryIndex_ = 0;
};

}  // namespace engine
