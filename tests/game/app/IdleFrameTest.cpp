// A window at rest draws again only the parts of a frame that look different: the world map
// under its drifting clouds redraws a small share of its pixels, and every frame drawn in part
// or left out is exactly the picture a full drawing gives.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteAtlas.h"
#include "game/core/GameManager.h"
#include "game/match/MatchManager.h"
#include "game/ui/WindowManager.h"
#include "game/ui/Windows.h"
#include "support/PlayFixture.h"

namespace {

using engine::RenderSystem;

class IdleFrameTest : public testsupport::PlayFixture {
protected:
    void TearDown() override {
        RenderSystem::Get().SetRedrawChangedParts(false);
        RenderSystem::Get().SetSkipUnchangedFrames(false);
        PlayFixture::TearDown();
    }

    std::vector<uint32_t> Pixels() {
        std::vector<uint32_t> px(size_t(app->screenWidth()) * size_t(app->screenHeight()));
        EXPECT_EQ(SDL_RenderReadPixels(app->renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(),
                                       app->screenWidth() * 4),
                  0);
        return px;
    }
    bool Draw() { return RenderSystem::Get().Render(app->renderer(), app->screenWidth(), app->screenHeight()); }

    struct Rest {
        int frames = 0, drawn = 0, checked = 0, lost = 0;
        int64_t pixels = 0;  // drawn again, over all frames
        double Share(const engine::App& a) const { return double(pixels) / (double(frames) * a.screenWidth() * a.screenHeight()); }
    };
    // Runs `frames` frames as the window would, drawing only what changed. Every `checkEvery`
    // frames, the frame just drawn in part (or left out) is also drawn in full: it must match
    // what the window shows.
    Rest RunAtRest(int frames, int checkEvery = 10) {
        RenderSystem::Get().SetSkipUnchangedFrames(true);
        RenderSystem::Get().SetRedrawChangedParts(true);
        Draw();
        Rest r;
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            ++r.frames;
            const bool drawn = Draw();
            r.drawn += drawn;
            r.pixels += drawn ? RenderSystem::Get().Stats().redrawnPixels : 0;
            if (r.frames % checkEvery != 0) continue;
            const std::vector<uint32_t> shown = Pixels();
            RenderSystem::Get().Invalidate();
            // The check is a draw of its own: a sprite that gets a raster of its drawn size
            // right then looks a little different, and says nothing about the part drawn.
            const int64_t atlas = engine::SpriteAtlas::Get().contentStamp();
            EXPECT_TRUE(Draw());
            if (engine::SpriteAtlas::Get().contentStamp() != atlas) continue;
            ++r.checked;
            if (Pixels() != shown) ++r.lost;
        }
        return r;
    }

    // A developer start on a stage's field, as `--stage N` gives, settled and waiting for a move.
    void StartStage(int stage) {
        BuildPlayScene(PlaySceneOptions{true, false});
        GameManager::Instance->m_Agreement = false;
        for (int i = 0; i < 600 && !GameManager::Instance->m_startupDone; ++i) Frames(1);
        ASSERT_TRUE(GameManager::Instance->m_startupDone);
        MatchManager* mm = MatchManager::Instance;
        mm->SetBackground(stage);
        mm->StartGame(stage);
        ASSERT_TRUE(mm->m_CSD.has_value()) << mm->m_loadError;
        if (WindowManager::instance) WindowManager::instance->CloseAll();
        mm->SetMatchState(MatchState::Playing);
        for (int i = 0; i < 600 && mm->m_StepType != StepType::Wait; ++i) Frames(1);
        ASSERT_EQ(mm->m_StepType, StepType::Wait);
        Frames(120);  // the start's arrows fade and every piece has grown to its size
    }
};

TEST_F(IdleFrameTest, TheWorldMapRedrawsOnlyWhereSomethingMoved) {
    SaveLaterLaunch(5);
    ASSERT_TRUE(Boot());
    ASSERT_EQ(GameManager::Instance->GetGameState(), GAMESTATE::WorldMap);
    Frames(120);  // the map's opening moves settle
    const Rest r = RunAtRest(600);
    // The clouds drift about five pixels a second and a few buttons pulse: frames change, but
    // only in small parts.
    EXPECT_GT(r.drawn, 10) << "nothing moved";
    EXPECT_LT(r.Share(*app), 0.15) << r.drawn << " of " << r.frames << " frames drawn, " << r.Share(*app);
    EXPECT_GT(r.checked, 10);
    EXPECT_EQ(r.lost, 0) << "a frame left out looked different from the one shown";
}

TEST_F(IdleFrameTest, AWindowOverTheMapRedrawsOnlyWhereSomethingMoved) {
    SaveLaterLaunch(5);
    ASSERT_TRUE(Boot());
    ASSERT_EQ(GameManager::Instance->GetGameState(), GAMESTATE::WorldMap);
    WindowManager::instance->Open(WindowIds::game_quit_window);
    Frames(120);
    ASSERT_TRUE(WindowManager::instance->IsActive(WindowIds::game_quit_window));
    // The window's dim is one plain square stretched over the whole screen: cut, it loses nothing.
    const Rest r = RunAtRest(600);
    EXPECT_GT(r.drawn, 10) << "nothing moved";
    EXPECT_LT(r.Share(*app), 0.15) << r.drawn << " of " << r.frames << " frames drawn, " << r.Share(*app);
    EXPECT_GT(r.checked, 10);
    EXPECT_EQ(r.lost, 0);
}

TEST_F(IdleFrameTest, AFieldWaitingForAMoveRedrawsOnlyWhereSomethingMoved) {
    StartStage(3);
    // The pieces sparkle and blink over the floor tiles (drawn a little smaller than their
    // texels) and confetti drifts behind the board: small parts, each cut through the tiles and
    // the board's frame they cross.
    const Rest r = RunAtRest(600);
    EXPECT_GT(r.drawn, 100) << "nothing moved";
    EXPECT_LT(r.Share(*app), 0.15) << r.drawn << " of " << r.frames << " frames drawn, " << r.Share(*app);
    EXPECT_GT(r.checked, 10);
    EXPECT_EQ(r.lost, 0) << "a frame drawn in part looked different from a full drawing";
}

TEST_F(IdleFrameTest, ThePauseWindowOverPlayRedrawsOnlyWhereSomethingMoved) {
    StartStage(3);
    WindowManager::instance->Open(WindowIds::pause_window);
    Frames(120);
    ASSERT_TRUE(WindowManager::instance->IsActive(WindowIds::pause_window));
    const Rest r = RunAtRest(600);
    EXPECT_GT(r.drawn, 100) << "nothing moved";
    EXPECT_LT(r.Share(*app), 0.15) << r.drawn << " of " << r.frames << " frames drawn, " << r.Share(*app);
    EXPECT_GT(r.checked, 10);
    EXPECT_EQ(r.lost, 0);
}

}  // namespace
