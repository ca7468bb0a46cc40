// A small headless app (200 × 200 offscreen) with sprites read from a temporary folder, and
// helpers to render a frame and read pixels back.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Loop.h"
#include "engine/core/Log.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/routine/Routine.h"
#include "engine/res/TestTempDir.h"

namespace testsupport {

// A solid w × h SVG (user units) of one colour, or of two colours side by side (left, right).
inline std::string SolidSvg(int w, int h, const char* fill, const char* rightFill = nullptr) {
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
                    std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) + "\">";
    if (!rightFill) {
        s += "<rect width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" fill=\"" + fill + "\"/>";
    } else {
        s += "<rect width=\"" + std::to_string(w / 2) + "\" height=\"" + std::to_string(h) + "\" fill=\"" + fill + "\"/>";
        s += "<rect x=\"" + std::to_string(w / 2) + "\" width=\"" + std::to_string(w - w / 2) + "\" height=\"" +
             std::to_string(h) + "\" fill=\"" + rightFill + "\"/>";
    }
    return s + "</svg>";
}

class RenderFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kMagenta = 0xFFFF00FF,
                              kBlack = 0xFF000000;

    void SetUp() override {
        engine::Log::SetQuiet(true);
        engine::Log::SetSink([this](engine::LogLevel level, std::string_view m) {
            if (level >= engine::LogLevel::Warning) warnings.emplace_back(m);
        });
        engine::AppConfig cfg;
        cfg.headless = true;
        cfg.seed = 99;
        cfg.width = 200;
        cfg.height = 200;
        cfg.resourcesDir = CRUMBFALL_RESOURCES_DIR;
        app = std::make_unique<engine::App>(cfg);
        ASSERT_TRUE(app->Init());
        scene = std::make_unique<engine::Scene>();
        engine::SpriteAtlas::Get().Clear();
        engine::SpriteAtlas::Get().SetSpriteFolder(dir.path());
        dir.Write(dir / "red.svg", SolidSvg(100, 100, "#ff0000"));
        dir.Write(dir / "green.svg", SolidSvg(100, 100, "#00ff00"));
        dir.Write(dir / "blue.svg", SolidSvg(100, 100, "#0000ff"));
        dir.Write(dir / "redblue.svg", SolidSvg(100, 100, "#ff0000", "#0000ff"));
        dir.Write(dir / "tall.svg", SolidSvg(50, 150, "#00ff00"));
        engine::RenderSystem::Get().SetClearColor(engine::Color::Black());
    }
    void TearDown() override {
        scene.reset();
        engine::RoutineScheduler::Get().Clear();
        engine::DelayedCalls::Get().Clear();
        app.reset();
        engine::SpriteAtlas::Get().SetSpriteFolder({});
        engine::SpriteAtlas::Get().Clear();
        engine::Log::SetSink(nullptr);
        engine::Log::SetQuiet(false);
    }

    // A camera looking at `pos` (z −10) with half-height `size`.
    engine::Camera* MakeCamera(float size, engine::Vec2 pos = {}, float depth = 0, uint32_t mask = 0xFFFFFFFFu) {
        auto* go = engine::GameObject::Create("camera");
        go->transform()->SetPosition({pos.x, pos.y, -10});
        auto* cam = go->AddComponent<engine::Camera>();
        cam->SetOrthographicSize(size);
        cam->SetDepth(depth);
        cam->SetCullingMask(mask);
        cam->backgroundColor = engine::Color::Black();
        return cam;
    }
    engine::SpriteRenderer* MakeSprite(const std::string& sprite, engine::Vec3 pos = {}, int layer = 0) {
        auto* go = engine::GameObject::Create(sprite);
        go->SetLayer(layer);
        go->transform()->SetPosition(pos);
        auto* sr = go->AddComponent<engine::SpriteRenderer>();
        sr->SetSprite(sprite);
        return sr;
    }

    void Render() { engine::RenderSystem::Get().Render(app->renderer(), app->screenWidth(), app->screenHeight()); }
    const engine::RenderStats& Stats() const { return engine::RenderSystem::Get().Stats(); }

    // ARGB of one pixel of the last rendered frame.
    uint32_t Pixel(int x, int y) const {
        uint32_t px = 0;
        SDL_Rect r{x, y, 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(app->renderer(), &r, SDL_PIXELFORMAT_ARGB8888, &px, 4), 0) << SDL_GetError();
        return px;
    }
    // Colour match within a few steps per channel (filtering and rounding).
    static bool Near(uint32_t a, uint32_t b, int tol = 4) {
        for (int s = 0; s < 32; s += 8)
            if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > tol) return false;
        return true;
    }
    int WarningsContaining(const std::string& text) const {
        int n = 0;
        for (auto& w : warnings) n += w.find(text) != std::string::npos;
        return n;
    }

    TestTempDir dir{"crumbfall-render"};
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::Scene> scene;
    std::vector<std::string> warnings;
};

}  // namespace testsupport
