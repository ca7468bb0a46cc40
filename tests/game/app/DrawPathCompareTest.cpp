// The fast draw path against the exact one it replaced: each scene is drawn twice in the same
// state, once by the legacy path (every triangle as emitted) and once by the current one
// (rectangle copies on whole pixels, masks that cut only what they overlap, one clear), and
// the two pictures must agree within a small tolerance. Sprite edges may move by up to a
// pixel, so each pixel of the new picture is matched against the nearest of the old picture's
// 3 × 3 neighbourhood. Both pictures are kept in build/test-artefacts.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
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
#include "engine/res/Resources.h"
#include "engine/routine/Routine.h"
#include "engine/text/Font.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISprite.h"
#include "game/app/UiDemoScene.h"
#include "game/core/GameManager.h"
#include "game/match/MatchManager.h"
#include "game/ui/WindowManager.h"
#include "support/PlayFixture.h"

namespace {

using engine::GameObject;
using engine::RenderSystem;

// Draw renders the current scene by one of the two paths and reads the target back into a Picture.
// DrawBothWays calls it for both paths without running a frame in between, then puts the result of
// Compare, the count of drawn pixels and the render statistics into an Outcome for the tests to
// judge. The choice of path is a switch on the shared RenderSystem, so Draw turns it off again
// after each use. Engine scenes are built on a bare App, the board on the play fixture, and one
// test removes a sprite between the two draws to show that the comparison notices.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    // Coordinates outside the picture give the nearest edge pixel, so Compare can look around a
    // border pixel without checks of its own: at(-1, 5) is at(0, 5). The picture must not be
    // empty.
    uint32_t at(int x, int y) const { return px[size_t(std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1))]; }
};

// The largest of the red, green and blue differences; the alpha in the top byte is ignored.
// 0xFF102030 against 0xFF152090 differs by 5, 0 and 96, which gives 96.
int ChannelDiff(uint32_t a, uint32_t b) {
    int d = 0;
    for (int s : {16, 8, 0}) d = std::max(d, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
    return d;
}

struct Agreement {
    double mean = 0;       // mean of the per-pixel differences (0..255)
    double farShare = 0;   // share of pixels more than 48 steps off
};

// Each pixel of `now` against the closest of `was` within one pixel.
Agreement Compare(const Picture& was, const Picture& now) {
    Agreement a;
    // Pictures that cannot be compared get the worst values, which exceed both limits. This also
    // keeps the divisor below from being zero.
    if (was.w != now.w || was.h != now.h || now.px.empty()) return {255, 1};
    int64_t sum = 0, far = 0;
    for (int y = 0; y < now.h; ++y)
        for (int x = 0; x < now.w; ++x) {
            const uint32_t p = now.at(x, y);
            int best = 255;
            // The search ends early at an exact match. A sprite that moved one pixel to the right
            // finds its old pixel at dx -1 and adds nothing to the sum.
            for (int dy = -1; dy <= 1 && best > 0; ++dy)
                for (int dx = -1; dx <= 1 && best > 0; ++dx) best = std::min(best, ChannelDiff(p, was.at(x + dx, y + dy)));
            sum += best;
            // A difference of exactly 48 is still near; 49 counts as far.
            far += best > 48;
        }
    const double n = double(now.w) * double(now.h);
    a.mean = double(sum) / n;
    a.farShare = double(far) / n;
    return a;
}

// Pixels that differ from the clear colour: a scene that draws nothing cannot pass.
int DrawnPixels(const Picture& p, uint32_t clear) {
    int n = 0;
    // Up to 16 steps from the clear colour still count as background, so slight colour noise is
    // not taken for drawing.
    for (uint32_t v : p.px) n += ChannelDiff(v, clear) > 16;
    return n;
}

// Renders one whole frame by the chosen path, keeps its pixels and saves them as a PNG. It runs no
// game frame, so two calls in a row see the same scene.
Picture Draw(engine::App& app, bool legacy, const std::string& png) {
    RenderSystem& rs = RenderSystem::Get();
    rs.SetLegacyDrawPath(legacy);
    rs.Render(app.renderer(), app.screenWidth(), app.screenHeight());
    Picture p;
    p.w = app.screenWidth();
    p.h = app.screenHeight();
    p.px.resize(size_t(p.w * p.h));
    // The rows are packed without padding, hence a pitch of four bytes per pixel. The format must
    // stay ARGB8888, because ChannelDiff takes the colours from bits 16, 8 and 0.
    EXPECT_EQ(SDL_RenderReadPixels(app.renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, p.px.data(), p.w * 4), 0);
    // The switch outlives this call, so it is reset here for whatever is rendered next.
    rs.SetLegacyDrawPath(false);
    const auto dir = std::filesystem::path(CRUMBFALL_RESOURCES_DIR).parent_path() / "test-artefacts";
    std::filesystem::create_directories(dir);
    // The surface borrows the memory of p.px without copying it, so it has to be freed while p is
    // alive. The saved picture is for looking at; the comparison uses the pixels in p.
    if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(p.px.data(), p.w, p.h, 32, p.w * 4, SDL_PIXELFORMAT_ARGB8888)) {
        IMG_SavePNG(s, (dir / png).string().c_str());
        SDL_FreeSurface(s);
    }
    return p;
}

