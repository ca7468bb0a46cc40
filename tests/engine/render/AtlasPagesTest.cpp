// Atlas pages under a renderer that keeps its own copy of the textures: the atlas frees its
// pixels once uploaded, sprites placed later go straight to the texture, and a renderer change
// rasterises the sprites again instead of drawing from pixels that are gone.
#include <gtest/gtest.h>

#include <SDL.h>

#include "RenderFixture.h"
#include "engine/render/RenderSystem.h"

using engine::SpriteAtlas;
using engine::SpriteRenderer;

namespace {

class AtlasPagesTest : public testsupport::RenderFixture {
protected:
    // Pages that give up their pixels once uploaded, as under a renderer that keeps its own
    // copy of the textures. Such a renderer draws through SDL, never by direct copies into a
    // surface, so the test does too (direct copies read the pixels and never upload them).
    static void DropUploadedPixels(bool on) {
        SpriteAtlas::Get().SetDropUploadedPixels(on);
        engine::RenderSystem::Get().SetLegacyDrawPath(on);
    }
    void TearDown() override {
        DropUploadedPixels(false);
        RenderFixture::TearDown();
    }
};

TEST_F(AtlasPagesTest, SpritesPlacedAfterTheUploadStillShow) {
    DropUploadedPixels(true);
    MakeCamera(5.0f);  // 20 px per unit
    MakeSprite("red", {-2, 0, 0});
    Render();
    EXPECT_TRUE(Near(Pixel(60, 100), kRed));
    // Later rasters land on the page whose pixels are gone: into its texture.
    MakeSprite("blue", {2, 0, 0});
    SDL_Surface* glyph = SDL_CreateRGBSurfaceWithFormat(0, 12, 12, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(glyph, nullptr);
    SDL_FillRect(glyph, nullptr, SDL_MapRGBA(glyph->format, 0, 255, 0, 255));
    SpriteAtlas::Get().RegisterSurface("square", glyph, 20.0f);
    SDL_FreeSurface(glyph);
    MakeSprite("square", {0, 3, 0});
    Render();
    EXPECT_TRUE(Near(Pixel(60, 100), kRed));
    EXPECT_TRUE(Near(Pixel(140, 100), kBlue));
    EXPECT_TRUE(Near(Pixel(100, 40), kGreen));
    // The padding round each slot is transparent in the texture too.
    EXPECT_TRUE(Near(Pixel(100, 100), kBlack));
    EXPECT_TRUE(Near(Pixel(100, 52), kBlack));
    EXPECT_EQ(SpriteAtlas::Get().pageCount(), 1);
}

TEST_F(AtlasPagesTest, ANewRendererGetsItsTexturesFromThePixelsKeptOrFromFreshRasters) {
    // clang-format off
    struct Case { bool drop; int extraRasters; } cases[] = {{false, 0}, {true, 1}};
    // clang-format on
    MakeCamera(5.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drop ? "pixels dropped" : "pixels kept");
        SpriteAtlas::Get().Clear();
        DropUploadedPixels(c.drop);
        SpriteRenderer* red = MakeSprite("red", {-2, 0, 0});
        Render();
        ASSERT_TRUE(Near(Pixel(60, 100), kRed));
        const int rasters = SpriteAtlas::Get().rasterCount();
        app->SetScreenSize(200, 200);  // a new offscreen renderer in place of the old one
        Render();
        EXPECT_TRUE(Near(Pixel(60, 100), kRed));
        EXPECT_EQ(SpriteAtlas::Get().rasterCount() - rasters, c.extraRasters);
        red->gameObject()->SetActive(false);
    }
}

}  // namespace
