#include "engine/render/SoftBlit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define CRUMBFALL_BLIT_SSE2 1
#endif

namespace engine {

namespace {

// Transparent stretches shorter than this inside a row's coverage, and opaque ones shorter
// than kMinSolid, are blended with their neighbours rather than splitting the span.
constexpr int kMinGap = 8;
constexpr int kMinSolid = 16;
// A mixed span is at least this long where the row allows (the blend works four texels at a
// time); it takes the texels it needs from its neighbours, which the blend copies (opaque) or
// leaves (transparent) exactly.
constexpr int kMinMixed = 4;

// x / 255, truncated, for 0 <= x <= 255 * 255.
inline uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

inline bool Whole(float v) { return std::fabs(v - std::round(v)) < 1e-3f; }

inline uint32_t* PixelAt(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch)) + x;
}
inline const uint32_t* PixelAt(const SDL_Surface* s, int x, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch)) +
           x;
}

inline uint32_t BlendOnePixelAlpha(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    const uint32_t na = 255 - a;
    const uint32_t b = (((s & 255) * a) >> 8) + (((d & 255) * na) >> 8);
    const uint32_t g = ((((s >> 8) & 255) * a) >> 8) + ((((d >> 8) & 255) * na) >> 8);
    const uint32_t r = ((((s >> 16) & 255) * a) >> 8) + ((((d >> 16) & 255) * na) >> 8);
    const uint32_t al = ((255 * a) >> 8) + (((d >> 24) * na) >> 8);
    return (al << 24) | (r << 16) | (g << 8) | b;
}

inline uint32_t BlendOneModulated(uint32_t s, uint32_t d, SDL_Color m) {
    uint32_t sb = Div255((s & 255) * m.b), sg = Div255(((s >> 8) & 255) * m.g), sr = Div255(((s >> 16) & 255) * m.r);
    const uint32_t sa = Div255((s >> 24) * m.a);
    sb = Div255(sb * sa);
    sg = Div255(sg * sa);
    sr = Div255(sr * sa);
    const uint32_t na = 255 - sa;
    const uint32_t b = sb + Div255((d & 255) * na), g = sg + Div255(((d >> 8) & 255) * na),
                   r = sr + Div255(((d >> 16) & 255) * na), a = sa + Div255((d >> 24) * na);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

#ifdef CRUMBFALL_BLIT_SSE2
inline __m128i BroadcastAlpha(__m128i v16) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
inline __m128i Div255x8(__m128i x) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}
#endif

// Copies a whole texture row into a target row with the copy's sampling: `map[i]` is the texel
// for target pixel i.
void Gather(uint32_t* out, const uint32_t* row, const int* map, int n) {
    for (int i = 0; i < n; ++i) out[i] = row[map[i]];
}

}  // namespace

// ---- span table -------------------------------------------------------------------------

void SpanTable::Reset(int width, int height) {
    width_ = std::max(width, 0);
    rows_.assign(size_t(std::max(height, 0)), {});
    dirty_.assign(rows_.size(), 0);
    anyDirty_ = false;
    blocksPerRow_ = (width_ >> kBlockShift) + 1;
    Pack();
}

void SpanTable::Invalidate(int y, int h) {
    const int y0 = std::max(y, 0), y1 = std::min(y + h, int(rows_.size()));
    for (int row = y0; row < y1; ++row) dirty_[size_t(row)] = 1;
    if (y1 > y0) anyDirty_ = true;
}

void SpanTable::Update(const SDL_Surface* pixels) {
    if (!anyDirty_) return;
    anyDirty_ = false;
    if (pixels && pixels->format->BytesPerPixel == 4) {
        const int n = std::min(width_, pixels->w);
        const int rows = std::min(int(rows_.size()), pixels->h);
        for (int y = 0; y < rows; ++y) {
            if (!dirty_[size_t(y)]) continue;
            dirty_[size_t(y)] = 0;
            BuildRow(PixelAt(pixels, 0, y), n, rows_[size_t(y)]);
        }
    }
    Pack();
}

