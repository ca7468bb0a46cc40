#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/MeshRenderer.h"

using engine::Color;
using engine::Mesh;
using engine::MeshRenderer;
using engine::Vec2;
using engine::Vec3;

namespace {
using RenderMeshTest = testsupport::RenderFixture;

// A w × h rectangle from (0, 0) with u running 0..uMax along x and v 0..1 along y.
Mesh Band(float w, float h, float uMax, Color c = Color::White()) {
    Mesh m;
    m.vertices = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
    m.uv = {{0, 0}, {uMax, 0}, {uMax, 1}, {0, 1}};
    m.colors = {c, c, c, c};
    m.triangles = {0, 1, 2, 2, 3, 0};
    return m;
}

MeshRenderer* MakeMesh(Mesh m, Vec3 pos, const std::string& texture = "") {
    auto* go = engine::GameObject::Create("mesh");
    go->transform()->SetPosition(pos);
    auto* mr = go->AddComponent<MeshRenderer>();
    mr->SetTexture(texture);
    mr->SetMesh(std::move(m));
    return mr;
}

TEST_F(RenderMeshTest, VertexColoursOnWhiteShareTheRunWithSprites) {
    MakeCamera(5.0f);
    MakeSprite("red", {-3, 3, 0});
    Mesh tri;
    tri.vertices = {{-2, -2, 0}, {2, -2, 0}, {0, 2, 0}};
    tri.colors = {Color(0, 0, 1, 1), Color(0, 0, 1, 1), Color(0, 0, 1, 1)};
    tri.triangles = {0, 1, 2};
    MakeMesh(tri, {0, 0, -1});
    MakeSprite("green", {3, 3, 0});
    Render();
    EXPECT_TRUE(Near(Pixel(100, 110), kBlue));
    EXPECT_TRUE(Near(Pixel(65, 55), 0xFF000000)) << "outside the triangle";
    EXPECT_TRUE(Near(Pixel(40, 40), kRed));
    EXPECT_TRUE(Near(Pixel(160, 40), kGreen));
    EXPECT_EQ(Stats().drawCalls, 1);
    EXPECT_EQ(Stats().meshesDrawn, 1);
    EXPECT_EQ(Stats().spritesDrawn, 2);
}

TEST_F(RenderMeshTest, RepeatedTextureShowsWholeCopiesAlongTheBand) {
    MakeCamera(5.0f);
    // 8 units long (160 px), u 0..4: four copies of the red|blue sprite, 40 px each.
    MeshRenderer* band = MakeMesh(Band(8, 1, 4), {-4, 0, 0}, "redblue");
    band->SetTextureRepeat(true);
    EXPECT_EQ(band->preparedTriangleCount() >= 8, true);
    Render();
    for (int k = 0; k < 4; ++k) {
        int x0 = 20 + 40 * k;
        EXPECT_TRUE(Near(Pixel(x0 + 5, 90), kRed)) << "copy " << k;
        EXPECT_TRUE(Near(Pixel(x0 + 35, 90), kBlue)) << "copy " << k;
    }
    // Without repeat the coordinates are clamped: the right end shows the blue edge only.
    band->SetTextureRepeat(false);
    Render();
    EXPECT_TRUE(Near(Pixel(25, 90), kRed));
    EXPECT_TRUE(Near(Pixel(100, 90), kBlue));
    EXPECT_TRUE(Near(Pixel(175, 90), kBlue));
}

TEST_F(RenderMeshTest, ABrokenMeshIsRefusedAndDrawsNothing) {
    MakeCamera(5.0f);
    Mesh bad = Band(2, 2, 1, Color(1, 0, 0, 1));
    bad.triangles.push_back(0);
    bad.triangles.push_back(1);
    bad.triangles.push_back(7);  // no such vertex
    MeshRenderer* a = MakeMesh(bad, {-1, -1, 0});
    Mesh fewColours = Band(2, 2, 1);
    fewColours.colors.pop_back();
    MeshRenderer* b = MakeMesh(fewColours, {-1, -1, 0});
    EXPECT_FALSE(a->meshValid());
    EXPECT_FALSE(b->meshValid());
    Render();
    EXPECT_TRUE(Near(Pixel(100, 100), 0xFF000000));
    EXPECT_EQ(Stats().meshesDrawn, 0);
    a->SetMesh(Band(2, 2, 1, Color(1, 0, 0, 1)));
    Render();
    EXPECT_TRUE(Near(Pixel(100, 100), kRed));
}

}  // namespace
