// A small headless play field for the piece and panel tests: the pool, the piece and panel
// factories, a match controller with 81 cells (floor everywhere, fed from above, every column
// spawning, six colours) and a board camera, with no step running.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/board/ItemManager.h"
#include "game/board/Panel.h"
#include "game/board/PanelManager.h"
#include "game/core/ObjectPool.h"
#include "game/core/Stage.h"
#include "game/match/MatchManager.h"
#include "game/presentation/UI_ThreeMatch.h"
#include "support/EngineFixture.h"

namespace testsupport {

// Builds one object tree under a single root in SetUp: the camera, a services object holding the
// pool and managers, then the match manager and its cells. Tests then place pieces with Put, reach
// cells through Cell, and turn world positions into pointer positions with ScreenOf and
// ScreenOfCell. The order in SetUp matters, because the cells come out of the pool, hang under the
// manager's field and are initialised from its stage data. Input and the static swap state of Item
// live outside the tree, so they are reset both before and after a test.
class ItemFieldFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::Input::Get().Reset();
        ResetPieceStatics();

        root = engine::GameObject::Create("Threematch");
        engine::GameObject* camObj = engine::GameObject::Create("MatchCamera", root->transform());
        // Four cells of 0.72 make 2.88, so the camera looks at the middle cell (4,4) of the 9 x 9
        // field. Rows run downwards, hence the negative y.
        camObj->transform()->SetLocalPosition({2.88f, -2.88f, -10});
        camera = camObj->AddComponent<engine::Camera>();
        camera->SetOrthographicSize(8);

        engine::GameObject* services = engine::GameObject::Create("Services", root->transform());
        pool = services->AddComponent<ObjectPool>();
        itemMgr = services->AddComponent<ItemManager>();
        panelMgr = services->AddComponent<PanelManager>();
        ui = services->AddComponent<UI_ThreeMatch>();

        stage.isUseGravity = false;
        stage.CreateGravity();
        stage.defaultSpawnLine.fill(true);
        stage.appearColor.fill(true);

        engine::GameObject* mmObj = engine::GameObject::Create("MatchManager", root->transform());
        mm = mmObj->AddComponent<MatchManager>();
        mm->m_gameField->SetActive(true);
        mm->m_CSD = stage;
        mm->m_AppearColor = {ColorType::RED,  ColorType::YELLOW, ColorType::GREEN,
                             ColorType::BLUE, ColorType::PURPLE, ColorType::ORANGE};
        mm->m_MatchState = MatchState::Playing;
        mm->m_StepType = StepType::Wait;  // no step object runs
        mm->m_TouchState = TouchState::Switching;
        itemMgr->MatchMgr = mm;

        // Registered before the loop below, which asks the pool for cells by this template name.
        Board::RegisterTemplates();
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) {
                // A first pass fills the whole list before any cell is initialised, so Init and
                // DefaultPanel run with all 81 cells already in place. The list is row by row:
                // cell (3,6) is entry 3 + 9 * 6 = 57.
                Board* b = pool->GetObject<Board>(Board::kTemplate, mm->m_gameField->transform());
                mm->m_ListBoard.push_back(b);
            }
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) {
                Board* b = mm->m_ListBoard[size_t(x + 9 * y)];
                // The cell gets the address of the stage held by the manager, not of the fixture's
                // own stage member.
                b->Init(x, y, &*mm->m_CSD);
                b->DefaultPanel(PanelType::Default_Full, -1, 0, "");
            }
    }

    void TearDown() override {
        engine::Input::Get().Reset();
        EngineFixture::TearDown();
        // Done last, so that Swap_A and Swap_B do not carry pointers to this test's pieces into
        // the next one.
        ResetPieceStatics();
    }

    static void ResetPieceStatics() {
        Item::Swap_A = Item::Swap_B = nullptr;
        Item::SwitchStart = Item::SwitchingTouch = false;
    }

    Board* Cell(int x, int y) const { return mm->GetBoard(x, y); }

    // A piece of the kind made in the cell, standing at the cell's position.
    Item* Put(int x, int y, ItemType type, ColorType color) {
        Board* b = Cell(x, y);
        // A piece already in the cell is destroyed first, so a test may call Put twice on one
        // cell. If CreateItem then gives nothing, the result is null and no new piece is placed.
        if (b->m_item) b->ItemDestroy();
        engine::GameObject* go = itemMgr->CreateItem(type);
        if (!go) return nullptr;
        Item* it = go->GetComponent<Item>();
        b->m_item = it;
        it->Init(b, type, color);
        it->ResetPosition();
        return it;
    }

    engine::Vec2 ScreenOf(const Item* it) const {
        engine::Vec3 s = camera->WorldToScreenPoint(it->transform()->position());
        return {s.x, s.y};
    }
    engine::Vec2 ScreenOfCell(int x, int y) const {
        engine::Vec3 s = camera->WorldToScreenPoint(Cell(x, y)->GetBoardPos());
        return {s.x, s.y};
    }

    // Plain pointers into the object tree. The fixture does not delete them, and they are of no
    // use after TearDown.
    engine::GameObject* root = nullptr;
    engine::Camera* camera = nullptr;
    ObjectPool* pool = nullptr;
    ItemManager* itemMgr = nullptr;
    PanelManager* panelMgr = nullptr;
    UI_ThreeMatch* ui = nullptr;
    MatchManager* mm = nullptr;
    Stage stage;
};

}  // namespace testsupport
