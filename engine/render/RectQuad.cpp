#include "engine/render/RectQuad.h"

#include <cmath>
#include <cstring>

namespace engine {

namespace {
constexpr float kEdgeEps = 1e-3f;  // pixels: corners computed by one matrix agree far better
constexpr float kUvEps = 1e-6f;
constexpr float kSnapPixels = 1.25f;  // drawn this close to the texel size, a sprite is copied
}  // namespace

bool MatchRectQuad(const SDL_Vertex* v, const int* idx, RectQuad& out, float texSize) {
    int ids[4];
    int n = 0;
    for (int k = 0; k < 6; ++k) {
        bool seen = false;
        for (int j = 0; j < n; ++j) seen = seen || ids[j] == idx[k];
        if (seen) continue;
        if (n == 4) return false;
        ids[n++] = idx[k];
    }
    if (n != 4) return false;
    float xmin = v[ids[0]].position.x, xmax = xmin, ymin = v[ids[0]].position.y, ymax = ymin;
    for (int j = 1; j < 4; ++j) {
        const SDL_FPoint p = v[ids[j]].position;
        xmin = std::fmin(xmin, p.x);
        xmax = std::fmax(xmax, p.x);
        ymin = std::fmin(ymin, p.y);
        ymax = std::fmax(ymax, p.y);
    }
    if (!(xmax - xmin > kEdgeEps) || !(ymax - ymin > kEdgeEps)) return false;
    // Corner codes: bit 0 right, bit 1 bottom.
    int corner[4];
    const SDL_Vertex* at[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int j = 0; j < 4; ++j) {
        const SDL_FPoint p = v[ids[j]].position;
        const bool left = std::fabs(p.x - xmin) < kEdgeEps, right = std::fabs(p.x - xmax) < kEdgeEps;
        const bool top = std::fabs(p.y - ymin) < kEdgeEps, bottom = std::fabs(p.y - ymax) < kEdgeEps;
        if (!(left || right) || !(top || bottom)) return false;
        corner[j] = (right ? 1 : 0) | (bottom ? 2 : 0);
        if (at[corner[j]]) return false;
        at[corner[j]] = &v[ids[j]];
    }
    // The triangles must share a diagonal, not a side (two triangles on one side overlap).
    int shared[2], ns = 0;
    for (int j = 0; j < 4 && ns < 2; ++j) {
        bool inFirst = false, inSecond = false;
        for (int k = 0; k < 3; ++k) inFirst = inFirst || idx[k] == ids[j];
        for (int k = 3; k < 6; ++k) inSecond = inSecond || idx[k] == ids[j];
        if (inFirst && inSecond) shared[ns++] = corner[j];
    }
    if (ns != 2 || (shared[0] ^ shared[1]) != 3) return false;
    for (int c = 1; c < 4; ++c)
        if (std::memcmp(&at[c]->color, &at[0]->color, sizeof(SDL_Color)) != 0) return false;
    // Texture coordinates that run along the axes.
    auto same = [](float a, float b) { return std::fabs(a - b) <= kUvEps; };
    if (!same(at[0]->tex_coord.x, at[2]->tex_coord.x) || !same(at[1]->tex_coord.x, at[3]->tex_coord.x) ||
        !same(at[0]->tex_coord.y, at[1]->tex_coord.y) || !same(at[2]->tex_coord.y, at[3]->tex_coord.y))
        return false;
    out.x0 = xmin;
    out.y0 = ymin;
    out.x1 = xmax;
    out.y1 = ymax;
    out.u0 = at[0]->tex_coord.x;
    out.v0 = at[0]->tex_coord.y;
    out.u1 = at[3]->tex_coord.x;
    out.v1 = at[3]->tex_coord.y;
    out.color = at[0]->color;
    if (texSize > 0 && (std::fabs(out.u1 - out.u0) * texSize < 1.0f || std::fabs(out.v1 - out.v0) * texSize < 1.0f))
        return false;
    // The copy draws nothing for a part that reaches outside the texture.
    if (std::fmin(out.u0, out.u1) < 0 || std::fmax(out.u0, out.u1) > 1 || std::fmin(out.v0, out.v1) < 0 ||
        std::fmax(out.v0, out.v1) > 1)
        return false;
    return true;
}

bool ClipRectQuad(RectQuad& q, float x0, float y0, float x1, float y1) {
    if (q.x1 <= x0 || q.x0 >= x1 || q.y1 <= y0 || q.y0 >= y1) return false;
    const float w = q.x1 - q.x0, h = q.y1 - q.y0;
    const float du = (q.u1 - q.u0) / w, dv = (q.v1 - q.v0) / h;
    if (q.x0 < x0) {
        q.u0 += (x0 - q.x0) * du;
        q.x0 = x0;
    }
    if (q.x1 > x1) {
        q.u1 -= (q.x1 - x1) * du;
        q.x1 = x1;
    }
    if (q.y0 < y0) {
        q.v0 += (y0 - q.y0) * dv;
        q.y0 = y0;
    }
    if (q.y1 > y1) {
        q.v1 -= (q.y1 - y1) * dv;
        q.y1 = y1;
    }
    return q.x1 > q.x0 && q.y1 > q.y0;
}

void SnapRectQuad(RectQuad& q, float texW, float texH) {
    const float tw = (q.u1 - q.u0) * texW, th = (q.v1 - q.v0) * texH;
    const float rtw = std::round(tw), rth = std::round(th);
    const float w = q.x1 - q.x0, h = q.y1 - q.y0;
    if (rtw > 0 && rth > 0 && std::fabs(tw - rtw) < 0.01f && std::fabs(th - rth) < 0.01f &&
        std::fabs(w - rtw) <= kSnapPixels && std::fabs(h - rth) <= kSnapPixels) {
        q.x0 = std::round((q.x0 + q.x1 - rtw) * 0.5f);
        q.y0 = std::round((q.y0 + q.y1 - rth) * 0.5f);
        q.x1 = q.x0 + rtw;
        q.y1 = q.y0 + rth;
        // Whole texels too, so the copy starts on the texel it shows.
        q.u0 = std::round(q.u0 * texW) / texW;
        q.v0 = std::round(q.v0 * texH) / texH;
        q.u1 = q.u0 + rtw / texW;
        q.v1 = q.v0 + rth / texH;
        return;
    }
    // Stretched: the edges on whole pixels, showing the same texels (moving the texture
    // coordinates along could reach outside the sprite, or the texture, which the copy refuses).
    const float nx0 = std::round(q.x0), nx1 = std::round(q.x1), ny0 = std::round(q.y0), ny1 = std::round(q.y1);
    if (nx1 <= nx0 || ny1 <= ny0) return;  // thinner than a pixel: left as it is
    q.x0 = nx0;
    q.x1 = nx1;
    q.y0 = ny0;
    q.y1 = ny1;
}

QuadFate ResolveRectQuad(const SDL_Vertex* v, const int* idx, float texSize, int w, int h, RectQuad& out) {
    if (!MatchRectQuad(v, idx, out, texSize)) return QuadFate::Triangles;
    if (texSize > 0) SnapRectQuad(out, texSize, texSize);
    return ClipRectQuad(out, 0, 0, float(w), float(h)) ? QuadFate::Rect : QuadFate::Hidden;
}

void RectQuadCorners(const RectQuad& q, SDL_Vertex out[4]) {
    out[0] = SDL_Vertex{{q.x0, q.y0}, q.color, {q.u0, q.v0}};
    out[1] = SDL_Vertex{{q.x1, q.y0}, q.color, {q.u1, q.v0}};
    out[2] = SDL_Vertex{{q.x1, q.y1}, q.color, {q.u1, q.v1}};
    out[3] = SDL_Vertex{{q.x0, q.y1}, q.color, {q.u0, q.v1}};
}

}  // namespace engine