void SpanTable::Pack() {
    flat_.clear();
    rowFirst_.assign(rows_.size() + 1, 0);
    blocks_.assign(rows_.size() * size_t(blocksPerRow_), 0);
    for (size_t y = 0; y < rows_.size(); ++y) {
        rowFirst_[y] = uint32_t(flat_.size());
        const std::vector<Span>& row = rows_[y];
        flat_.insert(flat_.end(), row.begin(), row.end());
        size_t k = 0;
        for (int b = 0; b < blocksPerRow_; ++b) {
            const int x = b << kBlockShift;
            while (k < row.size() && int(row[k].x1) <= x) ++k;
            blocks_[y * size_t(blocksPerRow_) + size_t(b)] = uint16_t(k);
        }
    }
    rowFirst_[rows_.size()] = uint32_t(flat_.size());
}

void SpanTable::BuildRow(const uint32_t* px, int n, std::vector<Span>& out) {
    out.clear();
    auto push = [&out](int x0, int x1, uint8_t kind) {
        if (kind == kMixed && !out.empty() && out.back().kind == kMixed && out.back().x1 == x0) {
            out.back().x1 = uint16_t(x1);
            return;
        }
        out.push_back(Span{uint16_t(x0), uint16_t(x1), kind});
    };
    auto cls = [](uint32_t p) {
        const uint32_t a = p >> 24;
        return a == 0 ? 0 : (a == 255 ? 1 : 2);
    };
    int x = 0;
    while (x < n) {
        const int c = cls(px[x]);
        int end = x + 1;
        while (end < n && cls(px[end]) == c) ++end;
        const int len = end - x;
        if (c == 0) {
            // A short gap between covered texels is blended through (it leaves the target as it is).
            if (len < kMinGap && x > 0 && end < n) push(x, end, kMixed);
        } else if (c == 1 && len >= kMinSolid) {
            push(x, end, kSolid);
        } else {
            push(x, end, kMixed);
        }
        x = end;
    }
    for (size_t i = 0; i < out.size(); ++i) {
        Span& sp = out[i];
        if (sp.kind != kMixed || sp.x1 - sp.x0 >= kMinMixed) continue;
        const int x1 = std::min(n, int(sp.x0) + kMinMixed);
        if (i + 1 < out.size() && out[i + 1].x0 < x1) {
            out[i + 1].x0 = uint16_t(x1);  // a solid span of at least kMinSolid: never emptied
        }
        sp.x1 = uint16_t(x1);
        if (sp.x1 - sp.x0 >= kMinMixed) continue;
        const int x0 = std::max(0, int(sp.x1) - kMinMixed);
        if (i > 0 && out[i - 1].x1 > x0) {
            if (out[i - 1].kind == kMixed) {
                sp.x0 = out[i - 1].x0;
                out.erase(out.begin() + std::ptrdiff_t(i - 1));
                --i;
                continue;
            }
            out[i - 1].x1 = uint16_t(x0);
        }
        out[i].x0 = uint16_t(x0);
    }
}

// ---- blend loops ------------------------------------------------------------------------

namespace {

#ifdef CRUMBFALL_BLIT_SSE2
// Four pixels of the plain (pixel-alpha) blend.
inline __m128i PixelAlpha4(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i full = _mm_set1_epi16(255);
    const __m128i a32 = _mm_srli_epi32(s, 24);
    const __m128i m0 = _mm_cmpeq_epi32(a32, zero), m255 = _mm_cmpeq_epi32(a32, _mm_set1_epi32(255));
    __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
    const __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
    const __m128i alo = BroadcastAlpha(slo), ahi = BroadcastAlpha(shi);
    slo = _mm_or_si128(slo, alphaLane);  // the written alpha blends from 255
    shi = _mm_or_si128(shi, alphaLane);
    const __m128i rlo = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(slo, alo), 8),
                                      _mm_srli_epi16(_mm_mullo_epi16(dlo, _mm_sub_epi16(full, alo)), 8));
    const __m128i rhi = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(shi, ahi), 8),
                                      _mm_srli_epi16(_mm_mullo_epi16(dhi, _mm_sub_epi16(full, ahi)), 8));
    const __m128i r = _mm_packus_epi16(rlo, rhi);
    return _mm_or_si128(_mm_andnot_si128(_mm_or_si128(m0, m255), r),
                        _mm_or_si128(_mm_and_si128(m0, d), _mm_and_si128(m255, s)));
}