// The tolerance every scene is held to.
constexpr double kMaxMean = 1.25;
// The two limits catch different faults. If 1% of the pixels were 100 steps off and the rest
// equal, the mean would be 1.0 and pass, but the far share of 0.01 would fail.
constexpr double kMaxFarShare = 0.004;

struct Outcome {
    Agreement agreement;
    int drawn = 0;
    engine::RenderStats fast;
};

// Nothing may change the scene between the two draws, or the pictures would differ for reasons
// that have nothing to do with the paths.
Outcome DrawBothWays(engine::App& app, const std::string& name) {
    RenderSystem& rs = RenderSystem::Get();
    // Twice first: a sprite drawn for the first time may still move in the atlas.
    rs.Render(app.renderer(), app.screenWidth(), app.screenHeight());
    rs.Render(app.renderer(), app.screenWidth(), app.screenHeight());
    Outcome o;
    const Picture was = Draw(app, true, name + "-legacy.png");
    const Picture now = Draw(app, false, name + "-fast.png");
    // The statistics are read right after the fast draw, which is why that draw comes last;
    // another render in between would put other numbers here.
    o.fast = rs.Stats();
    o.agreement = Compare(was, now);
    // The top left pixel stands for the clear colour. Where a scene covers that corner, the count
    // is of pixels unlike the corner instead.
    o.drawn = DrawnPixels(now, now.px.empty() ? 0 : now.px[0]);
    return o;
}

// --- scenes of the engine: sprites, a sliced window, text ------------------------------------

class DrawPathCompareTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetQuiet(true);
        engine::AppConfig cfg;
        cfg.headless = true;
        // A fixed seed keeps random choices the same from run to run.
        cfg.seed = 5;
        cfg.resourcesDir = CRUMBFALL_RESOURCES_DIR;
        app = std::make_unique<engine::App>(cfg);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test draws without a
        // working app.
        ASSERT_TRUE(app->Init());
        engine::Resources::SetRoot(CRUMBFALL_RESOURCES_DIR);
        scene = std::make_unique<engine::Scene>();
        RenderSystem::Get().SetClearColor(engine::Color(0.1f, 0.1f, 0.15f, 1));
    }
    // The scene is destroyed while the app still exists. The tweens, routines and delayed calls
    // live in process-wide objects, so they are emptied here lest one of them run on in the next
    // test.
    void TearDown() override {
        RenderSystem::Get().SetLegacyDrawPath(false);
        scene.reset();
        engine::TweenEngine::Instance().Clear();
        engine::RoutineScheduler::Get().Clear();
        engine::DelayedCalls::Get().Clear();
        app.reset();
        engine::Log::SetQuiet(false);
    }
    engine::Camera* WorldCamera(engine::CameraClearFlags clear = engine::CameraClearFlags::SolidColor) {
        GameObject* go = GameObject::Create("camera");
        go->transform()->SetLocalPosition({0, 0, -10});
        auto* cam = go->AddComponent<engine::Camera>();
        cam->SetOrthographicSize(4.8f);
        cam->clearFlags = clear;
        // The same colour as the one given to the RenderSystem in SetUp, so the background does
        // not depend on which of the two is used for clearing.
        cam->backgroundColor = engine::Color(0.1f, 0.1f, 0.15f, 1);
        return cam;
    }
    // Gives the root a panel of its own, since widgets placed directly under it, such as the
    // labels of the text test, bring none.
    GameObject* UiRoot(engine::Camera* cam) {
        GameObject* rootObj = GameObject::Create("root");
        rootObj->AddComponent<engine::UIRoot>()->camera = cam;
        rootObj->AddComponent<engine::UIPanel>();
        return rootObj;
    }
    // minDrawn guards against two empty pictures agreeing perfectly. expectRects also demands that
    // the fast path really took its short cuts, because a fallback to plain triangles would match
    // just as well.
    void ExpectSamePicture(const std::string& name, int minDrawn, bool expectRects) {
        const Outcome o = DrawBothWays(*app, name);
        EXPECT_GT(o.drawn, minDrawn) << name << ": the scene draws too little to compare";
        EXPECT_LE(o.agreement.mean, kMaxMean) << name;
        EXPECT_LE(o.agreement.farShare, kMaxFarShare) << name;
        if (expectRects) {
            EXPECT_GT(o.fast.rects, 0) << name << ": nothing was drawn as a rectangle";
            EXPECT_GT(o.fast.blits, 0) << name << ": no rectangle was copied into the target directly";
        }
        // Holds for every scene: the fast path may clear the target only once per frame.
        EXPECT_EQ(o.fast.clears, 1) << name;
    }

    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::Scene> scene;
};

