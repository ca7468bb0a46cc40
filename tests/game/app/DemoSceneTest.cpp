#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/res/Resources.h"
#include "engine/res/TestTempDir.h"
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

TEST_F(DemoSceneTest, RendersHeadlessAndAClickPulsesTheCandy) {
    engine::Resources::SetRoot(CRUMBFALL_RESOURCES_DIR);
    auto demo = BuildDemoScene();
    Frames(3);
    {
        // A folder of its own: test runs of several checkouts share the temporary folder.
        testsupport::TestTempDir dir("crumbfall-demo");
        const std::string png = (dir / "demo.png").string();
        ASSERT_TRUE(app->SaveScreenshot(png));
        EXPECT_GT(std::filesystem::file_size(png), 1000u);
    }

    SDL_Renderer* r = app->renderer();
    // The corner shows the pink background; the centre a floor tile, not the background.
    uint32_t corner = PixelAt(r, 2, 2);
    EXPECT_EQ(corner & 0xFFFFFF, 0xFCE7F0u);
    uint32_t centre = PixelAt(r, 270, 480);
    EXPECT_NE(centre & 0xFFFFFF, 0xFCE7F0u);

    // A click on a candy, through the pointer path, makes that candy pulse and no other.
    engine::Transform* red = nullptr;
    engine::Transform* blue = nullptr;
    engine::Camera* cam = nullptr;
    for (engine::Transform* t : demo->root->transform()->children()) {
        if (t->gameObject()->name() == "piece_red") red = t;
        if (t->gameObject()->name() == "piece_blue") blue = t;
        if (auto* c = t->gameObject()->GetComponent<engine::Camera>()) cam = c;
    }
    ASSERT_TRUE(red && blue && cam);
    EXPECT_FLOAT_EQ(red->localScale().x, 1.0f);
    const engine::Vec3 at = cam->WorldToScreenPoint(red->position());
    engine::Input::Get().InjectPointerDown({at.x, at.y});
    Frames(1);
    engine::Input::Get().InjectPointerUp({at.x, at.y});
    Frames(4);
    EXPECT_GT(red->localScale().x, 1.1f) << "the clicked candy grows";
    EXPECT_FLOAT_EQ(blue->localScale().x, 1.0f) << "the others keep their size";
    Frames(30);  // 0.12 s up and 0.25 s back
    EXPECT_FLOAT_EQ(red->localScale().x, 1.0f) << "and settles back";

    demo.reset();
    engine::TweenEngine::Instance().Clear();
}

}  // namespace