// Four pixels of the modulating blend; `mod` holds the modulation per 16-bit channel lane.
inline __m128i Modulated4(__m128i s, __m128i d, __m128i mod) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i full = _mm_set1_epi16(255);
    auto half = [&](__m128i s16, __m128i d16) {
        s16 = Div255x8(_mm_mullo_epi16(s16, mod));
        const __m128i a = BroadcastAlpha(s16);
        const __m128i prem = Div255x8(_mm_mullo_epi16(s16, a));
        s16 = _mm_or_si128(_mm_andnot_si128(alphaMask, prem), _mm_and_si128(alphaMask, s16));
        return _mm_add_epi16(s16, Div255x8(_mm_mullo_epi16(d16, _mm_sub_epi16(full, a))));
    };
    const __m128i lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
    const __m128i hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
    return _mm_packus_epi16(lo, hi);
}

// Runs a four-pixel blend over n pixels; the last few go through a small buffer (transparent
// texels past the end leave it as it was).
template <class Op, class One>
inline void Blend4(uint32_t* dst, const uint32_t* src, int n, Op op, One one) {
    if (n < 4) {
        for (int i = 0; i < n; ++i) dst[i] = one(src[i], dst[i]);
        return;
    }
    // The last four pixels are blended first from the target as it is, and written last: where
    // they overlap the groups before, both give the same values.
    const __m128i last = op(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - 4)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + n - 4)));
    for (int i = 0; i + 4 < n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const int alpha = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), _mm_setzero_si128()));
        if (alpha == 0xFFFF) continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), op(s, d));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 4), last);
}
#endif

// Copies n pixels; short runs inline (overlapping last group), long ones with memcpy.
inline void CopyRow(uint32_t* dst, const uint32_t* src, int n) {
#ifdef CRUMBFALL_BLIT_SSE2
    if (n >= 4 && n <= 64) {
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - 4));
        for (int i = 0; i + 4 < n; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 4), last);
        return;
    }
#endif
    std::memcpy(dst, src, size_t(n) * 4);
}

inline void PixelAlphaRow(uint32_t* dst, const uint32_t* src, int n) {
#ifdef CRUMBFALL_BLIT_SSE2
    Blend4(
        dst, src, n, [](__m128i s, __m128i d) { return PixelAlpha4(s, d); },
        [](uint32_t s, uint32_t d) { return BlendOnePixelAlpha(s, d); });
#else
    for (int i = 0; i < n; ++i) dst[i] = BlendOnePixelAlpha(src[i], dst[i]);
#endif
}

inline void ModulatedRow(uint32_t* dst, const uint32_t* src, int n, SDL_Color m) {
#ifdef CRUMBFALL_BLIT_SSE2
    const __m128i mod = _mm_set_epi16(m.a, m.r, m.g, m.b, m.a, m.r, m.g, m.b);
    Blend4(
        dst, src, n, [mod](__m128i s, __m128i d) { return Modulated4(s, d, mod); },
        [m](uint32_t s, uint32_t d) { return BlendOneModulated(s, d, m); });
#else
    for (int i = 0; i < n; ++i) dst[i] = BlendOneModulated(src[i], dst[i], m);
#endif
}

}  // namespace

void BlendPixelAlpha(uint32_t* dst, const uint32_t* src, int n) { PixelAlphaRow(dst, src, n); }
void BlendModulated(uint32_t* dst, const uint32_t* src, int n, SDL_Color m) { ModulatedRow(dst, src, n, m); }

// ---- target -------------------------------------------------------------------------------

