// The effects drawn headless: a line blast, a bomb, a rainbow's lightning and a butterfly in
// flight each put pixels on the frame that are gone when the effect alone is hidden. The
// frames are kept as PNGs in build/test-artefacts.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteAtlas.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/board/ItemManager.h"
#include "game/board/items/SpecialItems.h"
#include "game/core/GameManager.h"
#include "game/core/ObjectPool.h"
#include "game/match/MatchManager.h"
#include "game/presentation/EffectManager.h"
#include "game/ui/WindowManager.h"
#include "support/PlayFixture.h"

namespace {

class EffectScreenshotTest : public testsupport::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        if (HasFatalFailure()) return;
        BuildPlayScene(PlaySceneOptions{true});
        GameManager::Instance->m_Agreement = false;
        for (int i = 0; i < 600 && !GameManager::Instance->m_startupDone; ++i) Frames(1);
        ASSERT_TRUE(GameManager::Instance->m_startupDone);
        mm = MatchManager::Instance;
        mm->StartGame(1);
        ASSERT_TRUE(mm->m_CSD.has_value()) << mm->m_loadError;
        if (WindowManager::instance) WindowManager::instance->CloseAll();
        mm->SetMatchState(MatchState::Playing);
        for (int i = 0; i < 600 && mm->m_StepType != StepType::Wait; ++i) Frames(1);
        ASSERT_EQ(mm->m_StepType, StepType::Wait);
        Frames(90);
        cam = GameManager::Instance->m_matchCamera;
        ASSERT_NE(cam, nullptr);
    }

    std::vector<uint32_t> Render() {
        engine::RenderSystem::Get().Render(app->renderer(), app->screenWidth(), app->screenHeight());
        const int w = app->screenWidth(), h = app->screenHeight();
        std::vector<uint32_t> px(size_t(w * h));
        EXPECT_EQ(SDL_RenderReadPixels(app->renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4), 0);
        return px;
    }

    // Renders the frame with the effect, keeps it as a PNG, hides what `hide` names and counts
    // the pixels that changed, inside the box (screen pixels) and outside it.
    std::pair<int, int> Changed(const std::string& name, const std::function<void(bool)>& hide, SDL_Rect box,
                                int threshold = 0) {
        Render();  // the first drawing of a new sprite may still move the atlas
        const auto dir = std::filesystem::path(CRUMBFALL_RESOURCES_DIR).parent_path() / "test-artefacts";
        std::filesystem::create_directories(dir);
        // A sprite drawn steadily at one size gets a raster of that size on a later drawing: the
        // two pictures compared come from the same rasters.
        std::vector<uint32_t> with, without;
        for (int tries = 0; tries < 60; ++tries) {
            const int64_t atlas = engine::SpriteAtlas::Get().contentStamp();
            with = Render();
            EXPECT_TRUE(app->SaveScreenshot((dir / (name + ".png")).string()));
            hide(true);
            without = Render();
            hide(false);
            if (engine::SpriteAtlas::Get().contentStamp() == atlas) break;
        }
        int inside = 0, outside = 0;
        const int w = app->screenWidth();
        for (size_t i = 0; i < with.size(); ++i) {
            int d = 0;
            for (int shift : {16, 8, 0}) d += std::abs(int((with[i] >> shift) & 255) - int((without[i] >> shift) & 255));
            if (d <= threshold) continue;
            const int x = int(i) % w, y = int(i) / w;
            const bool in = x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
            (in ? inside : outside)++;
        }
        return {inside, outside};
    }

    // Every effect instance shown now, hidden or shown again.
    static void HideEffects(bool hidden) {
        static std::vector<engine::GameObject*> shown;
        if (hidden) {
            shown.clear();
            for (engine::GameObject* go : EffectObjects())
                if (go->activeSelf()) {
                    shown.push_back(go);
                    go->SetActive(false);
                }
        } else {
            for (engine::GameObject* go : shown) go->SetActive(true);
        }
    }
    static std::vector<engine::GameObject*> EffectObjects() {
        std::vector<engine::GameObject*> out;
        for (const char* t : {EffectManager::PF_TwinLineEffect, EffectManager::PF_BombEffect,
                              EffectManager::PF_RainbowConvertEffect, EffectManager::PF_DefaultPiece,
                              EffectManager::PF_SignEffect})
            for (engine::GameObject* go : ObjectPool::Instance->Instances(t)) out.push_back(go);
        return out;
    }

    SDL_Rect CellBox(int x, int y, float cellsWide, float cellsHigh) const {
        const engine::Vec3 c = cam->WorldToScreenPoint(mm->GetBoard(x, y)->GetBoardPos());
        const float ppc = 0.72f * cam->pixelsPerUnit();
        return {int(c.x - ppc * cellsWide / 2), int(c.y - ppc * cellsHigh / 2), int(ppc * cellsWide),
                int(ppc * cellsHigh)};
    }

    MatchManager* mm = nullptr;
    engine::Camera* cam = nullptr;
};

