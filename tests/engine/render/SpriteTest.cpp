#include <gtest/gtest.h>

#include <filesystem>

#include "RenderFixture.h"

using engine::SpriteAtlas;
using engine::SpriteRenderer;
using engine::Vec2;
using engine::Vec3;

namespace {
using SpriteTest = testsupport::RenderFixture;

TEST_F(SpriteTest, WorldSizeIsTheSvgSizeOverAHundredWithTheCentreAsPivot) {
    MakeCamera(5.0f);  // 20 px per unit
    SpriteRenderer* tall = MakeSprite("tall", {1, 0, 0});
    EXPECT_FLOAT_EQ(tall->size().x, 0.5f);
    EXPECT_FLOAT_EQ(tall->size().y, 1.5f);
    Render();
    // 10 × 30 px centred on (120, 100).
    EXPECT_TRUE(Near(Pixel(116, 86), kGreen));
    EXPECT_TRUE(Near(Pixel(123, 113), kGreen));
    EXPECT_TRUE(Near(Pixel(113, 100), 0xFF000000));
    EXPECT_TRUE(Near(Pixel(120, 83), 0xFF000000));
}

TEST_F(SpriteTest, TintFlipsAndRotationFollowTheRenderer) {
    MakeCamera(5.0f);
    MakeSprite("redblue", {-2, 2, 0});
    SpriteRenderer* flipped = MakeSprite("redblue", {2, 2, 0});
    flipped->SetFlipX(true);
    SpriteRenderer* turned = MakeSprite("redblue", {-2, -2, 0});
    turned->transform()->SetLocalRotationZ(180);
    SpriteRenderer* tinted = MakeSprite("green", {2, -2, 0});
    tinted->SetColor({1, 0.5f, 1, 0.5f});
    Render();
    EXPECT_TRUE(Near(Pixel(55, 60), kRed));   // left half of the plain one
    EXPECT_TRUE(Near(Pixel(65, 60), kBlue));
    EXPECT_TRUE(Near(Pixel(135, 60), kBlue));  // flipped
    EXPECT_TRUE(Near(Pixel(145, 60), kRed));
    EXPECT_TRUE(Near(Pixel(55, 140), kBlue));  // turned half round
    EXPECT_TRUE(Near(Pixel(65, 140), kRed));
    EXPECT_TRUE(Near(Pixel(140, 140), 0xFF004000, 3)) << std::hex << Pixel(140, 140);  // half green at half alpha on black
}

TEST_F(SpriteTest, ARunOfSpritesSharingAPageIsOneDrawCall) {
    MakeCamera(5.0f);
    const char* names[] = {"red", "green", "blue"};
    for (int i = 0; i < 30; ++i) MakeSprite(names[i % 3], {float(i % 6) - 2.5f, float(i / 6) - 2.0f, float(i % 4)});
    Render();
    EXPECT_EQ(Stats().spritesDrawn, 30);
    EXPECT_EQ(Stats().drawCalls, 1);
    EXPECT_EQ(SpriteAtlas::Get().pageCount(), 1);

    // A sprite on a second page in the middle of the draw order splits the run in three.
    SDL_Surface* big = SDL_CreateRGBSurfaceWithFormat(0, 2000, 2000, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(big, nullptr, SDL_MapRGBA(big->format, 255, 255, 0, 255));
    ASSERT_NE(SpriteAtlas::Get().RegisterSurface("big", big, 4000), engine::kNoSprite);
    SDL_FreeSurface(big);
    MakeSprite("big", {0, 0, 0})->SetSortingOrder(1);
    MakeSprite("red", {1, 1, 0})->SetSortingOrder(2);
    Render();
    EXPECT_EQ(SpriteAtlas::Get().pageCount(), 2);
    EXPECT_EQ(Stats().drawCalls, 3);
    EXPECT_EQ(Stats().spritesDrawn, 32);
    EXPECT_TRUE(Near(Pixel(120, 80), kRed));
    EXPECT_TRUE(Near(Pixel(103, 103), 0xFFFFFF00)) << "the 0.5-unit yellow square from the surface";
    EXPECT_FALSE(Near(Pixel(107, 107), 0xFFFFFF00));
}

TEST_F(SpriteTest, MissingSpriteDrawsTheMagentaPlaceholderAndWarnsOnce) {
    MakeCamera(5.0f);
    SpriteRenderer* a = MakeSprite("no_such_sprite", {-2, 0, 0});
    SpriteRenderer* b = MakeSprite("no_such_sprite", {2, 0, 0});
    MakeSprite("../escape", {0, 2, 0});
    EXPECT_TRUE(SpriteAtlas::Get().IsPlaceholder(a->spriteId()));
    EXPECT_FALSE(SpriteAtlas::Get().Exists("no_such_sprite"));
    EXPECT_NEAR(a->size().x, 0.64f, 1e-5f);
    Render();
    Render();
    EXPECT_TRUE(Near(Pixel(60, 100), kMagenta));
    EXPECT_TRUE(Near(Pixel(140, 100), kMagenta));
    EXPECT_TRUE(Near(Pixel(100, 60), kMagenta)) << "a path out of the sprite folder is not read";
    EXPECT_EQ(WarningsContaining("no_such_sprite"), 1);
    // A sprite that appears as a registered surface replaces the placeholder for new lookups.
    b->SetSprite("");
    EXPECT_FALSE(b->hasSprite());
    Render();
    EXPECT_TRUE(Near(Pixel(140, 100), 0xFF000000));
}

TEST_F(SpriteTest, RasterisedOnceAtTheNeededDensityAndAgainWhenTheScreenChanges) {
    SpriteAtlas& atlas = SpriteAtlas::Get();
    MakeCamera(5.0f);
    SpriteRenderer* s = MakeSprite("redblue");
    Render();
    const int first = atlas.rasterCount();
    EXPECT_GE(first, 1);
    for (int i = 0; i < 5; ++i) Render();
    EXPECT_EQ(atlas.rasterCount(), first) << "steady frames rasterise nothing";

    // Drawn three times larger: rasterised again, then stable.
    s->transform()->SetLocalScale({3, 3, 1});
    Render();
    EXPECT_EQ(atlas.rasterCount(), first + 1);
    Render();
    EXPECT_EQ(atlas.rasterCount(), first + 1);
    EXPECT_TRUE(Near(Pixel(71, 100), kRed));
    EXPECT_TRUE(Near(Pixel(128, 100), kBlue));

    // A new screen size makes a new renderer (new textures) and a new raster.
    app->SetScreenSize(400, 400);
    Render();
    EXPECT_EQ(atlas.rasterCount(), first + 2);
    EXPECT_TRUE(Near(Pixel(141, 200), kRed));
    EXPECT_TRUE(Near(Pixel(258, 200), kBlue));
    EXPECT_TRUE(Near(Pixel(138, 200), 0xFF000000));
}

TEST_F(SpriteTest, ASpriteDrawnSteadilyAtSeveralSizesEachFrameGetsARasterOfEachSize) {
    // Like a piece colour on the board (fifteen pieces a little smaller than the first raster,
    // made for a bounce) and the same piece as a goal icon, drawn after them every frame.
    SpriteAtlas& atlas = SpriteAtlas::Get();
    MakeCamera(5.0f);  // 20 pixels a unit: the 100-unit sprite is 20 pixels at scale 1
    MakeSprite("redblue", {0, 4, 0})->transform()->SetLocalScale({3, 3, 1});  // 60 pixels
    Render();
    for (int i = 0; i < 15; ++i)
        MakeSprite("redblue", {-4.0f + 0.5f * float(i), 0, 0})->transform()->SetLocalScale({2.8f, 2.8f, 1});
    MakeSprite("redblue", {0, -4, 0})->transform()->SetLocalScale({2.3f, 2.3f, 1});
    for (int i = 0; i < 30; ++i) Render();  // the icon, drawn once a frame, takes 24 frames
    const int rasters = atlas.rasterCount();
    for (int i = 0; i < 10; ++i) Render();
    EXPECT_EQ(atlas.rasterCount(), rasters) << "steady sizes rasterise nothing more";

    // Each size has a raster the draw path copies texel for texel (within the pixel and a
    // quarter it puts on whole texels).
    const engine::SpriteId id = atlas.Find("redblue");
    for (float scale : {3.0f, 2.8f, 2.3f}) {
        const engine::SpriteFrame& f = atlas.Acquire(id, 20.0f * scale);
        EXPECT_NEAR((f.u1 - f.u0) * float(atlas.pageSize()), 20.0f * scale, 1.25f) << "drawn at scale " << scale;
        EXPECT_NEAR((f.v1 - f.v0) * float(atlas.pageSize()), 20.0f * scale, 1.25f) << "drawn at scale " << scale;
    }
}

TEST_F(SpriteTest, RegisteredSurfaceIsDrawnAndCanBeReplaced) {
    MakeCamera(5.0f);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 20, 20, 32, SDL_PIXELFORMAT_ABGR8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 255, 0, 255));
    engine::SpriteId id = SpriteAtlas::Get().RegisterSurface("glyph", s, 20);  // 1 × 1 world unit
    SpriteRenderer* r = MakeSprite("glyph");
    EXPECT_EQ(r->spriteId(), id);
    Render();
    EXPECT_TRUE(Near(Pixel(100, 100), kGreen));
    EXPECT_TRUE(Near(Pixel(91, 91), kGreen));
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 255, 255));
    EXPECT_EQ(SpriteAtlas::Get().RegisterSurface("glyph", s, 20), id);
    SDL_FreeSurface(s);
    Render();
    EXPECT_TRUE(Near(Pixel(100, 100), kBlue));
}

