// A rectangle that hides the maskable renderers of the cameras that see it, wherever it covers
// them: pieces sliding in from above the field, through a hole or into a warp vanish at its
// edge. A mask draws nothing itself; renderers opt in with Renderer::SetMaskable.
//
// The rectangle is given in the object's local units and taken to screen pixels as the
// bounding box of its four corners (masks are not meant to be rotated).
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"

namespace engine {

struct RenderView;
class DrawList;

struct PixelRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class RenderMask : public Component {
public:
    RenderMask();
    ~RenderMask() override;

    Vec2 min{0, 0};
    Vec2 max{1, 1};

    // The covered pixels for a view (false when the rectangle is empty).
    bool PixelRectIn(const RenderView& view, PixelRect& out) const;

    // Every mask that exists (active or not), in no particular order.
    static const std::vector<RenderMask*>& All();

private:
    size_t registryIndex_ = 0;
};

// Appends the triangles of `in` to `out` with the parts that lie inside any of `rects` cut
// away (positions, colours and texture coordinates interpolated along the cuts). With
// `keepRects`, an axis-aligned quad (see RectQuad.h) is first put on whole pixels for a
// texture of `texSize` texels and then cut into at most four rectangles per mask, so what is
// left of it is still drawn as copies; other triangles are cut as triangles.
void SubtractRects(const DrawList& in, const std::vector<PixelRect>& rects, DrawList& out, bool keepRects = false,
                   float texSize = 0);

}  // namespace engine
