// A field with every obstacle and goal piece rendered headless: each obstacle draws at its cell
// (the cell looks different with the obstacle hidden), and the outline band runs along the
// field's edge (pixels there change when the band is switched off, pixels inside do not). The
// picture is kept as build/test-artifacts/every_obstacle.png.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "game/board/Board.h"
#include "game/board/Border.h"
#include "game/board/Item.h"
#include "game/board/Panel.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/match/MatchManager.h"
#include "game/ui/WindowManager.h"
#include "support/PlayFixture.h"

namespace {

class ObstacleScreenshotTest : public testsupport::PlayFixture {
protected:
    uint32_t Pixel(int x, int y) const {
        uint32_t px = 0;
        SDL_Rect r{x, y, 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(app->renderer(), &r, SDL_PIXELFORMAT_ARGB8888, &px, 4), 0) << SDL_GetError();
        return px;
    }
    void Render() { engine::RenderSystem::Get().Render(app->renderer(), app->screenWidth(), app->screenHeight()); }
    // Pixels of a 5 x 5 sample grid over the cell.
    std::vector<uint32_t> Samples(const Board* b) {
        engine::Camera* cam = GameManager::Instance->m_matchCamera;
        const engine::Vec3 c = cam->WorldToScreenPoint(b->GetBoardPos());
        const float step = 0.72f * cam->pixelsPerUnit() / 6;
        std::vector<uint32_t> out;
        for (int j = -2; j <= 2; ++j)
            for (int i = -2; i <= 2; ++i) out.push_back(Pixel(int(c.x + i * step), int(c.y + j * step)));
        return out;
    }
    static int Differ(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    }

    MatchManager* StartShowcase() {
        BuildPlayScene(PlaySceneOptions{true});
        GameManager::Instance->m_Agreement = false;
        for (int i = 0; i < 600 && !GameManager::Instance->m_startupDone; ++i) Frames(1);
        EXPECT_TRUE(GameManager::Instance->m_startupDone);
        std::ifstream in(std::filesystem::path(CRUMBFALL_SOURCE_DIR) / "tests/game/board/fixtures/every_obstacle.txt");
        std::stringstream text;
        text << in.rdbuf();
        std::string why;
        std::optional<Stage> level = DataManager::FromText<Stage>(text.str(), &why);
        EXPECT_TRUE(level) << why;
        if (!level) return nullptr;
        MatchManager* mm = MatchManager::Instance;
        mm->m_StageIndex = 41;
        mm->StartGame(*level);
        if (WindowManager::instance) WindowManager::instance->CloseAll();
        mm->SetMatchState(MatchState::Playing);
        for (int i = 0; i < 600 && mm->m_StepType != StepType::Wait; ++i) Frames(1);
        Frames(90);  // every piece has grown to its size, the start's arrows have faded
        return mm;
    }
};

TEST_F(ObstacleScreenshotTest, EveryObstacleDrawsAtItsCellAndTheFrameRunsRoundTheField) {
    MatchManager* mm = StartShowcase();
    ASSERT_NE(mm, nullptr);
    Render();
    const std::filesystem::path artefacts = std::filesystem::path(CRUMBFALL_RESOURCES_DIR).parent_path() / "test-artifacts";
    std::filesystem::create_directories(artefacts);
    EXPECT_TRUE(app->SaveScreenshot((artefacts / "every_obstacle.png").string()));

    // Every kind of layer in the stack, once: hidden, its cell looks different.
    std::set<PanelType> seen;
    int checked = 0;
    for (Board* b : mm->m_ListBoard) {
        for (Panel* p : b->m_listPanel) {
            if (p->m_Board != b || seen.count(p->m_PanelType) || !p->m_SpriteRender) continue;
            if (p->m_PanelType == PanelType::Stele) continue;  // lies hidden under its covers
            seen.insert(p->m_PanelType);
            const std::vector<uint32_t> with = Samples(b);
            p->SetVisible(false);
            Render();
            const std::vector<uint32_t> without = Samples(b);
            p->SetVisible(true);
            EXPECT_GE(Differ(with, without), 3) << EnumName(p->m_PanelType) << " at " << b->X << "," << b->Y
                                                << " draws nothing";
            ++checked;
        }
        // The goal and obstacle pieces: hidden, the cell shows its floor instead.
        if (Item* it = b->m_item; it && it->m_ItemType != ItemType::Normal) {
            const std::vector<uint32_t> with = Samples(b);
            it->SetVisible(false);
            Render();
            EXPECT_GE(Differ(with, Samples(b)), 3) << EnumName(it->m_ItemType) << " draws nothing";
            it->SetVisible(true);
            ++checked;
        }
    }
    const PanelType kinds[] = {PanelType::Ice_Cage,   PanelType::Lolly_Cage,     PanelType::Bottle_Cage,
                               PanelType::Bread_Block, PanelType::IceCream_Block, PanelType::S_Tree,
                               PanelType::Wafer_floor, PanelType::Jam,            PanelType::Cracker,
                               PanelType::Ring,        PanelType::MagicColor,     PanelType::Cake_A,
                               PanelType::JewelTree_A, PanelType::Stele_Hide,     PanelType::Creator_Sprial,
                               PanelType::Fixed_Block, PanelType::IceCream_Creator};
    for (PanelType k : kinds) EXPECT_TRUE(seen.count(k)) << EnumName(k) << " is not on the field";
    EXPECT_GT(checked, 20);

    // The frame: on the field's outer edge the band shows; switched off, those pixels change.
    ASSERT_NE(mm->m_border, nullptr);
    EXPECT_GT(mm->m_border->loops(), 0);
    engine::Camera* cam = GameManager::Instance->m_matchCamera;
    Render();
    auto edgePixels = [&] {
        std::vector<uint32_t> out;
        for (int x = 0; x < 9; ++x) {
            // Half a cell above the top row's centres and half a cell left of the first column's.
            const engine::Vec3 top = cam->WorldToScreenPoint(mm->GetBoard(x, 0)->GetBoardPos() + engine::Vec3{0, 0.36f, 0});
            const engine::Vec3 left = cam->WorldToScreenPoint(mm->GetBoard(0, x)->GetBoardPos() - engine::Vec3{0.36f, 0, 0});
            out.push_back(Pixel(int(top.x), int(top.y)));
            out.push_back(Pixel(int(left.x), int(left.y)));
        }
        return out;
    };
    const std::vector<uint32_t> framed = edgePixels();
    const std::vector<uint32_t> inside = Samples(mm->GetBoard(4, 6));
    mm->m_border->renderer()->SetVisible(false);
    Render();
    // (A few edge points lie under a dispenser's tab, which is drawn over the frame.)
    EXPECT_GE(Differ(framed, edgePixels()), 14) << "the frame does not run along the field's edge";
    EXPECT_EQ(Differ(inside, Samples(mm->GetBoard(4, 6))), 0) << "the frame draws inside the field";
    mm->m_border->renderer()->SetVisible(true);
}

}  // namespace
