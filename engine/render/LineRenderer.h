// Line renderer: a band of quads through a list of points.
//
// Points are world positions (useWorldSpace) or positions in the object's local space (they
// move, turn and scale with it). Each point gives two vertices, each segment two triangles:
// n points draw 2n vertices and 2(n − 1) triangles; fewer than two points draw nothing. The
// band's width at a point is widthMultiplier × widthCurve at the point's share of the line's
// length (0 at the first point, 1 at the last; an empty curve is 1), in world units whatever
// the object's scale; joints are mitred (at most twice the width). The colour at a point is
// colorGradient at the same share × the renderer's colour.
//
// Texture: a sprite stretched once along the line (u 0..1 from the first point to the last)
// and across it (v 0..1 from the right side to the left side, (0, 0) being the sprite's
// lower-left corner). textureScale and textureOffset then map (u, v) to u × scale + offset in
// the sprite (clamped to it), which shows one frame of a sheet: scale (1/cols, 1/rows),
// offset (col/cols, row/rows) with row 0 at the bottom.
//
// Sorting as every renderer; the depth is the mean z of the points (in world space).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/AnimationCurve.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteAtlas.h"

namespace engine {

// One point of a band, in world units, with its width, colour and texture u.
struct StripPoint {
    Vec2 pos;
    float width;
    Color color;
    float u;
};

// Appends the band through `pts` (see above). Scratch buffers are the caller's, reused.
bool EmitStrip(DrawList& out, const RenderView& view, const std::vector<StripPoint>& pts, SpriteId texture,
               Vec2 textureScale, Vec2 textureOffset, Color tint, std::vector<int>& indexScratch);

class LineRenderer : public Renderer {
public:
    void SetPositionCount(int n);
    int positionCount() const { return int(positions_.size()); }
    void SetPosition(int index, Vec3 p);
    Vec3 GetPosition(int index) const;
    void SetPositions(const std::vector<Vec3>& points);

    bool useWorldSpace = true;

    AnimationCurve widthCurve;
    float widthMultiplier = 0.1f;
    // A straight width from the first point to the last.
    void SetWidth(float start, float end);

    ColorGradient colorGradient;
    Color startColor() const { return colorGradient.start(); }
    Color endColor() const { return colorGradient.end(); }
    void SetStartColor(Color c) { colorGradient.SetStart(c); }
    void SetEndColor(Color c) { colorGradient.SetEnd(c); }

    void SetTexture(const std::string& sprite);
    const std::string& texture() const { return textureName_; }
    Vec2 textureScale{1, 1};
    Vec2 textureOffset{0, 0};

    float SortDepth() const override;
    bool Emit(DrawList& out, const RenderView& view) override;

private:
    std::vector<Vec3> positions_;
    std::string textureName_;
    SpriteId texture_ = kNoSprite;
    std::vector<StripPoint> strip_;
    std::vector<int> indices_;
};

}  // namespace engine