TEST_F(EffectScreenshotTest, ALineBlastDrawsAlongItsRow) {
    mm->GetBoard(4, 4)->GenItem(ItemType::Line_X, ColorType::BLUE, false, false);
    Frames(10);
    mm->GetBoard(4, 4)->Brust(false, 0, true, false);
    Frames(12);
    // The halves fly along row 4, well beyond the field's edge at this point.
    auto [inside, outside] = Changed("line_blast", HideEffects, CellBox(4, 4, 30, 1.6f));
    EXPECT_GT(inside, 300);
    EXPECT_LT(outside, inside / 10);
}

TEST_F(EffectScreenshotTest, ABombBurstDrawsAroundItsCell) {
    mm->GetBoard(4, 4)->GenItem(ItemType::Bomb, ColorType::RED, false, false);
    Frames(10);
    mm->GetBoard(4, 4)->Brust(false, 0, true, false);
    Frames(18 + 4);  // the bomb's particles come 0.3 s after the flash
    auto [inside, outside] = Changed("bomb", HideEffects, CellBox(4, 4, 5, 5));
    EXPECT_GT(inside, 400);
    EXPECT_LT(outside, inside / 10);
}

TEST_F(EffectScreenshotTest, ARainbowSweepDrawsItsLightningToThePieces) {
    Board* r = mm->GetBoard(4, 4);
    r->GenItem(ItemType::Rainbow, ColorType::None, false, false);
    Frames(10);
    r->Brust(false, 0, true, false);
    Frames(30 + 6);  // the lightning starts 0.5 s in
    int links = 0;
    for (engine::GameObject* go : ObjectPool::Instance->Instances(EffectManager::PF_RainbowConvertEffect))
        links += go->activeSelf();
    EXPECT_GT(links, 0);
    auto [inside, outside] = Changed("rainbow_sweep", HideEffects, CellBox(4, 4, 9.2f, 9.2f));
    EXPECT_GT(inside, 300);
    (void)outside;
}

TEST_F(EffectScreenshotTest, AButterflyInFlightIsDrawnBetweenItsCells) {
    Board* b = mm->GetBoard(0, 8);
    b->GenItem(ItemType::Butterfly, ColorType::PURPLE, false, false);
    Frames(10);
    b->Brust(false, 0, true, false);
    Frames(30);
    ButterFlyItem* flying = nullptr;
    for (engine::GameObject* go : ObjectPool::Instance->Instances(ItemManager::TemplateName(ItemType::Butterfly))) {
        auto* it = go->GetComponent<ButterFlyItem>();
        if (go->activeSelf() && it && (!it->m_Board || it->m_Board->m_item != it)) flying = it;
    }
    ASSERT_NE(flying, nullptr);
    const engine::Vec3 at = cam->WorldToScreenPoint(flying->transform()->position());
    const float ppc = 0.72f * cam->pixelsPerUnit();
    SDL_Rect box{int(at.x - ppc * 1.5f), int(at.y - ppc * 1.5f), int(ppc * 3), int(ppc * 3)};
    // Hidden by making its sprite and trail clear: deactivating the piece would change the draw
    // order of everything else.
    auto [inside, outside] = Changed(
        "butterfly_flight",
        [flying](bool hidden) {
            flying->m_SpriteRender->SetAlpha(hidden ? 0.0f : 1.0f);
            if (flying->Effect) flying->Effect->SetAlpha(hidden ? 0.0f : 1.0f);
        },
        box);
    EXPECT_GT(inside, 300);
    EXPECT_LT(outside, inside / 10);
}

}  // namespace