SDL_Surface* DirectSurface(SDL_Renderer* r, SDL_Surface* offscreen) {
    if (!r || SDL_GetRenderTarget(r)) return nullptr;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE)) return nullptr;
    float sx = 1, sy = 1;
    SDL_RenderGetScale(r, &sx, &sy);
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(r, &lw, &lh);
    if (sx != 1.0f || sy != 1.0f || lw != 0 || lh != 0) return nullptr;
    SDL_Surface* s = offscreen;
    if (!s) {
        SDL_Window* w = SDL_RenderGetWindow(r);
        s = w ? SDL_GetWindowSurface(w) : nullptr;
    }
    if (!s || !s->pixels || SDL_MUSTLOCK(s) || !s->format) return nullptr;
    if (s->format->format != SDL_PIXELFORMAT_ARGB8888 && s->format->format != SDL_PIXELFORMAT_RGB888) return nullptr;
    SDL_Rect vp{0, 0, 0, 0};
    SDL_RenderGetViewport(r, &vp);
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(r, &ow, &oh) != 0) return nullptr;
    if (vp.x != 0 || vp.y != 0 || vp.w != s->w || vp.h != s->h || ow != s->w || oh != s->h) return nullptr;
    return s;
}

BlitTarget MakeBlitTarget(SDL_Renderer* r, SDL_Surface* surface) {
    BlitTarget t;
    t.surface = surface;
    if (!surface) return t;
    const SDL_Rect whole{0, 0, surface->w, surface->h};
    t.clip = whole;
    if (r && SDL_RenderIsClipEnabled(r)) {
        SDL_Rect c{0, 0, 0, 0};
        SDL_RenderGetClipRect(r, &c);
        if (!SDL_IntersectRect(&whole, &c, &t.clip)) t.clip = SDL_Rect{0, 0, 0, 0};
    }
    return t;
}

// ---- copies -------------------------------------------------------------------------------

namespace {

struct BlitGeometry {
    int dx0, dy0, dx1, dy1;  // target rectangle
    int sx0, sy0, sx1, sy1;  // texture rectangle (texels)
    bool flipX, flipY;
};

BlitGeometry Geometry(const RectQuad& q, int texW, int texH) {
    BlitGeometry g;
    g.dx0 = int(std::lround(q.x0));
    g.dy0 = int(std::lround(q.y0));
    g.dx1 = int(std::lround(q.x1));
    g.dy1 = int(std::lround(q.y1));
    g.flipX = q.u1 < q.u0;
    g.flipY = q.v1 < q.v0;
    g.sx0 = int(std::lround(std::fmin(q.u0, q.u1) * float(texW)));
    g.sx1 = int(std::lround(std::fmax(q.u0, q.u1) * float(texW)));
    g.sy0 = int(std::lround(std::fmin(q.v0, q.v1) * float(texH)));
    g.sy1 = int(std::lround(std::fmax(q.v0, q.v1) * float(texH)));
    return g;
}

bool IsWhite(SDL_Color c) { return c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255; }

// Texel index along one axis for each target pixel from `first` to `last` (exclusive) of a
// `dstLen` long edge showing `srcLen` texels: the texel under each pixel's centre.
void SampleMap(std::vector<int>& map, int first, int last, int dstLen, int srcLen, bool flip) {
    map.resize(size_t(last - first));
    const int64_t inc = (int64_t(srcLen) << 16) / dstLen;
    for (int i = first; i < last; ++i) {
        int j = srcLen == dstLen ? i : int((inc / 2 + int64_t(i) * inc) >> 16);
        j = std::clamp(j, 0, srcLen - 1);
        map[size_t(i - first)] = flip ? srcLen - 1 - j : j;
    }
}

}  // namespace

bool CanBlit(const RectQuad& q, bool opaque) {
    if (!Whole(q.x0) || !Whole(q.y0) || !Whole(q.x1) || !Whole(q.y1)) return false;
    if (std::lround(q.x1) <= std::lround(q.x0) || std::lround(q.y1) <= std::lround(q.y0)) return false;
    if (opaque && !IsWhite(q.color)) return false;
    return true;
}

