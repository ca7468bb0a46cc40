// A headless app whose screen is 568 × 1136 pixels, so a fit-height UI root shows one UI unit
// per pixel: UI point (x, y) is screen pixel (284 + x, 568 − y). Sprites come from a temporary
// folder of solid-colour SVGs.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/app/Loop.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/res/TestTempDir.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISprite.h"
#include "engine/render/RenderFixture.h"

namespace testsupport {

// Builds an app, a scene, a UI camera and a root with a panel for each test, and offers helpers to
// create widgets, inject pointer events, run frames and read back pixels. The engine's input,
// atlas, tweens and routines are global, so SetUp and TearDown reset them to keep one test from
// affecting the next. To check a picture, change the widgets, call Frames, then Render, then
// Pixel. A derived SetUp must call this one first, because the helpers use `app` and `root`.
class UIFixture : public ::testing::Test {
protected:
    static constexpr int kW = 568, kH = 1136;
    static constexpr int kLayerUI = 5;
    static constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kBlack = 0xFF000000;

    void SetUp() override {
        engine::Log::SetQuiet(true);
        engine::AppConfig cfg;
        cfg.headless = true;
        cfg.seed = 5;
        cfg.width = kW;
        cfg.height = kH;
        cfg.resourcesDir = CRUMBFALL_RESOURCES_DIR;
        app = std::make_unique<engine::App>(cfg);
        // A fatal failure here ends SetUp and GoogleTest skips the test body but still calls
        // TearDown, which therefore has to work with `scene` unset.
        ASSERT_TRUE(app->Init());
        scene = std::make_unique<engine::Scene>();
        engine::Input::Get().Reset();
        engine::UIRoot::SetSafeAreaOverride(std::nullopt);
        engine::SpriteAtlas::Get().Clear();
        engine::SpriteAtlas::Get().SetSpriteFolder(dir.path());
        dir.Write(dir / "red.svg", SolidSvg(100, 100, "#ff0000"));
        dir.Write(dir / "green.svg", SolidSvg(100, 100, "#00ff00"));
        dir.Write(dir / "blue.svg", SolidSvg(100, 100, "#0000ff"));
        dir.Write(dir / "box96.svg", SolidSvg(96, 96, "#ff0000"));
        engine::RenderSystem::Get().SetClearColor(engine::Color::Black());

        auto* camObj = engine::GameObject::Create("UICamera");
        camObj->transform()->SetPosition({0, 0, -10});
        camera = camObj->AddComponent<engine::Camera>();
        // The orthographic size is half the view's height, so the camera shows 2 world units and
        // one UI unit is 2 / 1136 of a world unit.
        camera->SetOrthographicSize(1.0f);
        // The camera draws only layer 5, so an object on another layer stays out of the picture.
        camera->SetCullingMask(1u << kLayerUI);
        camera->backgroundColor = engine::Color::Black();

        auto* rootObj = engine::GameObject::Create("UIRoot");
        rootObj->SetLayer(kLayerUI);
        root = rootObj->AddComponent<engine::UIRoot>();
        root->camera = camera;
        root->Refresh();
        // This panel draws the widgets under the root that have no nearer panel of their own.
        panel = rootObj->AddComponent<engine::UIPanel>();
    }
    void TearDown() override {
        // The scene goes while the app still exists. Tweens, routines and delayed calls are
        // cleared next, so none is left to act on the destroyed objects in a later test.
        scene.reset();
        engine::TweenEngine::Instance().Clear();
        engine::RoutineScheduler::Get().Clear();
        engine::DelayedCalls::Get().Clear();
        engine::Input::Get().Reset();
        engine::UIRoot::SetSafeAreaOverride(std::nullopt);
        app.reset();
        // The atlas outlives the fixture, so it must not keep pointing at this test's temporary
        // folder.
        engine::SpriteAtlas::Get().SetSpriteFolder({});
        engine::SpriteAtlas::Get().Clear();
        engine::Log::SetQuiet(false);
    }

    engine::GameObject* Child(const std::string& name, engine::Transform* parent = nullptr, engine::Vec2 pos = {}) {
        // Without a parent the object goes under the root, so a test that needs one outside the UI
        // has to call GameObject::Create itself. `pos` is local to the parent.
        auto* go = engine::GameObject::Create(name, parent ? parent : root->transform());
        go->transform()->SetLocalPosition({pos.x, pos.y, 0});
        return go;
    }
    // No collider is set up here, so a plain sprite takes no hits until SetAutoResizeCollider or
    // the like provides one.
    engine::UISprite* Sprite(const std::string& sprite, engine::Vec2 pos, engine::Vec2 size, int depth = 0,
                             engine::Transform* parent = nullptr) {
        auto* s = Child(sprite, parent, pos)->AddComponent<engine::UISprite>();
        s->SetSprite(sprite);
        s->SetSize(size);
        s->SetDepth(depth);
        return s;
    }

    // Screen pixel of a UI point (with the root at the screen's centre, one unit per pixel).
    static engine::Vec2 Px(float x, float y) { return {kW * 0.5f + x, kH * 0.5f - y}; }

    // Draws the present state without advancing the app.
    void Render() { engine::RenderSystem::Get().Render(app->renderer(), app->screenWidth(), app->screenHeight()); }
    uint32_t Pixel(engine::Vec2 p) const {
        // If nothing is read this stays 0, whose zero alpha matches none of the opaque test
        // colours in Near.
        uint32_t px = 0;
        SDL_Rect r{int(p.x), int(p.y), 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(app->renderer(), &r, SDL_PIXELFORMAT_ARGB8888, &px, 4), 0) << SDL_GetError();
        return px;
    }
    static bool Near(uint32_t a, uint32_t b, int tol = 6) {
        // Compares the four 8 bit channels one by one, alpha included. Against kRed, a red of 250
        // passes with a difference of 5 and 248 fails with 7.
        for (int s = 0; s < 32; s += 8)
            if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > tol) return false;
        return true;
    }
    void Frames(int n) { app->RunFrames(n); }
    // Two quick Down and Up pairs at one point count as a double click, so tests that want
    // separate clicks run about 30 frames between them.
    void Down(engine::Vec2 px) {
        engine::Input::Get().InjectPointerDown(px);
        Frames(1);
    }
    void MoveTo(engine::Vec2 px) {
        engine::Input::Get().InjectPointerMove(px);
        Frames(1);
    }
    void Up(engine::Vec2 px) {
        engine::Input::Get().InjectPointerUp(px);
        Frames(1);
    }
    // The object topmost under a screen point (all raycasters, by priority), or nullptr.
    engine::GameObject* TopAt(engine::Vec2 px) {
        engine::PointerHit hit;
        // `hit` is read only when the raycast succeeds. No frame runs here, so the answer reflects
        // the objects as they are now.
        return engine::Input::Get().RaycastTop(px, hit) ? hit.object : nullptr;
    }

    // Declared first and so destroyed last, which keeps the folder in place for as long as the app
    // and scene members exist.
    TestTempDir dir{"crumbfall-ui"};
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::Scene> scene;
    // These three do not own their objects and must not be used once TearDown has reset the scene.
    engine::Camera* camera = nullptr;
    engine::UIRoot* root = nullptr;
    engine::UIPanel* panel = nullptr;
};

}  // namespace testsupport
