/*
 * Converts points between world, screen and viewport space for orthographic cameras, and picks the
 * cameras that draw or own a layer. Constructors enter each camera in a shared registry and
 * destructors take it out again, so the registry owns nothing. The conversions start from
 * pixelRect(), which is worked out anew from the current screen size, so no result is cached
 * across a resize. Setters move the hit stamp when the value differs.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/app/Loop.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {
// Built on first use, so a camera constructed during static initialisation finds it ready.
std::vector<Camera*>& Registry() {
    static std::vector<Camera*> cams;
    return cams;
}
uint64_t g_nextCameraSerial = 1;
}  // namespace

Camera::Camera() : serial_(g_nextCameraSerial++) {
    AddKind(kKindCamera);
    Registry().push_back(this);
}

Camera::~Camera() {
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

const std::vector<Camera*>& Camera::All() { return Registry(); }

void Camera::SetOrthographicSize(float size) {
    if (size == orthographicSize_) return;
    orthographicSize_ = size;
    BumpHitStamp();
}

void Camera::SetDepth(float depth) {
    if (depth == depth_) return;
    depth_ = depth;
    BumpHitStamp();
}

void Camera::SetCullingMask(uint32_t mask) {
    if (mask == cullingMask_) return;
    cullingMask_ = mask;
    BumpHitStamp();
}

void Camera::SetRect(Rect r) {
    if (r.x == rect_.x && r.y == rect_.y && r.w == rect_.w && r.h == rect_.h) return;
    rect_ = r;
    BumpHitStamp();
}

void Camera::CollectActive(std::vector<Camera*>& out) {
    out.clear();
    for (Camera* c : Registry())
        if (c->isActiveAndEnabled()) out.push_back(c);
    std::sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) {
        if (a->depth_ != b->depth_) return a->depth_ < b->depth_;
        // std::sort does not keep the order of equal elements, so the serial settles equal depths
        // the same way on each call.
        return a->serial_ < b->serial_;
    });
}

Camera* Camera::ForLayer(int layer) {
    Camera* best = nullptr;
    for (Camera* c : Registry()) {
        if (!c->isActiveAndEnabled() || !c->DrawsLayer(layer)) continue;
        // Equal depths go to the higher serial, the camera CollectActive puts last: of depths 0,
        // 1, 1 with serials 1, 2, 3 the third wins.
        if (!best || c->depth_ > best->depth_ || (c->depth_ == best->depth_ && c->serial_ > best->serial_)) best = c;
    }
    return best;
}

Vec2 Camera::ScreenSize() {
    if (App* app = App::Get(); app && app->screenWidth() > 0 && app->screenHeight() > 0)
        return {float(app->screenWidth()), float(app->screenHeight())};
    return RenderSystem::Get().targetSize();
}

Rect Camera::pixelRect() const {
    Vec2 s = ScreenSize();
    Rect r;
    r.x = rect_.x * s.x;
    r.w = rect_.w * s.x;
    r.h = rect_.h * s.y;
    // With y = 0.5 and h = 0.5 on a 600 pixel screen this is 600 - 600 = 0, the upper half.
    r.y = s.y - (rect_.y + rect_.h) * s.y;  // top edge, y down
    return r;
}

float Camera::aspect() const {
    Rect p = pixelRect();
    return p.h > 0 ? p.w / p.h : 1.0f;
}

float Camera::pixelsPerUnit() const { return PixelsPerUnitFor(pixelRect()); }

float Camera::PixelsPerUnitFor(const Rect& p) const {
    // A viewport 600 pixels high at size 5 gives 600 / 10 = 60 pixels per unit.
    return orthographicSize_ > 0 ? p.h / (2.0f * orthographicSize_) : 1.0f;
}

Rect Camera::worldRect() const {
    Vec3 c = transform() ? transform()->position() : Vec3{};
    float h = orthographicSize_ * 2.0f, w = h * aspect();
    return {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 c = transform() ? transform()->position() : Vec3{};
    Rect p = pixelRect();
    float ppu = PixelsPerUnitFor(p);
    return {p.x + p.w * 0.5f + (world.x - c.x) * ppu, p.y + p.h * 0.5f - (world.y - c.y) * ppu, world.z - c.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    Vec3 c = transform() ? transform()->position() : Vec3{};
    Rect p = pixelRect();
    float ppu = PixelsPerUnitFor(p);
    // A viewport of zero height gives 0, which would divide to infinity or NaN below.
    if (ppu == 0) ppu = 1;
    return {c.x + (screen.x - (p.x + p.w * 0.5f)) / ppu, c.y - (screen.y - (p.y + p.h * 0.5f)) / ppu, c.z + screen.z};
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    Vec3 s = WorldToScreenPoint(world);
    Rect p = pixelRect();
    return {p.w > 0 ? (s.x - p.x) / p.w : 0.0f, p.h > 0 ? 1.0f - (s.y - p.y) / p.h : 0.0f, s.z};
}

Vec3 Camera::ConvertWorldPoint(const Camera& from, const Camera& to, Vec3 worldInFrom) {
    Vec3 s = from.WorldToScreenPoint(worldInFrom);
    // The 0 affects just the z of the result, which is replaced below.
    Vec3 w = to.ScreenToWorldPoint({s.x, s.y, 0});
    return {w.x, w.y, worldInFrom.z};
}

}  // namespace engine