void BlitRect(const BlitTarget& t, const SDL_Surface* page, const SpanTable& spans, const RectQuad& q, bool opaque) {
    if (!t.surface || !page) return;
    const BlitGeometry g = Geometry(q, page->w, page->h);
    const int sw = g.sx1 - g.sx0, sh = g.sy1 - g.sy0, dw = g.dx1 - g.dx0, dh = g.dy1 - g.dy0;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    if (g.sx0 < 0 || g.sy0 < 0 || g.sx1 > page->w || g.sy1 > page->h) return;
    const int cx0 = std::max(g.dx0, t.clip.x), cx1 = std::min(g.dx1, t.clip.x + t.clip.w);
    const int cy0 = std::max(g.dy0, t.clip.y), cy1 = std::min(g.dy1, t.clip.y + t.clip.h);
    if (cx0 >= cx1 || cy0 >= cy1) return;
    const int n = cx1 - cx0;
    const bool white = IsWhite(q.color);
    const bool stretched = sw != dw || sh != dh;
    // SDL stretches blended copies with its modulating blend; a copy at texel size, flipped or
    // not, keeps the plain one unless it is tinted or faded.
    const bool modulated = !white || stretched;

    thread_local std::vector<int> xmap, ymap;
    thread_local std::vector<uint32_t> line;
    SampleMap(ymap, cy0 - g.dy0, cy1 - g.dy0, dh, sh, g.flipY);

    if (sw == dw && !g.flipX) {
        // Texel for texel along the rows: transparent spans skipped, opaque ones copied, the rest
        // blended.
        const int sxa = g.sx0 + (cx0 - g.dx0), sxb = sxa + n;
        for (int y = cy0; y < cy1; ++y) {
            const int sy = g.sy0 + ymap[size_t(y - cy0)];
            uint32_t* d = PixelAt(t.surface, cx0, y);
            const uint32_t* s = PixelAt(page, sxa, sy);
            if (opaque) {
                CopyRow(d, s, n);
                continue;
            }
            const SpanTable::Span* end = nullptr;
            for (const SpanTable::Span* it = spans.From(sy, sxa, end); it < end && int(it->x0) < sxb; ++it) {
                const int a = std::max(int(it->x0), sxa), b = std::min(int(it->x1), sxb);
                if (white && it->kind == SpanTable::kSolid)
                    CopyRow(d + (a - sxa), s + (a - sxa), b - a);
                else if (modulated)
                    ModulatedRow(d + (a - sxa), s + (a - sxa), b - a, q.color);
                else
                    PixelAlphaRow(d + (a - sxa), s + (a - sxa), b - a);
            }
        }
        return;
    }

    // Stretched or flipped along the rows: each target row gathers the texels it samples. A row
    // that samples only transparent texels is left alone, one that samples only opaque texels
    // is written without blending, and a row sampling the same texture row as the one above
    // repeats it.
    SampleMap(xmap, cx0 - g.dx0, cx1 - g.dx0, dw, sw, g.flipX);
    line.resize(size_t(n));
    int lastSy = -1;
    enum { kSkip, kCopied, kBlend } lastKind = kSkip;
    uint32_t* lastRow = nullptr;
    for (int y = cy0; y < cy1; ++y) {
        const int sy = g.sy0 + ymap[size_t(y - cy0)];
        uint32_t* d = PixelAt(t.surface, cx0, y);
        const uint32_t* srow = PixelAt(page, g.sx0, sy);
        if (sy == lastSy && lastKind == kCopied) {
            CopyRow(d, lastRow, n);
            lastRow = d;
            continue;
        }
        if (sy != lastSy) {
            lastSy = sy;
            // What the sampled texels [sx0, sx1) of this texture row hold.
            const SpanTable::Span* end = nullptr;
            const SpanTable::Span* it = spans.From(sy, g.sx0, end);
            if (opaque || (it < end && it->kind == SpanTable::kSolid && int(it->x0) <= g.sx0 && int(it->x1) >= g.sx1))
                lastKind = white ? kCopied : kBlend;
            else if (it >= end || int(it->x0) >= g.sx1)
                lastKind = kSkip;
            else
                lastKind = kBlend;
            if (lastKind == kCopied) {
                Gather(d, srow, xmap.data(), n);
                lastRow = d;
                continue;
            }
            if (lastKind == kBlend) Gather(line.data(), srow, xmap.data(), n);
        }
        if (lastKind != kBlend) continue;
        if (modulated)
            ModulatedRow(d, line.data(), n, q.color);
        else
            PixelAlphaRow(d, line.data(), n);
    }
}