TEST_F(DrawPathCompareTest, RotatedScaledAndFlippedSpritesLookAsBefore) {
    WorldCamera();
    const char* sprites[] = {"piece_red", "piece_blue", "piece_yellow", "piece_green"};
    // The six treatments and four sprites repeat out of step, so each treatment meets two
    // different pieces.
    for (int i = 0; i < 24; ++i) {
        GameObject* o = GameObject::Create("s");
        // Four columns and six rows. The extra 0.013 per sprite spreads them over different
        // fractions of a pixel; sprite 5 stands at x -0.635 and y -2.2.
        o->transform()->SetLocalPosition({float(i % 4) * 1.3f - 2.0f + 0.013f * float(i), float(i / 4) * 1.4f - 3.6f, 0});
        // Unrotated at scale 1, rotated, scaled up and down, flipped, half transparent.
        if (i % 6 == 1) o->transform()->SetLocalRotationZ(17.0f * float(i));
        if (i % 6 == 2) o->transform()->SetLocalScale({1.37f, 1.37f, 1});
        if (i % 6 == 3) o->transform()->SetLocalScale({0.63f, 0.8f, 1});
        auto* sr = o->AddComponent<engine::SpriteRenderer>(sprites[i % 4]);
        if (i % 6 == 4) sr->SetFlipX(true);
        if (i % 6 == 5) sr->SetColor(engine::Color(1, 0.8f, 0.8f, 0.5f));
    }
    ExpectSamePicture("compare-sprites", 20000, true);
}

TEST_F(DrawPathCompareTest, ASlicedWindowLooksAsBefore) {
    engine::Camera* cam = WorldCamera();
    GameObject* root = UiRoot(cam);
    // Borders are registered by sprite name before the widgets are made, as these set no border of
    // their own.
    engine::UISprite::RegisterBorder("ui_panel", engine::UIBorder::All(32));
    engine::UISprite::RegisterBorder("ui_button", engine::UIBorder::All(24));
    GameObject* win = GameObject::Create("window", root->transform());
    win->AddComponent<engine::UIPanel>()->SetDepth(1);
    // Odd sizes put the edges on half units around the centre, here at 216.5 and 305.5, where
    // rounding to whole pixels matters.
    win->AddComponent<engine::UISprite>("ui_panel", engine::UISpriteType::Sliced)->SetSize({433, 611});
    for (int i = 0; i < 4; ++i) {
        GameObject* b = GameObject::Create("button", win->transform());
        b->transform()->SetLocalPosition({0, float(i) * 120.0f - 190.0f, 0});
        // The scales run from 1 to 1.21, so the corner pieces are stretched by uneven factors too;
        // the second button is 301 × 1.07 = 322.07 units wide.
        b->transform()->SetLocalScale({1.0f + 0.07f * float(i), 1.0f + 0.07f * float(i), 1});
        b->AddComponent<engine::UISprite>("ui_button", engine::UISpriteType::Sliced)->SetSize({301, 87});
    }
    ExpectSamePicture("compare-sliced", 60000, true);
}