TEST_F(SpriteTest, GameSpritesComeFromTheResourceFolder) {
    SpriteAtlas::Get().SetSpriteFolder({});
    for (const char* name : {"piece_red", "piece_blue", "piece_yellow", "cell_floor"}) {
        EXPECT_TRUE(SpriteAtlas::Get().Exists(name)) << name;
        Vec2 size = SpriteAtlas::Get().SizeOf(SpriteAtlas::Get().Find(name));
        EXPECT_GT(size.x, 0.6f) << name;
        EXPECT_LT(size.x, 0.8f) << name;
    }
}

// Every sprite the game ships must parse and draw something: a broken drawing shows up as the
// magenta placeholder or as nothing at all.
TEST_F(SpriteTest, EveryShippedSpriteDrawsInk) {
    SpriteAtlas::Get().SetSpriteFolder({});
    MakeCamera(1.0f);
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(CRUMBFALL_RESOURCES_DIR) / "sprites")) {
        if (entry.path().extension() != ".svg") continue;
        const std::string name = entry.path().stem().string();
        if (name == "panel_default_empty") continue;  // the hole is drawn as nothing on purpose
        SCOPED_TRACE(name);
        ASSERT_FALSE(SpriteAtlas::Get().IsPlaceholder(SpriteAtlas::Get().Find(name)));
        SpriteRenderer* sr = MakeSprite(name);
        Render();
        int inked = 0;
        for (int y = 10; y < 200; y += 10)
            for (int x = 10; x < 200; x += 10) inked += !Near(Pixel(x, y), 0xFF000000u, 8);
        EXPECT_GT(inked, 2);
        sr->gameObject()->SetActive(false);
        ++checked;
    }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(WarningsContaining("sprite"), 0);
}

}  // namespace
