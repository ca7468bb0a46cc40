// The window build leaves a frame that would come out as the last one drawn as it is.
#include "engine/render/RenderSystem.h"
#include "engine/tween/Tween.h"
#include <functional>
#include <iterator>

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

TEST_F(RenderSkipTest, HeadlessFramesAreAlwaysDrawn) {
    MakeCamera(5.0f);
    MakeSprite("red", {0, 0, 0});
    EXPECT_TRUE(Draw());
    EXPECT_TRUE(Draw());
    EXPECT_FALSE(Stats().skipped);
}

}  // namespace
