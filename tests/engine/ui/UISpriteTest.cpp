// Geometry of sliced and filled sprites.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "UIFixture.h"

using namespace engine;

namespace {

class UISpriteTest : public testsupport::UIFixture {
protected:
    UIGeometry Fill(UISprite* s) {
        UIGeometry g;
        UIFillContext ctx;
        s->OnFill(g, ctx);
        return g;
    }
    static float Area(const UIGeometry& g) {
        float a = 0;
        for (const auto& run : g.runs())
            for (int i = 0; i + 2 < run.indexCount; i += 3) {
                const Vec2 p = g.vertices()[size_t(run.firstVertex + g.indices()[size_t(run.firstIndex + i)])].pos;
                const Vec2 q = g.vertices()[size_t(run.firstVertex + g.indices()[size_t(run.firstIndex + i + 1)])].pos;
                const Vec2 r = g.vertices()[size_t(run.firstVertex + g.indices()[size_t(run.firstIndex + i + 2)])].pos;
                a += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
            }
        return a;
    }
    // Whether a local point lies in one of the geometry's triangles.
    static bool Covers(const UIGeometry& g, Vec2 pt) {
        for (const auto& run : g.runs())
            for (int i = 0; i + 2 < run.indexCount; i += 3) {
                Vec2 v[3];
                for (int k = 0; k < 3; ++k)
                    v[k] = g.vertices()[size_t(run.firstVertex + g.indices()[size_t(run.firstIndex + i + k)])].pos;
                auto cross = [](Vec2 a, Vec2 b, Vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
                const float d1 = cross(v[0], v[1], pt), d2 = cross(v[1], v[2], pt), d3 = cross(v[2], v[0], pt);
                const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
                if (!(neg && pos)) return true;
            }
        return false;
    }
};

TEST_F(UISpriteTest, FillAmountAndDirectionGiveTheCoveredPart) {
    // A 100 × 100 sprite centred on its origin (local rect -50..50).
    struct Case {
        UIFillDirection dir;
        int origin;
        bool invert;
        float amount;
        float area;       // of 10000
        Vec2 inside;      // a point that must be covered (when area > 0)
        Vec2 outside;     // a point that must not be
    };
    const Case cases[] = {
        {UIFillDirection::Horizontal, 0, false, 0.3f, 3000, {-40, 0}, {-10, 0}},
        {UIFillDirection::Horizontal, 1, false, 0.3f, 3000, {40, 0}, {10, 0}},
        {UIFillDirection::Horizontal, 0, true, 0.3f, 3000, {40, 0}, {-40, 0}},
        {UIFillDirection::Vertical, 0, false, 0.25f, 2500, {0, -40}, {0, -20}},
        {UIFillDirection::Vertical, 1, false, 0.25f, 2500, {0, 40}, {0, 20}},
        {UIFillDirection::Horizontal, 0, false, 0.0f, 0, {0, 0}, {-49, 0}},
        {UIFillDirection::Vertical, 0, false, 1.0f, 10000, {0, 49}, {0, 60}},
        // Around the lower-left corner, clockwise from the left edge: 45° is half the square.
        {UIFillDirection::Radial90, 0, false, 0.5f, 5000, {-40, 0}, {0, -40}},
        {UIFillDirection::Radial90, 0, true, 0.5f, 5000, {0, -40}, {-40, 0}},
        {UIFillDirection::Radial90, 2, false, 0.5f, 5000, {40, 0}, {0, 40}},
        {UIFillDirection::Radial90, 0, false, 1.0f, 10000, {45, 45}, {0, 60}},
        // Half a turn around the bottom edge's middle, from the left: the left half.
        {UIFillDirection::Radial180, 0, false, 0.5f, 5000, {-40, 20}, {40, 20}},
        {UIFillDirection::Radial180, 0, true, 0.5f, 5000, {40, 20}, {-40, 20}},
        {UIFillDirection::Radial180, 0, false, 0.25f, 2500, {-40, 10}, {-10, 40}},
        // Around the centre from the bottom, clockwise: a quarter is the lower-left quadrant.
        {UIFillDirection::Radial360, 0, false, 0.25f, 2500, {-25, -25}, {25, -25}},
        {UIFillDirection::Radial360, 0, false, 0.125f, 1250, {-10, -40}, {-40, -10}},
        {UIFillDirection::Radial360, 0, true, 0.25f, 2500, {25, -25}, {-25, -25}},
        {UIFillDirection::Radial360, 2, false, 0.5f, 5000, {25, 0}, {-25, 0}},
        {UIFillDirection::Radial360, 0, false, 0.75f, 7500, {-25, 25}, {25, -25}},
        {UIFillDirection::Radial360, 0, false, 1.0f, 10000, {25, -25}, {0, 60}},
    };
    UISprite* s = Sprite("red", {0, 0}, {100, 100});
    s->SetType(UISpriteType::Filled);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dir " << int(c.dir) << " origin " << c.origin << " invert " << c.invert
                                        << " amount " << c.amount);
        s->fillDirection = c.dir;
        s->fillOrigin = c.origin;
        s->fillInvert = c.invert;
        s->SetFillAmount(c.amount);
        UIGeometry g = Fill(s);
        EXPECT_NEAR(Area(g), c.area, 2.0f);
        if (c.area > 0) {
            EXPECT_TRUE(Covers(g, c.inside));
        }
        EXPECT_FALSE(Covers(g, c.outside));
    }
    // Amounts outside 0..1 are clamped.
    s->SetFillAmount(3.0f);
    EXPECT_FLOAT_EQ(s->fillAmount(), 1.0f);
    s->SetFillAmount(-1.0f);
    EXPECT_TRUE(Fill(s).empty());
}

