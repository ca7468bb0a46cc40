// Atlas pages under a renderer that keeps its own copy of the textures: the atlas frees its
// pixels once uploaded, sprites placed later go straight to the texture, and a renderer change
// rasterises the sprites again instead of drawing from pixels that are gone. And what a sprite
// scaled to nothing costs in the pages.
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

// A widget popping in from scale 0 under a scaled parent (the UI root) once asked for the
// density of scale 1, hundreds of times its real one, and got a page-sized raster.
TEST_F(AtlasPagesTest, ASpriteScaledToNothingGetsTheLeastRasterAndGrowsWithItsScale) {
    MakeCamera(5.0f);  // 20 px per unit
    auto* parent = engine::GameObject::Create("root");
    parent->transform()->SetLocalScale({0.05f, 0.05f, 1});
    SpriteRenderer* red = MakeSprite("red");
    red->transform()->SetParent(parent->transform(), false);
    red->transform()->SetLocalScale({0, 0, 1});
    Render();
    auto rasterWidth = [&] {
        const engine::SpriteFrame& f = SpriteAtlas::Get().Acquire(red->spriteId(), 1.0f);
        return (f.u1 - f.u0) * float(SpriteAtlas::Get().pageSize());
    };
    EXPECT_LE(rasterWidth(), 2.0f);
    red->transform()->SetLocalScale({100, 100, 1});  // 5 world units: 100 px
    Render();
    EXPECT_GE(rasterWidth(), 100.0f);
    EXPECT_TRUE(Near(Pixel(100, 100), kRed));
    EXPECT_TRUE(Near(Pixel(52, 100), kRed));
}

}  // namespace
