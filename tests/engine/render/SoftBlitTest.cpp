// Rectangle copies written straight into the target hold to SDL's own copy of the same quads.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "RenderFixture.h"
#include "engine/render/DrawList.h"
#include "engine/render/RectQuad.h"
#include "engine/render/SoftBlit.h"

using engine::BlitTarget;
using engine::RectQuad;
using engine::SpanTable;

namespace {

uint32_t NextRandom(uint64_t& x) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return uint32_t(x);
}

int MaxChannelDiff(uint32_t a, uint32_t b) {
    int m = 0;
    for (int s = 0; s < 32; s += 8) m = std::max(m, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
    return m;
}

SDL_Surface* NewSurface(int w, int h) { return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888); }
uint32_t& At(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
}

// --- the blend loops against SDL's blitter ----------------------------------------------------

TEST(SoftBlitBlend, BlendsMatchSdlsBlitPixelForPixel) {
    const int n = 8192;
    SDL_Surface* src = NewSurface(n, 1);
    SDL_Surface* dst = NewSurface(n, 1);
    ASSERT_TRUE(src && dst);
    std::vector<uint32_t> s(n), d(n);
    uint64_t seed = 88172645463325252ull;
    for (int i = 0; i < n; ++i) {
        s[size_t(i)] = NextRandom(seed);
        d[size_t(i)] = NextRandom(seed);
        if (i % 5 == 0) s[size_t(i)] &= 0x00FFFFFFu;  // transparent texels
        if (i % 7 == 0) s[size_t(i)] |= 0xFF000000u;  // opaque ones
    }
    // clang-format off
    const SDL_Color mods[] = {{255, 255, 255, 255}, {255, 255, 255, 128}, {200, 100, 50, 255},
                              {10, 250, 128, 77},   {0, 0, 0, 0},         {255, 255, 255, 1}};
    // clang-format on
    for (const SDL_Color& m : mods) {
        std::copy(s.begin(), s.end(), static_cast<uint32_t*>(src->pixels));
        std::copy(d.begin(), d.end(), static_cast<uint32_t*>(dst->pixels));
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceColorMod(src, m.r, m.g, m.b);
        SDL_SetSurfaceAlphaMod(src, m.a);
        ASSERT_EQ(SDL_BlitSurface(src, nullptr, dst, nullptr), 0);
        std::vector<uint32_t> ours = d;
        // Odd lengths and offsets reach the loops' scalar tails too.
        for (int start = 0; start < n;) {
            const int len = std::min(n - start, 1 + start % 13);
            if (m.r == 255 && m.g == 255 && m.b == 255 && m.a == 255)
                engine::BlendPixelAlpha(ours.data() + start, s.data() + start, len);
            else
                engine::BlendModulated(ours.data() + start, s.data() + start, len, m);
            start += len;
        }
        int worst = 0, differ = 0;
        for (int i = 0; i < n; ++i) {
            const int diff = MaxChannelDiff(ours[size_t(i)], static_cast<uint32_t*>(dst->pixels)[i]);
            worst = std::max(worst, diff);
            differ += diff != 0;
        }
        // SDL picks its blitter by CPU; the one of this kind of machine is matched exactly, any
        // other within a step.
        EXPECT_LE(worst, 1) << int(m.r) << "," << int(m.g) << "," << int(m.b) << "," << int(m.a);
        EXPECT_LE(differ, n / 100) << int(m.r) << "," << int(m.g) << "," << int(m.b) << "," << int(m.a);
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

// --- span table --------------------------------------------------------------------------------

// '.' transparent, '#' opaque, '+' translucent; spans as "x0-x1:kind" (S solid, M mixed).
std::string SpansOf(const std::string& row) {
    std::vector<uint32_t> px;
    for (char c : row) px.push_back(c == '.' ? 0x00FFFFFFu : c == '#' ? 0xFF336699u : 0x80336699u);
    std::vector<SpanTable::Span> spans;
    SpanTable::BuildRow(px.data(), int(px.size()), spans);
    std::string out;
    for (const auto& s : spans)
        out += std::to_string(s.x0) + "-" + std::to_string(s.x1) + (s.kind == SpanTable::kSolid ? ":S " : ":M ");
    return out;
}

TEST(SoftBlitSpans, RowsSplitIntoSkippedSolidAndBlendedRuns) {
    // clang-format off
    struct Case { const char* row; const char* spans; } cases[] = {
        {"................",                            ""},
        {"################",                            "0-16:S "},
        {"....####################....",                "4-24:S "},
        {"..##########..",                              "2-12:M "},                  // short solid run blended
        {"..+###+..",                                   "2-7:M "},
        // Mixed spans take at least four texels from their neighbours, right first.
        {"..+####################+..",                  "2-6:M 6-22:S 22-26:M "},
        {"####################...####################", "0-20:S 20-24:M 24-43:S "},  // short gap blended through
        {"################..........################",  "0-16:S 26-42:S "},          // a long gap is skipped
        {"+..+",                                        "0-4:M "},
        {"..+",                                         "0-3:M "},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(SpansOf(c.row), c.spans) << c.row;
}

TEST(SoftBlitSpans, ChangedRowsAreReadAgainOnlyAfterInvalidate) {
    SDL_Surface* page = NewSurface(32, 4);
    ASSERT_TRUE(page);
    SDL_FillRect(page, nullptr, 0);
    SpanTable table;
    table.Reset(32, 4);
    EXPECT_FALSE(table.stale()) << "a new page is transparent: nothing to read";
    table.Update(page);
    EXPECT_TRUE(table.Row(2).empty());
    for (int x = 4; x < 20; ++x) At(page, x, 2) = 0xFFFF0000u;
    table.Update(page);
    EXPECT_TRUE(table.Row(2).empty()) << "rows are read again only when marked";
    table.Invalidate(2, 1);
    EXPECT_TRUE(table.stale());
    table.Update(page);
    ASSERT_EQ(table.Row(2).size(), 1u);
    EXPECT_EQ(table.Row(2)[0].x0, 4);
    EXPECT_EQ(table.Row(2)[0].x1, 20);
    EXPECT_EQ(table.Row(2)[0].kind, SpanTable::kSolid);
    EXPECT_TRUE(table.Row(1).empty());
    SDL_FreeSurface(page);
}

// --- copies against SDL's copy of the same quad ------------------------------------------------

class SoftBlitCopy : public ::testing::Test {
protected:
    static constexpr int kPage = 64, kW = 96, kH = 80;
    void SetUp() override {
        page = NewSurface(kPage, kPage);
        ASSERT_TRUE(page);
        // Opaque, transparent and translucent texels in patches and gradients, like sprites with
        // soft edges.
        uint64_t seed = 12345;
        for (int y = 0; y < kPage; ++y)
            for (int x = 0; x < kPage; ++x) {
                uint32_t rgb = NextRandom(seed) & 0x00FFFFFFu;
                uint32_t a = (x / 8 + y / 8) % 3 == 0 ? 0 : (x / 8 + y / 8) % 3 == 1 ? 255 : uint32_t((x * 37 + y * 11) & 255);
                At(page, x, y) = (a << 24) | rgb;
            }
        spans.Reset(kPage, kPage);
        spans.Invalidate(0, kPage);
        spans.Update(page);
        background.resize(size_t(kW * kH));
        for (auto& p : background) p = NextRandom(seed) | 0xFF000000u;
    }
    void TearDown() override { SDL_FreeSurface(page); }

    struct Result {
        int worst = 0;
        double differ = 0;  // share of pixels that differ at all
        int changed = 0;    // pixels the copy changed (a copy that draws nothing cannot pass)
    };
    // Draws the quad once through SDL's software renderer and once with BlitRect, over the
    // same background, with the clip rectangle (none when empty).
    Result Compare(const RectQuad& q, bool opaque, SDL_Rect clip = {0, 0, 0, 0}) {
        Result res;
        SDL_Surface* sdlTarget = NewSurface(kW, kH);
        SDL_Surface* ourTarget = NewSurface(kW, kH);
        std::copy(background.begin(), background.end(), static_cast<uint32_t*>(sdlTarget->pixels));
        std::copy(background.begin(), background.end(), static_cast<uint32_t*>(ourTarget->pixels));
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(sdlTarget);
        SDL_Texture* tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kPage, kPage);
        SDL_UpdateTexture(tex, nullptr, page->pixels, page->pitch);
        SDL_SetTextureBlendMode(tex, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        if (clip.w > 0) SDL_RenderSetClipRect(r, &clip);
        SDL_Vertex v[4];
        engine::RectQuadCorners(q, v);
        EXPECT_EQ(SDL_RenderGeometry(r, tex, v, 4, engine::kRectQuadIndices, 6), 0) << SDL_GetError();
        SDL_RenderFlush(r);

        SDL_Renderer* ours = SDL_CreateSoftwareRenderer(ourTarget);
        if (clip.w > 0) SDL_RenderSetClipRect(ours, &clip);
        EXPECT_EQ(engine::DirectSurface(ours, ourTarget), ourTarget);
        EXPECT_TRUE(engine::CanBlit(q, opaque));
        const BlitTarget t = engine::MakeBlitTarget(ours, ourTarget);
        engine::BlitRect(t, page, spans, q, opaque);

        int differ = 0;
        for (int i = 0; i < kW * kH; ++i) {
            const uint32_t a = static_cast<uint32_t*>(sdlTarget->pixels)[i];
            const uint32_t b = static_cast<uint32_t*>(ourTarget->pixels)[i];
            res.worst = std::max(res.worst, MaxChannelDiff(a, b));
            differ += a != b;
            res.changed += b != background[size_t(i)];
        }
        res.differ = double(differ) / double(kW * kH);
        SDL_DestroyTexture(tex);
        SDL_DestroyRenderer(r);
        SDL_DestroyRenderer(ours);
        SDL_FreeSurface(sdlTarget);
        SDL_FreeSurface(ourTarget);
        return res;
    }
    static RectQuad Quad(float x0, float y0, float x1, float y1, float tx0, float ty0, float tx1, float ty1,
                         SDL_Color c = {255, 255, 255, 255}) {
        RectQuad q;
        q.x0 = x0;
        q.y0 = y0;
        q.x1 = x1;
        q.y1 = y1;
        q.u0 = tx0 / kPage;
        q.v0 = ty0 / kPage;
        q.u1 = tx1 / kPage;
        q.v1 = ty1 / kPage;
        q.color = c;
        return q;
    }

    SDL_Surface* page = nullptr;
    SpanTable spans;
    std::vector<uint32_t> background;
};

TEST_F(SoftBlitCopy, CopiesAtTexelSizeMatchSdlExactly) {
    // clang-format off
    struct Case { const char* name; RectQuad q; bool opaque; } cases[] = {
        {"blended",         Quad(10, 7, 58, 55, 8, 8, 56, 56), false},
        {"whole page",      Quad(20, 10, 84, 74, 0, 0, 64, 64), false},
        {"written opaque",  Quad(3, 5, 35, 37, 16, 0, 48, 32), true},
        {"tinted",          Quad(10, 7, 58, 55, 8, 8, 56, 56, {255, 128, 40, 255}), false},
        {"faded",           Quad(10, 7, 58, 55, 8, 8, 56, 56, {255, 255, 255, 100}), false},
        {"tinted and faded", Quad(30, 20, 70, 60, 3, 5, 43, 45, {90, 200, 255, 180}), false},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Result r = Compare(c.q, c.opaque);
        EXPECT_GT(r.changed, 500) << c.name;
        EXPECT_LE(r.worst, 1) << c.name;
        EXPECT_LE(r.differ, 0.01) << c.name;
    }
}

TEST_F(SoftBlitCopy, TheClipRectangleCutsEveryEdge) {
    const RectQuad q = Quad(10, 7, 74, 71, 0, 0, 64, 64);
    // clang-format off
    const SDL_Rect clips[] = {
        {30, 0, 66, 80},   // left edge
        {0, 30, 96, 50},   // top edge
        {0, 0, 40, 80},    // right edge
        {0, 0, 96, 33},    // bottom edge
        {25, 20, 17, 19},  // all four
        {80, 0, 16, 80},   // beside the quad: nothing drawn
    };
    // clang-format on
    for (const SDL_Rect& clip : clips) {
        const Result r = Compare(q, false, clip);
        EXPECT_LE(r.worst, 1) << clip.x << "," << clip.y << " " << clip.w << "x" << clip.h;
        EXPECT_LE(r.differ, 0.01) << clip.x << "," << clip.y << " " << clip.w << "x" << clip.h;
        if (clip.x < 74) {
            EXPECT_GT(r.changed, 100) << clip.x << "," << clip.y;
        } else {
            EXPECT_EQ(r.changed, 0) << "drawn outside the clip rectangle";
        }
    }
}

TEST_F(SoftBlitCopy, StretchedAndFlippedCopiesStayCloseToSdls) {
    // clang-format off
    struct Case { const char* name; RectQuad q; } cases[] = {
        {"stretched up",        Quad(5, 5, 90, 61, 8, 8, 40, 40)},
        {"shrunk",              Quad(5, 5, 27, 29, 0, 0, 64, 64)},
        {"stretched and tinted", Quad(5, 5, 90, 61, 8, 8, 40, 40, {255, 100, 100, 200})},
        {"one texel stretched", Quad(10, 10, 50, 40, 20, 20, 21, 21)},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Result r = Compare(c.q, false);
        EXPECT_GT(r.changed, 300) << c.name;
        EXPECT_LE(r.worst, 1) << c.name;
        EXPECT_LE(r.differ, 0.01) << c.name;
    }
    // SDL flips through a rotation of its own; a flipped copy shows the same texels mirrored.
    RectQuad flipped = Quad(10, 7, 58, 55, 56, 8, 8, 56);
    const Result r = Compare(flipped, false);
    EXPECT_GT(r.changed, 500);
    EXPECT_LE(r.differ, 0.02);
}

// --- triangles against SDL's fill of the same triangles ----------------------------------------

class SoftBlitTriangles : public SoftBlitCopy {
protected:
    struct TriResult {
        double mean = 0;    // mean channel difference per pixel
        double far = 0;     // share of pixels more than 48 steps off (edges landing a pixel apart)
        int changed = 0;
    };
    TriResult CompareTriangles(const std::vector<SDL_Vertex>& v, SDL_Rect clip = {0, 0, 0, 0}) {
        TriResult res;
        SDL_Surface* sdlTarget = NewSurface(kW, kH);
        SDL_Surface* ourTarget = NewSurface(kW, kH);
        std::copy(background.begin(), background.end(), static_cast<uint32_t*>(sdlTarget->pixels));
        std::copy(background.begin(), background.end(), static_cast<uint32_t*>(ourTarget->pixels));
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(sdlTarget);
        SDL_Texture* tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kPage, kPage);
        SDL_UpdateTexture(tex, nullptr, page->pixels, page->pitch);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        if (clip.w > 0) SDL_RenderSetClipRect(r, &clip);
        EXPECT_EQ(SDL_RenderGeometry(r, tex, v.data(), int(v.size()), nullptr, 0), 0) << SDL_GetError();
        SDL_RenderFlush(r);
        BlitTarget t;
        t.surface = ourTarget;
        t.clip = clip.w > 0 ? clip : SDL_Rect{0, 0, kW, kH};
        for (size_t i = 0; i + 2 < v.size(); i += 3) engine::BlitTriangle(t, page, v[i], v[i + 1], v[i + 2]);
        double sum = 0;
        int far = 0;
        for (int i = 0; i < kW * kH; ++i) {
            const uint32_t a = static_cast<uint32_t*>(sdlTarget->pixels)[i];
            const uint32_t b = static_cast<uint32_t*>(ourTarget->pixels)[i];
            for (int sh = 0; sh < 24; sh += 8) sum += std::abs(int((a >> sh) & 255) - int((b >> sh) & 255));
            far += MaxChannelDiff(a, b) > 48;
            res.changed += b != background[size_t(i)];
        }
        res.mean = sum / double(kW * kH * 3);
        res.far = double(far) / double(kW * kH);
        SDL_DestroyTexture(tex);
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(sdlTarget);
        SDL_FreeSurface(ourTarget);
        return res;
    }
    // A quad turned by `deg` round (cx, cy), half size `h`, showing texels [tx0, tx1) squared.
    static std::vector<SDL_Vertex> TurnedQuad(float cx, float cy, float h, float deg, float tx0, float tx1,
                                              SDL_Color c0, SDL_Color c1 = {0, 0, 0, 0}) {
        if (c1.a == 0 && c1.r == 0 && c1.g == 0 && c1.b == 0) c1 = c0;
        const float rad = deg * 3.14159265f / 180.0f, cs = std::cos(rad) * h, sn = std::sin(rad) * h;
        const float px[4] = {-cs + sn, cs + sn, cs - sn, -cs - sn}, py[4] = {-sn - cs, sn - cs, sn + cs, -sn + cs};
        const float u[4] = {tx0, tx1, tx1, tx0}, w[4] = {tx0, tx0, tx1, tx1};
        SDL_Vertex q[4];
        for (int i = 0; i < 4; ++i)
            q[i] = SDL_Vertex{{cx + px[i], cy + py[i]}, i < 2 ? c0 : c1, {u[i] / kPage, w[i] / kPage}};
        return {q[0], q[1], q[2], q[2], q[3], q[0]};
    }
};

TEST_F(SoftBlitTriangles, FilledTrianglesStayCloseToSdls) {
    // clang-format off
    struct Case { const char* name; std::vector<SDL_Vertex> v; SDL_Rect clip; } cases[] = {
        {"turned",              TurnedQuad(48, 40, 30, 27, 0, 64, {255, 255, 255, 255}), {}},
        {"turned and tinted",   TurnedQuad(48, 40, 25, 61, 8, 56, {255, 120, 60, 160}), {}},
        {"colour gradient",     TurnedQuad(48, 40, 28, 10, 0, 64, {255, 0, 0, 255}, {0, 0, 255, 128}), {}},
        {"clipped",             TurnedQuad(48, 40, 40, 33, 0, 64, {255, 255, 255, 255}), {20, 15, 50, 40}},
        {"reaching off target", TurnedQuad(10, 70, 45, 15, 0, 64, {255, 255, 255, 255}), {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const TriResult r = CompareTriangles(c.v, c.clip);
        EXPECT_GT(r.changed, 400) << c.name;
        EXPECT_LE(r.mean, 1.25) << c.name;
        EXPECT_LE(r.far, 0.02) << c.name;
    }
}

TEST_F(SoftBlitTriangles, TwoHalvesOfAQuadCoverTheirSharedEdgeOnce) {
    // One translucent texel stretched over a turned quad: every covered pixel gets the same
    // blend, so a pixel blended twice along the diagonal, or skipped, stands out.
    At(page, 3, 3) = 0x80FF0000u;
    SDL_Surface* target = NewSurface(kW, kH);
    SDL_FillRect(target, nullptr, 0xFF000000u);
    BlitTarget t;
    t.surface = target;
    t.clip = {0, 0, kW, kH};
    for (float deg : {0.0f, 17.0f, 45.0f, 90.0f, 133.0f}) {
        SDL_FillRect(target, nullptr, 0xFF000000u);
        const std::vector<SDL_Vertex> v = TurnedQuad(48, 40, 25.3f, deg, 3.2f, 3.8f, {255, 255, 255, 255});
        for (size_t i = 0; i + 2 < v.size(); i += 3) engine::BlitTriangle(t, page, v[i], v[i + 1], v[i + 2]);
        int covered = 0, odd = 0;
        const uint32_t once = static_cast<uint32_t*>(target->pixels)[40 * kW + 48];  // the centre
        EXPECT_NE(once, 0xFF000000u) << deg << " degrees";
        for (int i = 0; i < kW * kH; ++i) {
            const uint32_t p = static_cast<uint32_t*>(target->pixels)[i];
            if (p == 0xFF000000u) continue;
            ++covered;
            odd += p != once;
        }
        EXPECT_EQ(odd, 0) << deg << " degrees";
        EXPECT_NEAR(double(covered), 4.0 * 25.3 * 25.3, 4.0 * 25.3 * 1.5) << deg << " degrees";
    }
    SDL_FreeSurface(target);
}

// A window at rest draws again only the parts of a frame that changed, each with every copy and
// triangle that reaches into it cut by the part's edges: cut anywhere, each must give exactly the
// pixels it gives drawn whole.
TEST_F(SoftBlitTriangles, CopiesAndTrianglesCutIntoPartsGiveThePixelsOfTheWhole) {
    // clang-format off
    struct Case { const char* name; RectQuad q; std::vector<SDL_Vertex> tri; } cases[] = {
        {"stretched up",         Quad(5, 5, 90, 61, 8, 8, 40, 40), {}},
        {"shrunk",               Quad(5, 5, 62, 61, 0, 0, 64, 64), {}},  // 61 texels drawn at 57, like a floor tile
        {"stretched and tinted", Quad(5, 5, 90, 61, 8, 8, 40, 40, {255, 100, 100, 200}), {}},
        {"stretched one way",    Quad(7, 3, 88, 35, 8, 8, 40, 40), {}},
        {"flipped and stretched", Quad(4, 6, 91, 77, 56, 8, 8, 56), {}},
        {"at texel size",        Quad(10, 7, 58, 55, 8, 8, 56, 56), {}},
        {"turned triangles",     {}, TurnedQuad(48, 40, 30, 27, 0, 64, {255, 255, 255, 255})},
        {"colour gradient",      {}, TurnedQuad(48, 40, 28, 10, 0, 64, {255, 0, 0, 255}, {0, 0, 255, 128})},
    };
    // Parts cut at uneven places, across every edge of the copies.
    const int xs[] = {0, 9, 31, 32, 57, 60, 96}, ys[] = {0, 4, 23, 40, 41, 66, 80};
    // clang-format on
    SDL_Surface* whole = NewSurface(kW, kH);
    SDL_Surface* cut = NewSurface(kW, kH);
    auto draw = [&](const Case& c, SDL_Surface* target, SDL_Rect clip) {
        const BlitTarget t{target, clip};
        if (c.tri.empty())
            engine::BlitRect(t, page, spans, c.q, false);
        else
            for (size_t i = 0; i + 2 < c.tri.size(); i += 3) engine::BlitTriangle(t, page, c.tri[i], c.tri[i + 1], c.tri[i + 2]);
    };
    for (const Case& c : cases) {
        std::copy(background.begin(), background.end(), static_cast<uint32_t*>(whole->pixels));
        std::copy(background.begin(), background.end(), static_cast<uint32_t*>(cut->pixels));
        draw(c, whole, {0, 0, kW, kH});
        for (size_t i = 0; i + 1 < std::size(xs); ++i)
            for (size_t j = 0; j + 1 < std::size(ys); ++j) draw(c, cut, {xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]});
        int changed = 0, differ = 0;
        for (int i = 0; i < kW * kH; ++i) {
            const uint32_t a = static_cast<uint32_t*>(whole->pixels)[i], b = static_cast<uint32_t*>(cut->pixels)[i];
            changed += a != background[size_t(i)];
            differ += a != b;
        }
        EXPECT_GT(changed, 500) << c.name;
        EXPECT_EQ(differ, 0) << c.name;
    }
    SDL_FreeSurface(whole);
    SDL_FreeSurface(cut);
}

TEST_F(SoftBlitCopy, NoDirectTargetWhileARenderTargetIsSet) {
    SDL_Surface* surface = NewSurface(kW, kH);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    EXPECT_EQ(engine::DirectSurface(r, surface), surface);
    SDL_Texture* target = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 16, 16);
    ASSERT_TRUE(target) << SDL_GetError();
    ASSERT_EQ(SDL_SetRenderTarget(r, target), 0);
    EXPECT_EQ(engine::DirectSurface(r, surface), nullptr);
    SDL_SetRenderTarget(r, nullptr);
    SDL_RenderSetScale(r, 2, 2);
    EXPECT_EQ(engine::DirectSurface(r, surface), nullptr) << "a scaled renderer";
    SDL_DestroyTexture(target);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
}

// --- through the render system -----------------------------------------------------------------

using SoftBlitScene = testsupport::RenderFixture;

TEST_F(SoftBlitScene, HeadlessFramesWriteTheirCopiesDirectlyInDrawOrder) {
    MakeCamera(5.0f);  // 20 px per unit
    MakeSprite("red", {0, 0, 0});
    engine::SpriteRenderer* over = MakeSprite("green", {0.5f, 0, -1});
    over->SetColor({1, 1, 1, 0.5f});
    // A rotated sprite stays triangles, drawn by SDL between the two copies.
    engine::SpriteRenderer* turned = MakeSprite("blue", {-1.5f, 0, -0.5f});
    turned->transform()->SetLocalRotationZ(45);
    Render();
    EXPECT_GE(Stats().blits, 2);
    EXPECT_TRUE(Near(Pixel(95, 100), kRed));
    EXPECT_TRUE(Near(Pixel(105, 100), 0xFF7F7F00u, 3)) << std::hex << Pixel(105, 100);  // green at half over red
    EXPECT_TRUE(Near(Pixel(115, 100), 0xFF007F00u, 3)) << std::hex << Pixel(115, 100);  // green at half over black
    EXPECT_TRUE(Near(Pixel(70, 100), kBlue));
}

TEST_F(SoftBlitScene, ASpriteAddedToAPageAfterItsSpansWereBuiltIsDrawn) {
    MakeCamera(5.0f);
    MakeSprite("red", {-2, 0, 0});
    Render();  // the page's spans are built here
    ASSERT_GT(Stats().blits, 0);
    // A new sprite lands in a part of the page that was empty when the spans were read.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 20, 20, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 255, 255));
    SDL_Rect soft{0, 0, 20, 4};
    SDL_FillRect(s, &soft, SDL_MapRGBA(s->format, 0, 0, 255, 128));
    ASSERT_NE(engine::SpriteAtlas::Get().RegisterSurface("late", s, 20), engine::kNoSprite);
    SDL_FreeSurface(s);
    MakeSprite("late", {2, 0, 0});
    Render();
    EXPECT_TRUE(Near(Pixel(140, 100), kBlue)) << std::hex << Pixel(140, 100);
    EXPECT_TRUE(Near(Pixel(140, 91), 0xFF00007F, 3)) << std::hex << Pixel(140, 91);  // the soft top row
    EXPECT_TRUE(Near(Pixel(60, 100), kRed));
}

TEST_F(SoftBlitScene, ARenderTargetSendsEverythingToSdl) {
    MakeCamera(5.0f);
    MakeSprite("red", {0, 0, 0});
    SDL_Texture* target =
        SDL_CreateTexture(app->renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 200, 200);
    ASSERT_TRUE(target) << SDL_GetError();
    ASSERT_EQ(SDL_SetRenderTarget(app->renderer(), target), 0);
    Render();
    EXPECT_EQ(Stats().blits, 0);
    EXPECT_GT(Stats().rects, 0);
    EXPECT_TRUE(Near(Pixel(100, 100), kRed)) << "drawn into the target texture";
    SDL_SetRenderTarget(app->renderer(), nullptr);
    EXPECT_FALSE(Near(Pixel(100, 100), kRed)) << "the screen was not written behind SDL's back";
    SDL_DestroyTexture(target);
}

}  // namespace
