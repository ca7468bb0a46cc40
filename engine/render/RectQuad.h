// Axis-aligned rectangles inside a frame's triangles.
//
// SDL's software renderer draws two triangles as one rectangle copy (much faster than filling
// them texel by texel) when they cover an axis-aligned rectangle with one colour, with texture
// coordinates that run along the axes, and share the top-left/bottom-right diagonal. A copy at
// the texture's own texel size is a plain blit; any other size is stretched through a
// temporary surface first. The draw list finds such quads, keeps them whole through clipping
// and masking, and writes them in that corner order.
#pragma once

#include <SDL.h>

namespace engine {

struct RectQuad {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // target pixels, x0 < x1 and y0 < y1 (y down)
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // texture coordinates at (x0, y0) and (x1, y1)
    SDL_Color color{255, 255, 255, 255};
};

// Whether the triangles idx[0..2] and idx[3..5] over `v` are one such rectangle (any corner
// order); fills `out` when they are. Left to the triangles, because the software renderer's
// copy would draw nothing of them: a quad whose texture coordinates reach outside 0..1, and
// with texSize > 0 one that shows less than a whole texel across or down (a stretched centre
// of a sliced sprite).
bool MatchRectQuad(const SDL_Vertex* v, const int* idx, RectQuad& out, float texSize = 0);

// Cuts the rectangle to the box, moving its texture coordinates along; false when nothing is
// left.
bool ClipRectQuad(RectQuad& q, float x0, float y0, float x1, float y1);

// Puts the rectangle's edges on whole pixels. When its texture part is a whole number of
// texels (texW, texH: the texture's size) and the drawn size is within about a pixel of it,
// the rectangle takes exactly that size, centred where it was, so it is drawn as a plain copy.
void SnapRectQuad(RectQuad& q, float texW, float texH);

// What the draw path makes of the two triangles idx[0..5] over `v` (texSize: the page's size in
// texels, 0 for untextured triangles): a rectangle, put on whole pixels (textured) and cut to the
// w × h target, in `out`; nothing, when that rectangle lies wholly off the target; or triangles,
// drawn as they are.
enum class QuadFate { Triangles, Rect, Hidden };
QuadFate ResolveRectQuad(const SDL_Vertex* v, const int* idx, float texSize, int w, int h, RectQuad& out);

// The four corners in the order SDL copies as one rectangle: top-left, top-right,
// bottom-right, bottom-left; the triangles are (0, 1, 2) and (0, 2, 3).
void RectQuadCorners(const RectQuad& q, SDL_Vertex out[4]);
inline constexpr int kRectQuadIndices[6] = {0, 1, 2, 0, 2, 3};

}  // namespace engine
