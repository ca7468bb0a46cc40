#include <gtest/gtest.h>

#include "RenderFixture.h"

using engine::Camera;
using engine::CameraClearFlags;
using engine::Color;
using engine::SpriteRenderer;
using engine::Vec3;

namespace {
using RenderSortTest = testsupport::RenderFixture;

// Two sprites on the same spot: which colour is seen decides the draw order.
TEST_F(RenderSortTest, LayerThenOrderThenZThenCreationDecideTheTopSprite) {
    struct Side {
        int layer, order;
        float z;
    };
    struct Case {
        const char* what;
        Side red, blue;  // red is created first
        uint32_t expected;
    };
    const Case cases[] = {
        {"all equal: the later one is on top", {0, 0, 0}, {0, 0, 0}, kBlue},
        {"smaller z is nearer", {0, 0, -1}, {0, 0, 0}, kRed},
        {"larger z is drawn first", {0, 0, 0}, {0, 0, 2}, kRed},
        {"order beats z", {0, 1, 5}, {0, 0, -5}, kRed},
        {"lower order is below", {0, -1, 0}, {0, 0, 0}, kBlue},
        {"layer beats order and z", {1, -10, 9}, {0, 10, -9}, kRed},
        {"lower layer is below", {-100, 50, -50}, {0, 0, 0}, kBlue},
    };
    MakeCamera(5.0f);
    for (const Case& c : cases) {
        SpriteRenderer* red = MakeSprite("red", {0, 0, c.red.z});
        SpriteRenderer* blue = MakeSprite("blue", {0, 0, c.blue.z});
        red->SetSortingLayer(c.red.layer);
        red->SetSortingOrder(c.red.order);
        blue->SetSortingLayer(c.blue.layer);
        blue->SetSortingOrder(c.blue.order);
        Render();
        EXPECT_TRUE(Near(Pixel(100, 100), c.expected)) << c.what << ": " << std::hex << Pixel(100, 100);
        engine::GameObject::DestroyImmediate(red->gameObject());
        engine::GameObject::DestroyImmediate(blue->gameObject());
    }
}

TEST_F(RenderSortTest, OnlyActiveVisibleRenderersInTheCameraMaskAreDrawn) {
    MakeCamera(5.0f, {}, 0, 1u << 3);
    SpriteRenderer* onLayer = MakeSprite("red", {-2, 0, 0}, 3);
    SpriteRenderer* otherLayer = MakeSprite("blue", {2, 0, 0}, 4);
    SpriteRenderer* hidden = MakeSprite("green", {0, 2, 0}, 3);
    hidden->SetVisible(false);
    auto* parent = engine::GameObject::Create("parent");
    SpriteRenderer* child = MakeSprite("green", {0, -2, 0}, 3);
    child->transform()->SetParent(parent->transform());
    parent->SetActive(false);
    Render();
    EXPECT_TRUE(Near(Pixel(60, 100), kRed));
    EXPECT_TRUE(Near(Pixel(140, 100), 0xFF000000)) << "layer 4 is not in the mask";
    EXPECT_TRUE(Near(Pixel(100, 60), 0xFF000000)) << "hidden";
    EXPECT_TRUE(Near(Pixel(100, 140), 0xFF000000)) << "inactive parent";
    EXPECT_EQ(Stats().spritesDrawn, 1);

    hidden->SetVisible(true);
    parent->SetActive(true);
    Render();
    EXPECT_TRUE(Near(Pixel(100, 60), kGreen));
    EXPECT_TRUE(Near(Pixel(100, 140), kGreen));
    (void)onLayer;
    (void)otherLayer;
}

TEST_F(RenderSortTest, CamerasDrawInDepthOrderWithTheirClearAndViewport) {
    engine::RenderSystem::Get().SetClearColor(Color(0, 0, 1, 1));
    // The HUD camera (depth 1, clears nothing) draws layer 5 over the board camera (depth 0),
    // which clears its viewport, the left half of the screen, to green.
    Camera* board = MakeCamera(5.0f, {}, 0, 1u << 0);
    board->backgroundColor = Color(0, 1, 0, 1);
    board->SetRect({0, 0, 0.5f, 1});
    Camera* hud = MakeCamera(1.0f, {30, 0}, 1, 1u << 5);
    hud->clearFlags = CameraClearFlags::Nothing;
    MakeSprite("red", {30, 0.9f, 0}, 5)->transform()->SetLocalScale({0.2f, 0.2f, 1});  // top middle
    // A board sprite at the right edge of the board view is cut at the viewport.
    MakeSprite("red", {2.5f, -2, 0}, 0);
    Render();
    EXPECT_TRUE(Near(Pixel(20, 150), kGreen));
    EXPECT_TRUE(Near(Pixel(180, 150), kBlue)) << "outside every viewport: the clear colour";
    EXPECT_TRUE(Near(Pixel(100, 2), kRed)) << "the HUD sprite";
    EXPECT_TRUE(Near(Pixel(95, 145), kRed));
    EXPECT_TRUE(Near(Pixel(105, 145), kBlue)) << "clipped to the board viewport";
    EXPECT_EQ(Stats().cameras, 2);
}

}  // namespace