TEST_F(UISpriteTest, SlicedSpriteKeepsCornersAtTheirNaturalSize) {
    UISprite::RegisterBorder("box96", UIBorder::All(24));
    UISprite* s = Sprite("box96", {0, 0}, {300, 120});
    s->SetType(UISpriteType::Sliced);
    EXPECT_EQ(s->naturalSize(), Vec2(96, 96));
    UIGeometry g = Fill(s);
    ASSERT_EQ(g.vertices().size(), 36u);  // nine quads
    std::set<float> xs, ys;
    for (const UIVertex& v : g.vertices()) {
        xs.insert(v.pos.x);
        ys.insert(v.pos.y);
    }
    EXPECT_EQ(xs, (std::set<float>{-150, -126, 126, 150}));
    EXPECT_EQ(ys, (std::set<float>{-60, -36, 36, 60}));
    // The corner quads show exactly the sprite's 24-unit corners: a quarter of the texture span.
    const SpriteFrame f = SpriteAtlas::Get().Acquire(s->spriteId(), 100);
    const float du = (f.u1 - f.u0) * 0.25f;
    float minInnerU = 1e9f;
    for (const UIVertex& v : g.vertices())
        if (v.pos.x == -126) minInnerU = std::min(minInnerU, v.uv.x);
    EXPECT_NEAR(minInnerU, f.u0 + du, 1e-5f);

    // Smaller than two borders: the borders shrink in proportion, nothing overlaps.
    s->SetSize({30, 120});
    g = Fill(s);
    xs.clear();
    for (const UIVertex& v : g.vertices()) xs.insert(v.pos.x);
    EXPECT_EQ(xs, (std::set<float>{-15, 0, 15}));

    // Without the centre: eight quads; a widget border overrides the registered one.
    s->SetSize({300, 120});
    s->fillCenter = false;
    s->border = UIBorder::All(10);
    g = Fill(s);
    EXPECT_EQ(g.vertices().size(), 32u);
    xs.clear();
    for (const UIVertex& v : g.vertices()) xs.insert(v.pos.x);
    EXPECT_EQ(xs, (std::set<float>{-150, -140, 140, 150}));
}

TEST_F(UISpriteTest, SpriteWidgetsDrawAtTheirUnitsAndPivot) {
    // 1 UI unit = 1 pixel here; pivot at the lower-left corner.
    UISprite* s = Sprite("red", {10, 10}, {40, 20});
    s->SetPivot({0, 0});
    UISprite* t = Sprite("green", {-100, -100}, {1, 1});
    t->MakePixelPerfect();  // the sprite's SVG is 100 × 100
    EXPECT_EQ(t->size(), Vec2(100, 100));
    Frames(1);
    Render();
    EXPECT_TRUE(Near(Pixel(Px(12, 12)), kRed));
    EXPECT_TRUE(Near(Pixel(Px(48, 28)), kRed));
    EXPECT_TRUE(Near(Pixel(Px(52, 28)), kBlack));
    EXPECT_TRUE(Near(Pixel(Px(8, 12)), kBlack));
    EXPECT_TRUE(Near(Pixel(Px(-145, -100)), kGreen));
    EXPECT_TRUE(Near(Pixel(Px(-155, -100)), kBlack));
    // Alpha of the panel multiplies in.
    panel->SetAlpha(0.5f);
    Frames(1);
    Render();
    EXPECT_TRUE(Near(Pixel(Px(12, 12)), 0xFF800000, 8)) << std::hex << Pixel(Px(12, 12));
}

}  // namespace
