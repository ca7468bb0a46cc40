// Orthographic cameras.
//
// A camera looks down +z from its transform's world position (rotation and scale of the camera
// object are ignored). `orthographicSize` is half the height of the view in world units; the
// width follows from the aspect of the camera's pixel rectangle on the screen.
//
// Coordinates:
// - world: x right, y up, z away from the viewer (smaller z is nearer).
// - screen: pixels of the current render target, origin at the top-left corner, y down (the
//   same as SDL mouse coordinates). The z of a screen point is the distance in front of the
//   camera (world z minus the camera's z).
// - rect: the camera's viewport as fractions of the screen, (x, y) = lower-left corner,
//   (0, 0, 1, 1) = the whole screen.
//
// Cameras draw in ascending `depth` (ties in creation order); each one draws the renderers whose
// object layer bit is set in its `cullingMask`.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"

namespace engine {

enum class CameraClearFlags {
    SolidColor,  // fill the viewport with backgroundColor before drawing
    Nothing,     // draw over whatever is there
};

class Camera : public Component {
public:
    Camera();
    ~Camera() override;

    // What decides where the camera looks and which layers it shows goes through setters,
    // which move the hit stamp (see HitStamp): the pointer's hits follow at once.
    float orthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float size);
    float depth() const { return depth_; }
    void SetDepth(float depth);
    uint32_t cullingMask() const { return cullingMask_; }
    void SetCullingMask(uint32_t mask);
    Rect rect() const { return rect_; }
    void SetRect(Rect r);
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

    bool DrawsLayer(int layer) const {
        return layer >= 0 && layer < 32 && (cullingMask_ & (1u << uint32_t(layer))) != 0;
    }

    // The viewport in screen pixels: x, y = top-left corner, w, h = size.
    Rect pixelRect() const;
    float aspect() const;  // viewport width / height
    // Screen pixels per world unit for this camera at the current screen size.
    float pixelsPerUnit() const;
    // Visible world area (lower-left corner and size).
    Rect worldRect() const;

    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    // Viewport point: (0,0) lower-left .. (1,1) upper-right of the camera's rect.
    Vec3 WorldToViewportPoint(Vec3 world) const;

    // Moves a point from one camera's world into another's through the screen, e.g. a board
    // cell's position into the HUD's world. The world z of the point is kept.
    static Vec3 ConvertWorldPoint(const Camera& from, const Camera& to, Vec3 worldInFrom);

    // The current render target size in pixels (the app's screen; else the last rendered size).
    static Vec2 ScreenSize();

    // Every camera component that exists, in creation order (active or not).
    static const std::vector<Camera*>& All();
    // Active and enabled cameras sorted by depth (ties in creation order). The list is rebuilt
    // on each call into the given buffer.
    static void CollectActive(std::vector<Camera*>& out);
    // The nearest-to-the-viewer (highest depth) active camera that draws `layer`, or nullptr.
    static Camera* ForLayer(int layer);

    uint64_t serial() const { return serial_; }

private:
    float PixelsPerUnitFor(const Rect& pixelRect) const;  // pixelsPerUnit() for that viewport
    uint64_t serial_ = 0;
    float orthographicSize_ = 5.0f;
    float depth_ = 0.0f;
    uint32_t cullingMask_ = 0xFFFFFFFFu;
    Rect rect_{0, 0, 1, 1};
};

}  // namespace engine
