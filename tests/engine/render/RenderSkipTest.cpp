// The window build leaves a frame that would come out as the last one drawn as it is.
#include "engine/render/RenderSystem.h"
#include "engine/tween/Tween.h"
#include <functional>
#include <iterator>
#include <vector>

#include "RenderFixture.h"

namespace {

using engine::RenderSystem;

class RenderSkipTest : public testsupport::RenderFixture {
protected:
    void TearDown() override {
        RenderSystem::Get().SetSkipUnchangedFrames(false);
        RenderFixture::TearDown();
    }
    bool Draw() { return RenderSystem::Get().Render(app->renderer(), app->screenWidth(), app->screenHeight()); }
};

TEST_F(RenderSkipTest, AFrameLikeTheLastIsSkippedAndAnyChangeIsDrawn) {
    engine::Camera* cam = MakeCamera(5.0f);
    engine::SpriteRenderer* sprite = MakeSprite("red", {0, 0, 0});
    RenderSystem::Get().SetSkipUnchangedFrames(true);
    EXPECT_TRUE(Draw());
    EXPECT_FALSE(Draw()) << "nothing changed";
    EXPECT_TRUE(Stats().skipped);
    EXPECT_TRUE(Near(Pixel(100, 100), kRed)) << "the target still shows the frame";

    // Each change is drawn once, then rests again.
    const std::function<void()> changes[] = {
        [&] { sprite->transform()->SetLocalPosition({1, 0, 0}); },
        [&] { sprite->SetColor(engine::Color(1, 1, 1, 0.5f)); },
        [&] { sprite->SetSprite("green"); },
        [&] { cam->backgroundColor = engine::Color(0, 0, 1, 1); },
        [&] { RenderSystem::Get().Invalidate(); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        changes[i]();
        EXPECT_TRUE(Draw()) << "change " << i;
        EXPECT_FALSE(Stats().skipped) << "change " << i;
        EXPECT_FALSE(Draw()) << "change " << i << " drawn once";
    }
}

// The whole target, as the window shows it.
std::vector<uint32_t> Target(engine::App& app) {
    std::vector<uint32_t> px(size_t(app.screenWidth()) * size_t(app.screenHeight()));
    EXPECT_EQ(SDL_RenderReadPixels(app.renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), app.screenWidth() * 4),
              0);
    return px;
}

TEST_F(RenderSkipTest, AMoveThatStaysOnTheSamePixelsIsSkippedWithoutLosingAnything) {
    // 20 pixels a unit: 0.01 units is a fifth of a pixel.
    MakeCamera(5.0f);
    engine::SpriteRenderer* still = MakeSprite("red", {0, 0, 0});
    engine::SpriteRenderer* turned = MakeSprite("green", {-3, -3, 0});
    turned->transform()->SetLocalRotationZ(30);
    RenderSystem::Get().SetSkipUnchangedFrames(true);
    ASSERT_TRUE(Draw());

    // clang-format off
    // A turned sprite is drawn as triangles, whose pixels a fifth of a pixel can change.
    struct Step { const char* what; engine::Transform* t; engine::Vec3 to; bool drawn, looksNew; };
    const Step steps[] = {
        {"a fifth of a pixel",         still->transform(),  {0.01f, 0, 0},     false, false},
        {"two fifths, still the same", still->transform(),  {0.02f, 0, 0},     false, false},
        {"a whole pixel on",           still->transform(),  {0.05f, 0, 0},     true,  true},
        {"a fifth of a pixel down",    still->transform(),  {0.05f, 0.01f, 0}, false, false},
        {"a turned sprite, a fifth",   turned->transform(), {-2.99f, -3, 0},   true,  false},
        {"a turned sprite, two pixels", turned->transform(), {-2.89f, -3, 0},  true,  true},
    };
    // clang-format on
    for (const Step& s : steps) {
        const std::vector<uint32_t> before = Target(*app);
        s.t->SetLocalPosition(s.to);
        EXPECT_EQ(Draw(), s.drawn) << s.what;
        const std::vector<uint32_t> shown = Target(*app);
        if (s.looksNew) EXPECT_TRUE(shown != before) << s.what << ": drawn, yet nothing changed";
        // Drawn in full, the frame is exactly what the target shows.
        RenderSystem::Get().Invalidate();
        EXPECT_TRUE(Draw());
        EXPECT_TRUE(Target(*app) == shown) << s.what << ": the frame left out looks different";
    }
}

TEST_F(RenderSkipTest, OnlyThePartsThatChangedAreDrawnAgainAndTheyMatchAFullDrawing) {
    MakeCamera(5.0f);
    MakeSprite("blue", {0, 0, 0});  // under everything
    engine::SpriteRenderer* mover = MakeSprite("red", {-3, -3, -1});
    mover->transform()->SetLocalScale({0.3f, 0.3f, 1});
    engine::SpriteRenderer* stretched = MakeSprite("green", {3, 3, -1});
    stretched->transform()->SetLocalScale({0.37f, 0.41f, 1});
    RenderSystem::Get().SetSkipUnchangedFrames(true);
    RenderSystem::Get().SetRedrawChangedParts(true);
    ASSERT_TRUE(Draw());
    const int whole = app->screenWidth() * app->screenHeight();

    // clang-format off
    struct Step { const char* what; std::function<void()> change; };
    const Step steps[] = {
        {"a small sprite moves",           [&] { mover->transform()->SetLocalPosition({-2.5f, -3, -1}); }},
        {"it moves onto the stretched one", [&] { mover->transform()->SetLocalPosition({2.6f, 2.7f, -1}); }},
        {"the stretched one turns pale",   [&] { stretched->SetColor(engine::Color(1, 1, 1, 0.5f)); }},
        {"the small one goes",             [&] { mover->SetVisible(false); }},
    };
    // clang-format on
    for (const Step& s : steps) {
        s.change();
        EXPECT_TRUE(Draw()) << s.what;
        EXPECT_GT(Stats().redrawn, 0) << s.what << ": drawn whole";
        EXPECT_LT(Stats().redrawnPixels, whole / 2) << s.what;
        const std::vector<uint32_t> shown = Target(*app);
        RenderSystem::Get().Invalidate();
        EXPECT_TRUE(Draw());
        EXPECT_EQ(Stats().redrawnPixels, whole);
        EXPECT_TRUE(Target(*app) == shown) << s.what << ": the parts drawn again differ from a full drawing";
    }
    RenderSystem::Get().SetRedrawChangedParts(false);
}

TEST_F(RenderSkipTest, PartsStayOnWhatChangedOverStretchedCopiesAndWhenPiecesComeAndGo) {
    MakeCamera(5.0f);  // 20 pixels a unit
    MakeSprite("blue", {0, 0, 0})->transform()->SetLocalScale({10, 10, 1});
    // Shrunk across (82 pixels from 106 texels), and its texels change across: cut by a part, it
    // must still give the pixels of the whole copy.
    MakeSprite("redblue", {-2, 0, -0.5f})->transform()->SetLocalScale({4.1f, 5.3f, 1});
    for (int i = 0; i < 6; ++i) MakeSprite("green", {-4 + 1.6f * float(i), -4, -1})->transform()->SetLocalScale({0.5f, 0.5f, 1});
    engine::SpriteRenderer* mover = MakeSprite("red", {-2.5f, 0.5f, -1});
    mover->transform()->SetLocalScale({0.3f, 0.3f, 1});
    engine::SpriteRenderer* newcomer = nullptr;
    RenderSystem::Get().SetSkipUnchangedFrames(true);
    RenderSystem::Get().SetRedrawChangedParts(true);
    ASSERT_TRUE(Draw());

    // clang-format off
    // Each step changes two small things: the parts drawn again hold them and little more.
    struct Step { const char* what; std::function<void()> change; };
    const Step steps[] = {
        {"a small sprite moves over the stretched one", [&] { mover->transform()->SetLocalPosition({-2.0f, 0.3f, -1}); }},
        {"a sprite comes in beneath the row while the small one moves", [&] {
             newcomer = MakeSprite("green", {3, 3, -0.7f});
             newcomer->transform()->SetLocalScale({0.3f, 0.3f, 1});
             mover->transform()->SetLocalPosition({-1.6f, 0.6f, -1});
         }},
        {"it goes again while the small one moves", [&] {
             newcomer->SetVisible(false);
             mover->transform()->SetLocalPosition({-2.2f, -0.4f, -1});
         }},
    };
    // clang-format on
    for (const Step& s : steps) {
        s.change();
        EXPECT_TRUE(Draw()) << s.what;
        EXPECT_GT(Stats().redrawn, 0) << s.what << ": drawn whole";
        EXPECT_GT(Stats().redrawnPixels, 0) << s.what;
        EXPECT_LT(Stats().redrawnPixels, 800) << s.what;
        const std::vector<uint32_t> shown = Target(*app);
        RenderSystem::Get().Invalidate();
        EXPECT_TRUE(Draw());
        EXPECT_TRUE(Target(*app) == shown) << s.what << ": the parts drawn again differ from a full drawing";
    }
    RenderSystem::Get().SetRedrawChangedParts(false);
}

TEST_F(RenderSkipTest, HeadlessFramesAreAlwaysDrawn) {
    MakeCamera(5.0f);
    MakeSprite("red", {0, 0, 0});
    EXPECT_TRUE(Draw());
    EXPECT_TRUE(Draw());
    EXPECT_FALSE(Stats().skipped);
}

}  // namespace
