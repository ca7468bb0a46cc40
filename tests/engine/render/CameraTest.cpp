/*
 * Checks how the camera maps world points to screen pixels and back, how a point moves between two
 * cameras, and which camera owns a layer. The tests work on returned numbers only and draw
 * nothing. The mapping depends on the screen size, so a test that needs another size sets it
 * before it reads any point.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"

using engine::Camera;
using engine::Vec2;
using engine::Vec3;

namespace {
using CameraTest = testsupport::RenderFixture;

// The tolerance is absolute and applies to each component alone, so screen points far from zero
// are compared with a looser one than world points.
void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(CameraTest, WorldScreenWorldRoundTripForSizesPositionsAndViewports) {
    struct Case {
        int screenW, screenH;
        float size;
        Vec2 pos;
        engine::Rect rect;
    };
    const Case cases[] = {
        {200, 200, 5.0f, {0, 0}, {0, 0, 1, 1}},
        {540, 960, 5.9f, {2.88f, -2.88f}, {0, 0, 1, 1}},
        {1080, 2400, 7.37f, {-3, 10}, {0, 0, 1, 1}},
        {540, 960, 1.0f, {100, 0}, {0.25f, 0.5f, 0.5f, 0.5f}},
        {960, 540, 1.25f, {0, 0}, {0, 0, 1, 1}},
    };
    const Vec3 points[] = {{0, 0, 0}, {1.5f, -2.25f, 1}, {-4, 3.5f, -2}, {0.72f, 0.36f, 0.5f}};
    for (const Case& c : cases) {
        app->SetScreenSize(c.screenW, c.screenH);
        Camera* cam = MakeCamera(c.size, c.pos);
        cam->SetRect(c.rect);
        for (Vec3 p : points) {
            // The points are offsets from the camera, which keeps them near the view even when the
            // camera stands at x = 100. Their z differs too, so the round trip passes only if the
            // screen point carries the depth along.
            Vec3 world = Vec3{c.pos.x, c.pos.y, 0} + p;
            Vec3 back = cam->ScreenToWorldPoint(cam->WorldToScreenPoint(world));
            ExpectNear(back, world);
        }
        // The camera position lands in the middle of its viewport; its top edge is the
        // orthographic size above it.
        engine::Rect pr = cam->pixelRect();
        ExpectNear(cam->WorldToScreenPoint({c.pos.x, c.pos.y, 0}), {pr.x + pr.w / 2, pr.y + pr.h / 2, 10.0f}, 1e-2f);
        ExpectNear(cam->WorldToScreenPoint({c.pos.x, c.pos.y + c.size, 0}), {pr.x + pr.w / 2, pr.y, 10.0f}, 1e-2f);
        // Removed at once, so that the next case does not run with two cameras.
        engine::GameObject::DestroyImmediate(cam->gameObject());
    }
}

TEST_F(CameraTest, ScreenIsPixelsFromTopLeftWithYDown) {
    Camera* cam = MakeCamera(5.0f);  // 200 px for 10 units: 20 px per unit
    EXPECT_FLOAT_EQ(cam->pixelsPerUnit(), 20.0f);
    ExpectNear(cam->WorldToScreenPoint({-5, 5, 0}), {0, 0, 10});
    ExpectNear(cam->WorldToScreenPoint({5, -5, 0}), {200, 200, 10});
    // Pixel (150, 50) is 50 px right of and 50 px above the centre, and 50 / 20 is 2.5 units each
    // way. A depth of 0 is the camera's own plane, at z = -10.
    ExpectNear(cam->ScreenToWorldPoint({150, 50, 0}), {2.5f, 2.5f, -10});
    // A wider screen widens the view, the height stays 2 × size.
    app->SetScreenSize(400, 200);
    EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
    // 200 px of height still cover 10 units, so 400 px of width cover 20 and the left edge moves
    // from -5 to -10.
    ExpectNear(cam->WorldToScreenPoint({-10, 5, 0}), {0, 0, 10});
}

TEST_F(CameraTest, BoardPointMovesToTheHudPointOnTheSamePixel) {
    app->SetScreenSize(540, 960);
    Camera* board = MakeCamera(5.9f, {0.5f, -1.0f}, 0);
    Camera* hud = MakeCamera(1.0f, {50.0f, 20.0f}, 1);
    const Vec3 cells[] = {{0, 0, 0}, {2.88f, 2.88f, -1}, {-2.88f, -5.9f, 0.5f}};
    for (Vec3 cell : cells) {
        // The cell (2.88, 2.88) lies (2.38, 3.88) from the board camera. Divided by its size 5.9
        // and multiplied by the HUD's size 1, that is about (0.403, 0.658) from the HUD camera:
        // (50.403, 20.658).
        Vec3 inHud = Camera::ConvertWorldPoint(*board, *hud, cell);
        Vec3 sh = hud->WorldToScreenPoint(inHud), sb = board->WorldToScreenPoint(cell);
        EXPECT_NEAR(sh.x, sb.x, 1e-2f);
        EXPECT_NEAR(sh.y, sb.y, 1e-2f);
        EXPECT_FLOAT_EQ(inHud.z, cell.z);
        ExpectNear(Camera::ConvertWorldPoint(*hud, *board, inHud), cell, 1e-3f);
    }
    // The board's top edge is the HUD's top edge: 5.9 board units are 1 HUD unit.
    ExpectNear(Camera::ConvertWorldPoint(*board, *hud, {0.5f, 4.9f, 0}), {50.0f, 21.0f, 0}, 1e-3f);
}

// Cameras are made out of depth order (2, -1, 7), so creation order cannot pass for sorting. Layer
// 0 is seen at depths 2 and -1 and goes to 2; layer 5 is seen at -1 and 7 and goes to 7.
TEST_F(CameraTest, ActiveCamerasSortByDepthAndForLayerPicksTheTopOne) {
    Camera* a = MakeCamera(5, {}, 2, 1u << 0);
    Camera* b = MakeCamera(5, {}, -1, (1u << 0) | (1u << 5));
    Camera* c = MakeCamera(5, {}, 7, 1u << 5);
    std::vector<Camera*> active;
    Camera::CollectActive(active);
    EXPECT_EQ(active, (std::vector<Camera*>{b, a, c}));
    EXPECT_EQ(Camera::ForLayer(0), a);
    EXPECT_EQ(Camera::ForLayer(5), c);
    EXPECT_EQ(Camera::ForLayer(3), nullptr);
    c->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::ForLayer(5), b);
    // The vector still holds the three cameras from before, so the call has to replace its
    // contents, not append to them.
    Camera::CollectActive(active);
    EXPECT_EQ(active, (std::vector<Camera*>{b, a}));
}

}  // namespace