TEST_F(DrawPathCompareTest, TextLooksAsBefore) {
    engine::Camera* cam = WorldCamera();
    GameObject* root = UiRoot(cam);
    const char* texts[] = {"Stage 12 [ff7a00]★ 1200[-]", "Привет, мир", "こんにちは 世界", "مرحبا بالعالم", "안녕하세요",
                           "Ünïcödé  0123456789"};
    for (int i = 0; i < 6; ++i) {
        GameObject* o = GameObject::Create("label", root->transform());
        o->transform()->SetLocalPosition({0, 400.0f - float(i) * 150.0f, 0});
        auto* l = o->AddComponent<engine::UILabel>();
        // The Korean line, index 4, asks for a different font family than the others.
        l->SetFont(engine::FontLibrary::Get().Family(i == 4 ? "ONE Mobile POP" : "Fredoka One"));
        l->SetFontSize(34 + 6 * i);
        l->SetSize({600, 90});
        l->SetText(texts[i]);
    }
    app->RunFrames(2);
    // Text has to match like any other scene, but nothing is required about rectangles or direct
    // copies.
    ExpectSamePicture("compare-text", 4000, false);
}

TEST_F(DrawPathCompareTest, TheUiDemoLooksAsBefore) {
    std::unique_ptr<UiDemoScene> demo = BuildUiDemoScene();
    ASSERT_NE(demo, nullptr);
    // The demo gets 20 frames to build up before the draws, which themselves advance nothing.
    app->RunFrames(20);
    ExpectSamePicture("compare-ui-demo", 100000, true);
    demo.reset();
}

// The comparison itself catches a picture that is not the same: one piece less (at twice its
// size, as a goal icon shows it) is far off.
TEST_F(DrawPathCompareTest, AMissingSpriteIsCaughtByTheComparison) {
    WorldCamera();
    GameObject* a = GameObject::Create("a");
    a->AddComponent<engine::SpriteRenderer>("piece_red");
    GameObject* b = GameObject::Create("b");
    b->transform()->SetLocalPosition({1.5f, 0, 0});
    b->transform()->SetLocalScale({2, 2, 1});
    // Kept in a pointer so that this one sprite can be hidden between the two draws. For that
    // reason the test calls Draw and Compare itself and does not use DrawBothWays.
    auto* hidden = b->AddComponent<engine::SpriteRenderer>("piece_blue");
    app->RunFrames(2);
    RenderSystem::Get().Render(app->renderer(), app->screenWidth(), app->screenHeight());
    const Picture was = Draw(*app, true, "compare-missing-legacy.png");
    hidden->SetVisible(false);
    const Picture now = Draw(*app, false, "compare-missing-fast.png");
    const Agreement g = Compare(was, now);
    // The far share alone must break its limit, which is enough to fail ExpectSamePicture.
    EXPECT_GT(g.farShare, kMaxFarShare);
}

// --- the board: the in-play screen over a stage ----------------------------------------------

class BoardDrawPathCompareTest : public testsupport::PlayFixture {};

TEST_F(BoardDrawPathCompareTest, TheBoardAndItsScreenLookAsBefore) {
    BuildPlayScene(PlaySceneOptions{true});
    GameManager::Instance->m_Agreement = false;
    // Startup takes a number of frames that is not known here. The cap of 600 turns a startup that
    // never ends into a failed assertion instead of a hang.
    for (int i = 0; i < 600 && !GameManager::Instance->m_startupDone; ++i) Frames(1);
    ASSERT_TRUE(GameManager::Instance->m_startupDone);
    MatchManager* mm = MatchManager::Instance;
    mm->StartGame(12);
    ASSERT_TRUE(mm->m_CSD.has_value()) << mm->m_loadError;
    // An open window would cover the board and leave less of it to compare.
    if (WindowManager::instance) WindowManager::instance->CloseAll();
    mm->SetMatchState(MatchState::Playing);
    // Waits, again for at most 600 frames, until the match reaches its Wait step; the 30 frames
    // after it give remaining motion time to end.
    for (int i = 0; i < 600 && mm->m_StepType != StepType::Wait; ++i) Frames(1);
    ASSERT_EQ(mm->m_StepType, StepType::Wait);
    Frames(30);
    const Outcome o = DrawBothWays(*app, "compare-board");
    EXPECT_GT(o.drawn, 200000);
    EXPECT_LE(o.agreement.mean, kMaxMean);
    EXPECT_LE(o.agreement.farShare, kMaxFarShare);
    EXPECT_GT(o.fast.rects, 81) << "the pieces are drawn as rectangles";
    EXPECT_GT(o.fast.blits, 81) << "and copied into the target directly";
    EXPECT_EQ(o.fast.clears, 1);
}

}  // namespace
