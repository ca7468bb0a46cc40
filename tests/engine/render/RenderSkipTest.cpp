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

TEST_F(RenderSkipTest, HeadlessFramesAreAlwaysDrawn) {
    MakeCamera(5.0f);
    MakeSprite("red", {0, 0, 0});
    EXPECT_TRUE(Draw());
    EXPECT_TRUE(Draw());
    EXPECT_FALSE(Stats().skipped);
}

}  // namespace
