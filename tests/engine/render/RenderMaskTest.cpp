#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/RenderMask.h"

using engine::GameObject;
using engine::RenderMask;
using engine::Vec2;

namespace {
using RenderMaskTest = testsupport::RenderFixture;

// A 200 × 200 target looking at a 2 × 2 world: one world unit is 100 pixels, the origin is
// the centre pixel (100, 100).
RenderMask* MakeMask(Vec2 min, Vec2 max) {
    auto* m = GameObject::Create("mask")->AddComponent<RenderMask>();
    m->min = min;
    m->max = max;
    return m;
}

TEST_F(RenderMaskTest, AMaskCutsAwayWhatItCoversOfMaskableRenderersOnly) {
    MakeCamera(1.0f);
    auto* piece = MakeSprite("red", {0, 0.5f, 0});  // covers x -0.5..0.5, y 0..1
    MakeSprite("green", {0, -0.5f, 0});             // covers y -1..0, not maskable
    piece->SetMaskable(true);
    RenderMask* mask = MakeMask({-1, -1}, {0, 1});  // the left half of the view
    Render();
    // Left of the mask's edge nothing of the piece shows; right of it, all of it.
    EXPECT_TRUE(Near(Pixel(70, 50), kBlack));
    EXPECT_TRUE(Near(Pixel(130, 50), kRed));
    // The floor is not maskable: it shows on both sides.
    EXPECT_TRUE(Near(Pixel(70, 150), kGreen));
    EXPECT_TRUE(Near(Pixel(130, 150), kGreen));

    // A mask that is switched off hides nothing.
    mask->gameObject()->SetActive(false);
    Render();
    EXPECT_TRUE(Near(Pixel(70, 50), kRed));
}

TEST_F(RenderMaskTest, APieceHalfInsideAMaskKeepsItsTextureOnTheVisibleHalf) {
    MakeCamera(1.0f);
    auto* piece = MakeSprite("redblue", {0, 0, 0});  // red left half, blue right half
    piece->SetMaskable(true);
    MakeMask({-1, 0.25f}, {1, 1});  // hides the top quarter of the piece
    Render();
    EXPECT_TRUE(Near(Pixel(80, 60), kBlack));  // inside the mask
    EXPECT_TRUE(Near(Pixel(80, 90), kRed));    // below it, the texture is where it was
    EXPECT_TRUE(Near(Pixel(120, 90), kBlue));
    EXPECT_TRUE(Near(Pixel(120, 140), kBlue));
}

}  // namespace