// ---- triangles ----------------------------------------------------------------------------

namespace {
// floor(num / den) for den > 0, through a multiplication by 1 / den and a correction (a 64-bit
// division per texel is slow).
inline int64_t DivFloor(int64_t num, int64_t den, double invDen) {
    int64_t q = int64_t(std::floor(double(num) * invDen));
    if (q * den > num) --q;
    else if ((q + 1) * den <= num) ++q;
    return q;
}
}  // namespace

void BlitTriangle(const BlitTarget& t, const SDL_Surface* page, const SDL_Vertex& va, const SDL_Vertex& vb,
                  const SDL_Vertex& vc) {
    if (!t.surface || !page) return;
    // Like SDL's software renderer: vertices on whole pixels, pixel centres tested exactly (on
    // a half-pixel grid), and two triangles sharing an edge agree on every pixel along it.
    constexpr int kSub = 2;
    const SDL_Vertex* v[3] = {&va, &vb, &vc};
    int64_t X[3], Y[3], S[3], T[3];
    for (int i = 0; i < 3; ++i) {
        const float x = v[i]->position.x, y = v[i]->position.y;
        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6f || std::fabs(y) > 1e6f) return;
        X[i] = int64_t(x) * kSub;
        Y[i] = int64_t(y) * kSub;
        S[i] = int64_t(std::clamp(v[i]->tex_coord.x, 0.0f, 1.0f) * float(page->w));
        T[i] = int64_t(std::clamp(v[i]->tex_coord.y, 0.0f, 1.0f) * float(page->h));
    }
    // The texels a triangle shows end one short of its far texture edge (its last texel is the
    // one before that edge).
    const int64_t maxS = std::max({S[0], S[1], S[2]}), minS = std::min({S[0], S[1], S[2]});
    const int64_t maxT = std::max({T[0], T[1], T[2]}), minT = std::min({T[0], T[1], T[2]});
    for (int i = 0; i < 3; ++i) {
        if (S[i] == maxS && maxS > minS) --S[i];
        if (T[i] == maxT && maxT > minT) --T[i];
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0) return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        std::swap(S[1], S[2]);
        std::swap(T[1], T[2]);
        area = -area;
    }
    // Edge i runs from vertex i+1 to vertex i+2; its value is positive inside and, divided by
    // the area, is vertex i's weight. A pixel centre exactly on an edge counts for the edge's
    // one side only.
    int64_t dx[3], dy[3], bias[3];
    for (int i = 0; i < 3; ++i) {
        const int a = (i + 1) % 3, b = (i + 2) % 3;
        dx[i] = X[b] - X[a];
        dy[i] = Y[b] - Y[a];
        bias[i] = (dy[i] > 0 || (dy[i] == 0 && dx[i] > 0)) ? 0 : -1;
    }
    auto edgeAt = [&](int i, int64_t px, int64_t py) {
        const int a = (i + 1) % 3;
        return dx[i] * (py - Y[a]) - dy[i] * (px - X[a]) + bias[i];
    };
    const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    const int x0 = int(std::max<int64_t>(t.clip.x, minX / kSub - 1));
    const int x1 = int(std::min<int64_t>(t.clip.x + t.clip.w, maxX / kSub + 2));
    const int y0 = int(std::max<int64_t>(t.clip.y, minY / kSub - 1));
    const int y1 = int(std::min<int64_t>(t.clip.y + t.clip.h, maxY / kSub + 2));
    if (x0 >= x1 || y0 >= y1) return;

    const SDL_Color c0 = v[0]->color, c1 = v[1]->color, c2 = v[2]->color;
    const bool uniform = std::memcmp(&c0, &c1, sizeof c0) == 0 && std::memcmp(&c0, &c2, sizeof c0) == 0;
    const float invArea = 1.0f / float(area);
    const double invAreaD = 1.0 / double(area);
    const int maxTx = page->w - 1, maxTy = page->h - 1;

    thread_local std::vector<uint32_t> line;
    line.resize(size_t(x1 - x0));
    for (int y = y0; y < y1; ++y) {
        const int64_t py = int64_t(y) * kSub + kSub / 2, px0 = int64_t(x0) * kSub + kSub / 2;
        const int64_t e[3] = {edgeAt(0, px0, py), edgeAt(1, px0, py), edgeAt(2, px0, py)};
        const int64_t step[3] = {-dy[0] * kSub, -dy[1] * kSub, -dy[2] * kSub};
        // The pixels inside form one run along the row (the triangle is convex): each edge
        // bounds it on one side.
        int64_t lo = x0, hi = x1 - 1;
        for (int i = 0; i < 3 && lo <= hi; ++i) {
            if (step[i] == 0) {
                if (e[i] < 0) hi = lo - 1;
            } else if (step[i] > 0) {
                if (e[i] < 0) lo = std::max(lo, x0 + (-e[i] + step[i] - 1) / step[i]);
            } else if (e[i] < 0) {
                hi = lo - 1;
            } else {
                hi = std::min(hi, x0 + e[i] / -step[i]);
            }
        }
        const int first = lo <= hi ? int(lo) : -1, last = int(hi);
        if (first < 0) continue;
        const int n = last - first + 1;
        const int64_t pxf = int64_t(first) * kSub + kSub / 2;
        // Each vertex's weight at the run's first pixel (without the edge bias, which only
        // decides the side of a pixel on an edge) and along x; the texel is their exact
        // weighted mean.
        int64_t w0 = edgeAt(0, pxf, py) - bias[0], w1 = edgeAt(1, pxf, py) - bias[1],
                w2 = edgeAt(2, pxf, py) - bias[2];
        uint32_t* d = PixelAt(t.surface, first, y);
        for (int i = 0; i < n; ++i) {
            const int tx = int(std::clamp<int64_t>(DivFloor(w0 * S[0] + w1 * S[1] + w2 * S[2], area, invAreaD), 0, maxTx));
            const int ty = int(std::clamp<int64_t>(DivFloor(w0 * T[0] + w1 * T[1] + w2 * T[2], area, invAreaD), 0, maxTy));
            line[size_t(i)] = *PixelAt(page, tx, ty);
            w0 += step[0];
            w1 += step[1];
            w2 += step[2];
        }
        if (uniform) {
            ModulatedRow(d, line.data(), n, c0);
            continue;
        }
        // The colour weights from each pixel's own edge values, so a pixel comes out the same
        // wherever the row's run starts (a triangle cut by a clip rectangle).
        const int64_t ea0 = edgeAt(1, pxf, py) - bias[1], eb0 = edgeAt(2, pxf, py) - bias[2];
        for (int i = 0; i < n; ++i) {
            const float wa = float(ea0 + step[1] * i) * invArea, wb = float(eb0 + step[2] * i) * invArea;
            const float wz = 1.0f - wa - wb;
            auto mix = [&](Uint8 a0, Uint8 a1, Uint8 a2) {
                return Uint8(std::clamp(int(std::lround(wz * float(a0) + wa * float(a1) + wb * float(a2))), 0, 255));
            };
            const SDL_Color m{mix(c0.r, c1.r, c2.r), mix(c0.g, c1.g, c2.g), mix(c0.b, c1.b, c2.b),
                              mix(c0.a, c1.a, c2.a)};
            d[i] = BlendOneModulated(line[size_t(i)], d[i], m);
        }
    }
}

}  // namespace engine
