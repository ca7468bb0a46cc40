/*
 * Draws lines through a camera and checks them by triangle counts and by single pixels. With the
 * 200 px screen and size 5, a world point (x, y) falls on pixel (100 + 20x, 100 - 20y), which is
 * where the sampled pixels come from.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/LineRenderer.h"

using engine::Color;
using engine::GameObject;
using engine::LineRenderer;
using engine::Vec3;

namespace {

class LineRendererTest : public testsupport::RenderFixture {
protected:
    LineRenderer* MakeLine(std::vector<Vec3> points, float width = 1.0f) {
        auto* line = GameObject::Create("line")->AddComponent<LineRenderer>();
        line->widthMultiplier = width;
        line->SetPositions(points);
        return line;
    }
};

TEST_F(LineRendererTest, TwoTrianglesPerSegmentAndNothingBelowTwoPoints) {
    MakeCamera(5.0f);
    struct Case {
        int points;
        int triangles;
    };
    // A line of n points has n - 1 segments and so 2(n - 1) triangles: 5 points give 8.
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 2}, Case{3, 4}, Case{5, 8}}) {
        LineRenderer* line = MakeLine({});
        for (int i = 0; i < c.points; ++i) {
            // The count is raised first, so that index i exists when its position is set.
            line->SetPositionCount(i + 1);
            line->SetPosition(i, {-4.0f + 2.0f * float(i), float(i % 2), 0});
        }
        Render();
        EXPECT_EQ(Stats().triangles, c.triangles) << c.points << " points";
        EXPECT_EQ(line->positionCount(), c.points);
        // A line left alive would add its triangles to the next case's count.
        GameObject::DestroyImmediate(line->gameObject());
    }
}

TEST_F(LineRendererTest, WidthColourAlongTheLineAndLocalSpace) {
    MakeCamera(5.0f);  // 20 px per unit, centre at (100, 100)
    LineRenderer* line = MakeLine({{-4, 0, 0}, {4, 0, 0}});
    line->colorGradient = engine::ColorGradient::TwoColors(Color(1, 0, 0, 1), Color(0, 0, 1, 1));
    Render();
    // Pixel 25 is x = -3.75, about 3% along the 8-unit line, so a little blue is already mixed in
    // and the tolerance is wide.
    EXPECT_TRUE(Near(Pixel(25, 100), 0xFFF00010, 16)) << "nearly red at the start";
    EXPECT_TRUE(Near(Pixel(175, 100), 0xFF1000F0, 16)) << "nearly blue at the end";
    // Half of the 1-unit width is 10 px, so 8 px off the axis is inside and 12 px is outside.
    EXPECT_TRUE(Near(Pixel(100, 108), 0xFF800080, 8)) << "inside the 1-unit width";
    EXPECT_TRUE(Near(Pixel(100, 112), 0xFF000000)) << "outside it";

    line->useWorldSpace = false;
    line->transform()->SetPosition({0, 3, 0});
    Render();
    EXPECT_TRUE(Near(Pixel(100, 40), 0xFF800080, 8)) << "local points move with the object";
    EXPECT_TRUE(Near(Pixel(100, 100), 0xFF000000));
}

TEST_F(LineRendererTest, TextureScaleAndOffsetPickOneFrameOfASheet) {
    MakeCamera(5.0f);
    LineRenderer* line = MakeLine({{-4, 0, 0}, {4, 0, 0}}, 2.0f);
    line->SetTexture("redblue");  // two frames side by side
    // Texture u runs from offset to offset + scale, here 0.5 to 1, the right-hand frame. With
    // offset 0 it runs from 0 to 0.5, so even pixel 170, near the far end, stays in the left one.
    line->textureScale = {0.5f, 1};
    line->textureOffset = {0.5f, 0};
    Render();
    EXPECT_TRUE(Near(Pixel(30, 100), kBlue));
    EXPECT_TRUE(Near(Pixel(170, 100), kBlue));
    line->textureOffset = {0, 0};
    Render();
    EXPECT_TRUE(Near(Pixel(170, 100), kRed));
}

}  // namespace
