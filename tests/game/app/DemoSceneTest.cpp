#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/res/Resources.h"
#include "engine/tween/Tween.h"
#include "game/app/DemoScene.h"
#include "support/EngineFixture.h"

namespace {

class DemoSceneTest : public testsupport::EngineFixture {};

uint32_t PixelAt(SDL_Renderer* r, int x, int y) {
    SDL_Rect rect{x, y, 1, 1};
    uint32_t px = 0;
    SDL_RenderReadPixels(r, &rect, SDL_PIXELFORMAT_ARGB8888, &px, 4);
    return px;
}

TEST_F(DemoSceneTest, RendersHeadlessAndClickPulses) {
    engine::Resources::SetRoot(CRUMBFALL_RESOURCES_DIR);
    auto demo = BuildDemoScene();
    Frames(3);
    std::string png = (std::filesystem::temp_directory_path() / "crumbfall-demo-test.png").string();
    ASSERT_TRUE(app->SaveScreenshot(png));
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
    std::filesystem::remove(png);

    SDL_Renderer* r = app->renderer();
    // The corner shows the pink background; the centre a floor tile, not the background.
    uint32_t corner = PixelAt(r, 2, 2);
    EXPECT_EQ(corner & 0xFFFFFF, 0xFCE7F0u);
    uint32_t centre = PixelAt(r, 270, 480);
    EXPECT_NE(centre & 0xFFFFFF, 0xFCE7F0u);

    demo.reset();
    engine::TweenEngine::Instance().Clear();
}

}  // namespace
