// Triangles are cut to the target before they reach SDL: a sprite far larger than the screen
// or reaching far past it draws the part on screen exactly, one wholly off screen draws
// nothing, and nothing reads outside the target.
#include <gtest/gtest.h>

#include "RenderFixture.h"

using namespace engine;

namespace {

class RenderClipTest : public testsupport::RenderFixture {};

TEST_F(RenderClipTest, SpritesReachingFarPastTheTargetAreCutToIt) {
    MakeCamera(5.0f);  // 200 × 200 px, 20 px per unit
    // A green sprite wholly off screen to the right: nothing of it is sent.
    MakeSprite("green", {400, 0, -1});
    Render();
    EXPECT_EQ(Stats().drawCalls, 0);
    EXPECT_EQ(Stats().triangles, 0);

    // Red and blue halves, scaled to 10,000 px across and turned a little: both halves reach
    // thousands of pixels past every edge.
    SpriteRenderer* huge = MakeSprite("redblue", {0, 0, 0});
    huge->transform()->SetLocalScale({500, 500, 1});
    huge->transform()->SetLocalRotationZ(1);
    Render();
    EXPECT_TRUE(Near(Pixel(40, 100), kRed, 6));
    EXPECT_TRUE(Near(Pixel(160, 100), kBlue, 6));
    EXPECT_TRUE(Near(Pixel(2, 2), kRed, 6));
    EXPECT_TRUE(Near(Pixel(197, 197), kBlue, 6));
}

}  // namespace
