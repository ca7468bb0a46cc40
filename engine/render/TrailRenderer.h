// Trail renderer: a band behind a moving object.
//
// While `emitting`, each LateUpdate (after tweens have moved the object) records the object's
// world position when it lies at least minVertexDistance from the last recorded point (the
// first point right away). A point lives `time` seconds: it is dropped in the first
// LateUpdate where its age reaches that. The band runs from the object's present position
// (while emitting) through the recorded points, newest first; its width is widthMultiplier ×
// widthCurve and its colour colorGradient, both at the point's age / time (0 at the object,
// 1 at the end of its life; an empty curve is 1), × the renderer's colour. A texture is
// stretched once along the trail (u 0 at the object, 1 at the oldest point).
//
// Clear removes every point. A stopped trail (emitting false) records nothing and lets its
// points age out; it no longer reaches to the object. Points are kept in a buffer of
// maxPoints (oldest dropped beyond it), so a steady trail allocates nothing.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/AnimationCurve.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Renderer.h"

namespace engine {

class TrailRenderer : public Renderer {
public:
    TrailRenderer();

    float time = 0.5f;
    float minVertexDistance = 0.05f;
    bool emitting = true;

    AnimationCurve widthCurve;
    float widthMultiplier = 0.1f;
    void SetWidth(float start, float end);

    ColorGradient colorGradient;
    Color startColor() const { return colorGradient.start(); }
    Color endColor() const { return colorGradient.end(); }
    void SetStartColor(Color c) { colorGradient.SetStart(c); }
    void SetEndColor(Color c) { colorGradient.SetEnd(c); }

    void SetTexture(const std::string& sprite);
    const std::string& texture() const { return textureName_; }

    int maxPoints() const { return maxPoints_; }
    void SetMaxPoints(int n);

    void Clear() { points_.clear(); }
    // Recorded points, oldest first.
    int positionCount() const { return int(points_.size()); }
    Vec3 GetPosition(int index) const;

    void LateUpdate() override;
    bool Emit(DrawList& out, const RenderView& view) override;

private:
    struct Point {
        Vec3 pos;
        double born;
    };
    std::vector<Point> points_;
    int maxPoints_ = 0;
    std::string textureName_;
    SpriteId texture_ = kNoSprite;
    std::vector<StripPoint> strip_;
    std::vector<int> indices_;
};

}  // namespace engine
