// The panel base, the factory and the kinds: template flags, the hit contract per kind, sprites,
// shake, the arrival pulse, the booster tap, the ice-cream creator count, the one-shot sprite
// animation and the mask quad.
#include <gtest/gtest.h>

#include "ItemTestFixture.h"
#include "engine/render/MeshRenderer.h"
#include "game/board/UIMask.h"
#include "game/board/panels/ConveyerBeltPanel.h"
#include "game/board/panels/LayeredPanels.h"
#include "game/board/panels/MultiCellPanels.h"
#include "game/board/panels/PassivePanels.h"

namespace {

// Checks panels one kind at a time on the small field, without running a match step. Make builds a
// panel through the panel manager and initialises it on a cell, and Strike hits it and records the
// answer given to its callback. Most checks then read Defence, the sprite or the recorded answer,
// while the timed ones advance the engine with Frames. Panels made in a loop go back to the pool
// before the next kind takes the same cell. Where a panel has to find another one in its cell, the
// test uses the cell's GenPanel instead of Make.
class PanelTest : public testsupport::ItemFieldFixture {
protected:
    // A panel of the type on the cell, placed and initialised as the cell's set-up does.
    Panel* Make(PanelType type, int x, int y, int def, int val = 0, const std::string& add = "") {
        Board* b = Cell(x, y);
        engine::GameObject* go = panelMgr->CreatePanel(type, b->transform());
        if (!go) return nullptr;
        // The depth is set before Init, so a kind that places children during Init can take its
        // own z into account, as the hole's mask does.
        go->transform()->SetLocalPosition({0, 0, Board::LayerDepth(type)});
        Panel* p = go->GetComponent<Panel>();
        p->Init(b, type, def, val, add);
        return p;
    }
    struct Hit {
        int calls = 0;
        bool hit = false;
        Panel* panel = nullptr;
    };
    // A null root stands for a direct hit and a cell for a burst in that neighbour. The lambda
    // writes into the local result by reference, so the panel has to answer before Brust returns;
    // an answer on a later frame would miss the record and must not be tested with this helper.
    Hit Strike(Panel* p, Board* root) {
        Hit h;
        p->Brust(root, [&h](bool hit, Panel* panel) {
            ++h.calls;
            h.hit = hit;
            h.panel = panel;
        });
        return h;
    }
};

TEST_F(PanelTest, TemplateFlagsPerKind) {
    // ItemExist ItemDrop ItemMatch ItemSwitch ItemBrust PanelBrust PanelDestroy ArountBrust TogetherMission
    struct Case {
        PanelType type;
        const char* flags;
    };
    // The digits follow the order of the names above. Ice_Cage, "101001101", reads: a piece may
    // exist, not drop, match, not switch, not burst; the panel takes hits and can be destroyed,
    // does not react to bursts beside it, and counts for the shared mission. A new flag in
    // FlagString shifts or lengthens every row here.
    const Case cases[] = {
        {PanelType::Default_Empty, "000000000"},  // a hole: no piece, never a goal
        {PanelType::Fixed_Block, "000000000"},    // a permanent non-playing cell
        {PanelType::Creator_Empty, "000000000"},
        {PanelType::Creator_Sprial, "000000000"},
        {PanelType::IceCream_Creator, "000000000"},
        {PanelType::Ice_Cage, "101001101"},  // a cage: the piece matches but may not move
        {PanelType::Lolly_Cage, "101001101"},
        {PanelType::Bottle_Cage, "100000101"},  // opened by keys only: no hit reaches it
        {PanelType::Bread_Block, "000001110"},  // a block, hit by bursts beside it
        {PanelType::IceCream_Block, "000001110"},
        {PanelType::S_Tree, "000001110"},
        {PanelType::Cracker, "000001110"},
        {PanelType::Wafer_floor, "111111101"},  // under the piece
        {PanelType::Stele_Hide, "111111101"},
        {PanelType::Stele, "111110101"},  // collected through its covers only
        {PanelType::Jam, "111110001"},
        {PanelType::MagicColor, "111110001"},
        {PanelType::Ring, "000000100"},
        {PanelType::Cake_A, "000001110"},
        {PanelType::JewelTree_A, "000001010"},
    };
    for (const Case& c : cases) {
        // The flags are read from the kind's shared info, so no panel is built on a cell for this
        // check.
        Panel* info = panelMgr->GetPanelInfo(c.type);
        ASSERT_NE(info, nullptr) << EnumName(c.type);
        EXPECT_EQ(info->FlagString(), c.flags) << EnumName(c.type);
    }
    // Every kind with a Brust that never answers keeps PanelBrust off.
    for (PanelType t : {PanelType::Bottle_Cage, PanelType::Stele, PanelType::Ring, PanelType::Jam})
        EXPECT_FALSE(panelMgr->GetPanelInfo(t)->PanelBrust) << EnumName(t);
    EXPECT_EQ(panelMgr->GetPanelInfo(PanelType::JewelTree_B), nullptr);  // stacks the A panel
}

TEST_F(PanelTest, EveryTemplateGivesItsClass) {
    for (PanelType t : PanelManager::TemplateTypes()) {
        Panel* p = Make(t, 4, 4, 1);
        ASSERT_NE(p, nullptr) << EnumName(t);
        EXPECT_EQ(p->m_PanelType, t);
        EXPECT_EQ(p->m_Board, Cell(4, 4));
        EXPECT_NE(p->m_SpriteRender, nullptr);
        // Returned to the pool so that the panels do not pile up on cell (4,4) while the loop goes
        // through the kinds.
        pool->Restore(p->gameObject());
    }
    // Several types share one class, and the cast gives null for a wrong one, so the null check is
    // really a check of the class.
    EXPECT_NE(dynamic_cast<CreatorPanel*>(Make(PanelType::Creator_Key_TimeBomb, 0, 0, 1)), nullptr);
    EXPECT_NE(dynamic_cast<CakePanel*>(Make(PanelType::Cake_C, 0, 1, 3)), nullptr);
    EXPECT_NE(dynamic_cast<JellyBearStartPanel*>(Make(PanelType::JellyBearStart, 0, 2, 1)), nullptr);
}

TEST_F(PanelTest, HitContractPerKind) {
    struct Case {
        PanelType type;
        int def;
        bool fromNeighbour;
        bool hit;
        int defenceAfter;
    };
    // Each row gives the starting Defence, where the hit comes from, whether it counts and the
    // Defence left. Bread_Block with 3 layers, hit from a neighbour, counts and keeps 2; a Cracker
    // with 3, hit directly, counts and drops straight to 0.
    const Case cases[] = {
        // passive kinds answer at once, not counted, and change nothing
        {PanelType::Default_Full, 1, false, false, 1},
        {PanelType::Default_Empty, 0, false, false, 0},
        {PanelType::Fixed_Block, 1, false, false, 1},
        {PanelType::Creator_Empty, 0, false, false, 0},
        {PanelType::Creator_Food, 0, false, false, 0},
        {PanelType::MagicColor, 0, false, false, 0},
        {PanelType::IceCream_Creator, 0, false, false, 0},
        {PanelType::FoodArrive, 1, false, false, 1},
        {PanelType::ConveyerBelt, 0, false, false, 0},
        // warps count (they are never offered one)
        {PanelType::Warp_In, 1, false, true, 1},
        {PanelType::Warp_Out, 1, false, true, 1},
        // layered kinds lose one layer per counted hit
        {PanelType::Ice_Cage, 2, false, true, 1},
        {PanelType::Lolly_Cage, 1, false, true, 0},
        {PanelType::Bread_Block, 3, true, true, 2},
        {PanelType::IceCream_Block, 1, true, true, 0},
        {PanelType::S_Tree, 2, true, true, 1},
        {PanelType::Wafer_floor, 2, false, true, 1},
        {PanelType::Stele_Hide, 1, false, true, 0},
        // the cracker breaks at once for a direct hit
        {PanelType::Cracker, 3, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(EnumName(c.type)));
        Panel* p = Make(c.type, 4, 4, c.def);
        ASSERT_NE(p, nullptr);
        // Cell (4,3) holds no piece here, so the blocks hit from it must count the hit without
        // looking at a colour. The cracker does look at one, which is why its row uses a direct
        // hit.
        Hit h = Strike(p, c.fromNeighbour ? Cell(4, 3) : nullptr);
        // One answer is required for a refused hit too, so a caller can rely on being called back
        // by these kinds. The flag alone tells whether the hit counted.
        EXPECT_EQ(h.calls, 1);
        EXPECT_EQ(h.hit, c.hit);
        EXPECT_EQ(h.panel, p);
        EXPECT_EQ(p->Defence, c.defenceAfter);
        pool->Restore(p->gameObject());
    }
}

TEST_F(PanelTest, CrackerBreaksForItsColourOnlyAndBottlesShieldBlocks) {
    Put(4, 3, ItemType::Normal, ColorType::GREEN);
    Put(4, 5, ItemType::Normal, ColorType::PURPLE);
    // With defence 3 the cracker comes out green, so the piece above it at (4,3) matches and the
    // purple one below at (4,5) does not. A refused hit leaves the 3 untouched; the matching one
    // takes it to 0 in one go, unlike the layered blocks.
    auto* cracker = dynamic_cast<CrackerPanel*>(Make(PanelType::Cracker, 4, 4, 3));
    EXPECT_EQ(cracker->m_Color, ColorType::GREEN);
    Hit other = Strike(cracker, Cell(4, 5));
    EXPECT_EQ(other.calls, 1);
    EXPECT_FALSE(other.hit);
    EXPECT_EQ(cracker->Defence, 3);
    Hit empty = Strike(cracker, Cell(3, 4));  // an empty neighbour
    EXPECT_FALSE(empty.hit);
    Hit same = Strike(cracker, Cell(4, 3));
    EXPECT_TRUE(same.hit);
    EXPECT_EQ(cracker->Defence, 0);

    // Bread under a bottle cage refuses every hit until the cage is gone.
    Board* b = Cell(6, 6);
    // Both panels go in through GenPanel, which enters them in the cell's own stack. The bread has
    // to find the cage there to refuse the hit, and GetPanel looks them up in the same place.
    b->GenPanel(PanelType::Bread_Block, 2, 0, "");
    b->GenPanel(PanelType::Bottle_Cage, 1, 0, "");
    Panel* bread = b->GetPanel(PanelType::Bread_Block);
    Hit refused = Strike(bread, nullptr);
    EXPECT_EQ(refused.calls, 1);
    EXPECT_FALSE(refused.hit);
    EXPECT_EQ(bread->Defence, 2);
    // With the cage gone the same direct hit counts, and the bread goes from 2 to 1. This shows
    // that the cage caused the refusal, not the kind of hit.
    b->PanelDestroy(b->GetPanel(PanelType::Bottle_Cage));
    EXPECT_TRUE(Strike(bread, nullptr).hit);
    EXPECT_EQ(bread->Defence, 1);
}

TEST_F(PanelTest, ARandomColourCrackerKeepsItsDefence) {
    // With one colour in the list the random choice can only give blue, which makes the result
    // predictable. Defence 7 must survive the choice and not be replaced by the chosen colour's
    // number.
    mm->m_AppearColor = {ColorType::BLUE};
    auto* cracker = dynamic_cast<CrackerPanel*>(Make(PanelType::Cracker, 1, 1, 7));
    EXPECT_EQ(cracker->m_Color, ColorType::BLUE);
    EXPECT_EQ(cracker->Defence, 7);
    EXPECT_EQ(cracker->m_SpriteRender->color(), itemMgr->GetColor(ColorType::BLUE));
}

TEST_F(PanelTest, LayerSprites) {
    Panel* ice = Make(PanelType::Ice_Cage, 2, 2, 2);
    // Layered kinds show the picture for the layers left: 2 gives the second sprite, and after one
    // hit 1 gives the first.
    EXPECT_EQ(ice->m_SpriteRender->sprite(), "panel_ice_cage_2");
    Strike(ice, nullptr);
    EXPECT_EQ(ice->m_SpriteRender->sprite(), "panel_ice_cage_1");
    Strike(ice, nullptr);  // at 0 the sprite stays; the hit lifecycle removes the panel
    EXPECT_EQ(ice->m_SpriteRender->sprite(), "panel_ice_cage_1");

    Panel* bread = Make(PanelType::Bread_Block, 3, 3, 1);
    bread->SetSprite(3);
    EXPECT_EQ(bread->m_SpriteRender->sprite(), "panel_bread_block_3");
    // Bread has three pictures, so 0 and 4 both fall outside the range and leave the third one
    // showing. SetSprite changes the picture alone: the panel was made with one layer and still
    // displays the picture for three.
    bread->SetSprite(0);
    bread->SetSprite(4);
    EXPECT_EQ(bread->m_SpriteRender->sprite(), "panel_bread_block_3");
}

TEST_F(PanelTest, FloorCheckerboardAndIndex) {
    // The fixture lays every floor with Defence -1.
    EXPECT_EQ(Cell(0, 0)->m_defaultPanel->m_SpriteRender->sprite(), "cell_floor");
    // The shade follows whether x + y is even or odd: (0,0) and (1,1) give 0 and 2, the light
    // floor, while (1,0) and (3,6) give 1 and 9, the dark one.
    EXPECT_EQ(Cell(1, 0)->m_defaultPanel->m_SpriteRender->sprite(), "cell_floor_dark");
    EXPECT_EQ(Cell(1, 1)->m_defaultPanel->m_SpriteRender->sprite(), "cell_floor");
    EXPECT_EQ(Cell(3, 6)->m_defaultPanel->m_SpriteRender->sprite(), "cell_floor_dark");
    Panel* floor = Cell(0, 0)->m_defaultPanel;
    // The floor counts its two pictures from 0, so 1 picks the second, dark one; a layered kind
    // would show its first picture for the same number.
    floor->SetSprite(1);  // index def, not def - 1
    EXPECT_EQ(floor->m_SpriteRender->sprite(), "cell_floor_dark");
    floor->SetSprite(2);  // past the list: unchanged
    EXPECT_EQ(floor->m_SpriteRender->sprite(), "cell_floor_dark");
}

TEST_F(PanelTest, ShakeMovesTheSpriteOnFiveFramesAndPutsItBack) {
    Panel* p = Make(PanelType::Bread_Block, 5, 5, 3);
    engine::Transform* sprite = p->m_SpriteRender->transform();
    engine::Vec3 start = sprite->localPosition();
    p->Shake(0.05f);
    int moved = 0;
    // The position is read before the frame advances, so the first sample is taken right after
    // Shake and eight samples cover the five shaken frames with room to spare. A strength of 0.05
    // spreads over both sides of the start, at most 0.025 each way on x and y.
    for (int i = 0; i < 8; ++i) {
        engine::Vec3 now = sprite->localPosition();
        if (!(now == start)) {
            ++moved;
            EXPECT_LE(std::abs(now.x - start.x), 0.025f + 1e-6f);
            EXPECT_LE(std::abs(now.y - start.y), 0.025f + 1e-6f);
        }
        Frames(1);
    }
    EXPECT_LE(moved, 5);
    EXPECT_GE(moved, 4);  // a draw may land on the start itself
    // Compared exactly, not within a tolerance: the sprite must get its stored start back, or
    // repeated shakes would let it drift off its cell.
    EXPECT_EQ(sprite->localPosition(), start);
}

TEST_F(PanelTest, ArrivalPulse) {
    Panel* p = Make(PanelType::JellyBearStart, 2, 0, 1);
    engine::Transform* sprite = p->m_SpriteRender->transform();
    engine::Vec3 rest = sprite->position();
    p->PlaySpriteAni();
    // The sprite moves 0.2 towards the camera at once, before any frame has run. The camera sits
    // at z -10, so a smaller z is nearer and the growing sprite draws in front of its neighbours.
    EXPECT_NEAR(sprite->position().z, rest.z - 0.2f, 1e-5f);
    Frames(18);
    EXPECT_NEAR(sprite->localScale().x, 1.5f, 1e-4f);
    // The sprite is at its largest, 1.5, after 18 frames. Another 12 + 18 + 2 = 32 frames bring it
    // back, so scale and position must be at rest by frame 50.
    Frames(12 + 18 + 2);
    EXPECT_EQ(sprite->localScale(), (engine::Vec3{1, 1, 1}));
    EXPECT_EQ(sprite->position(), rest);
}

TEST_F(PanelTest, BoosterTapNeedsWaitAndCashItemUse) {
    Panel* bread = Make(PanelType::Bread_Block, 7, 1, 2);
    // The tap reaches the panel through its collider, so without one the two refused cases would
    // pass for the wrong reason.
    ASSERT_NE(bread->gameObject()->GetComponent<engine::BoxCollider2D>(), nullptr);
    struct Case {
        StepType step;
        TouchState touch;
        bool used;
    };
    const Case cases[] = {{StepType::Wait, TouchState::Switching, false},
                          {StepType::Matching, TouchState::CashItemUse, false},
                          {StepType::Wait, TouchState::CashItemUse, true}};
    for (const Case& c : cases) {
        // Cleared for each case, so a target left by an earlier tap cannot be taken for a new one.
        ui->m_CashItemTarget = nullptr;
        mm->m_StepType = c.step;
        mm->m_TouchState = c.touch;
        // Press and release are put in on separate frames, so the panel sees a full tap rather
        // than both changes at once.
        engine::Input::Get().InjectPointerDown(ScreenOfCell(7, 1));
        Frames(1);
        engine::Input::Get().InjectPointerUp(ScreenOfCell(7, 1));
        Frames(1);
        EXPECT_EQ(ui->m_CashItemTarget, c.used ? Cell(7, 1) : nullptr);
    }
}

TEST_F(PanelTest, IceCreamCreatorsCountWhileActive) {
    // The count is static and may already be above zero when the test starts, so the checks
    // compare with this value instead of fixed numbers.
    int before = IceCreamCreatorPanel::m_Count;
    Panel* a = Make(PanelType::IceCream_Creator, 0, 0, 0);
    Panel* b = Make(PanelType::IceCream_Creator, 1, 0, 0);
    EXPECT_EQ(IceCreamCreatorPanel::m_Count, before + 2);
    pool->Restore(b->gameObject());
    // Restoring the same panel twice must lower the count once. A second decrement would leave the
    // count at its old value while creator a is still active.
    pool->Restore(b->gameObject());
    EXPECT_EQ(IceCreamCreatorPanel::m_Count, before + 1);
    float r0 = a->m_SpriteRender->transform()->localRotationZ();
    Frames(60);
    // The turn is 100 degrees in 60 frames, about 1.67 per frame, and negative. The tolerance of
    // 0.5 is smaller than one frame's turn, so even one skipped or doubled frame would show.
    EXPECT_NEAR(a->m_SpriteRender->transform()->localRotationZ() - r0, -100.0f, 0.5f);
    pool->Restore(a->gameObject());
    EXPECT_EQ(IceCreamCreatorPanel::m_Count, before);
}

TEST_F(PanelTest, FirstTemplateOfATypeWins) {
    engine::Scene::RegisterTemplate("test/other_fixed", [](engine::Transform* parent) {
        engine::GameObject* go = engine::GameObject::Create("OtherFixed", parent);
        go->SetActive(false);
        engine::GameObject::Create("Sprite", go->transform())->AddComponent<engine::SpriteRenderer>();
        go->AddComponent<FixedPanel>()->DestoryScore = 999;
        return go;
    });
    // One entry goes in front and the regular one is added at the end, so both orders of
    // replacement are covered: a build that let later entries win would lose the 999. The info has
    // to be rebuilt afterwards, since the list was changed directly.
    panelMgr->List_Panel.insert(panelMgr->List_Panel.begin(), {PanelType::Fixed_Block, "test/other_fixed"});
    panelMgr->List_Panel.push_back(
        {PanelType::Fixed_Block, PanelManager::TemplateName(PanelType::Fixed_Block)});
    panelMgr->BuildPanelInfo();
    EXPECT_EQ(panelMgr->GetPanelInfo(PanelType::Fixed_Block)->DestoryScore, 999);
    EXPECT_EQ(panelMgr->Dic_PanelInfo[PanelType::Fixed_Block]->DestoryScore, 999);
    // The created panel must come from the same winning entry as the info, or flags and scores
    // read from the info would not fit the panel on the field.
    EXPECT_EQ(Make(PanelType::Fixed_Block, 0, 0, 1)->DestoryScore, 999);
}

TEST_F(PanelTest, SpriteAnimationCallsBackOnceAfterTheLastFrame) {
    engine::GameObject* go = engine::GameObject::Create("Anim", mm->m_gameField->transform());
    auto* sr = go->AddComponent<engine::SpriteRenderer>();
    auto* anim = go->AddComponent<UI2DSpriteAnimationEx>();
    anim->frames = {"f0", "f1", "f2"};
    anim->framerate = 10;
    anim->loop = false;
    int calls = 0;
    anim->Play([&] { ++calls; });
    EXPECT_EQ(sr->sprite(), "f0");
    // Three pictures at ten a second end well within these 40 frames. The remaining frames show
    // that the callback does not fire again and that the last picture stays.
    Frames(40);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sr->sprite(), "f2");
    EXPECT_FALSE(anim->isPlaying());
    anim->Play([&] { ++calls; });  // restarts from the first frame
    EXPECT_EQ(sr->sprite(), "f0");
    Frames(3);
    // Three frames are too few to reach the end, so the second callback is still pending here.
    // Stop must drop it, and the count stays at 1 however long the test goes on.
    anim->Stop();  // stopped before the end: no callback
    Frames(40);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sr->sprite(), "");
}

TEST_F(PanelTest, MaskQuadGeometry) {
    engine::GameObject* go = engine::GameObject::Create("Mask", mm->m_gameField->transform());
    // The object is inactive while size and depth are set, so the mesh built on activation uses
    // these values and not the defaults.
    go->SetActive(false);
    auto* mr = go->AddComponent<engine::MeshRenderer>();
    auto* mask = go->AddComponent<UIMask>();
    mask->size = {69.5f, 69.5f};
    mask->depth = 1;
    go->SetActive(true);
    const engine::Mesh& m = mr->mesh();
    ASSERT_EQ(m.vertices.size(), 4u);
    EXPECT_EQ(m.vertices[0], (engine::Vec3{0, 0, -1}));
    EXPECT_EQ(m.vertices[3], (engine::Vec3{69.5f, 69.5f, -1}));
    // Two triangles share the diagonal from corner 0 to corner 3. The order of the corners decides
    // which way each one faces, so it is checked as well as the set of corners.
    EXPECT_EQ(m.triangles, (std::vector<int>{0, 3, 1, 2, 3, 0}));
    // The collider's centre is half the size, 69.5 / 2 = 34.75, because the quad starts at the
    // object's origin and is not centred on it. The depth of 1 becomes z -1 for both.
    EXPECT_EQ(mask->colliderCenter(), (engine::Vec3{34.75f, 34.75f, -1}));
    EXPECT_EQ(mask->colliderSize(), (engine::Vec3{69.5f, 69.5f, 0.0002f}));
    auto* box = go->GetComponent<engine::BoxCollider2D>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size(), (engine::Vec2{69.5f, 69.5f}));
    // Rebuilding with the option off must also remove the collider made earlier, while the mesh
    // stays. Otherwise the mask would go on catching pointer hits.
    mask->createBoxCollider = false;
    mask->Build(0);
    EXPECT_EQ(go->GetComponent<engine::BoxCollider2D>(), nullptr);
    EXPECT_TRUE(mask->hasMesh());
}

TEST_F(PanelTest, HoleMaskSitsOnTheCellsLowerLeftCorner) {
    auto* hole = dynamic_cast<EmptyPanel*>(Make(PanelType::Default_Empty, 3, 3, 0));
    ASSERT_NE(hole->m_Mask, nullptr);
    engine::Vec3 p = hole->m_Mask->transform()->localPosition();
    // Half of the 0.72 cell is 0.36. The mask's quad grows right and up from its origin, so it has
    // to start at the lower left corner to cover the cell.
    EXPECT_FLOAT_EQ(p.x, -0.36f);
    EXPECT_FLOAT_EQ(p.y, -0.36f);
    // Taking away the panel's own z cancels the layer depth that Make gave it, so the mask's place
    // in depth does not shift with the panel's layer.
    EXPECT_FLOAT_EQ(p.z, hole->m_Mask->depth / 2 - hole->transform()->localPosition().z);
}

TEST_F(PanelTest, ConveyorRecordText) {
    ConveyerBeltInfo info{ConveyerBeltType::Mid, ConveyerBeltDir::Left, ConveyerBeltDir::Right, 40};
    EXPECT_EQ(info.ToJson(), R"({"Type":"Mid","Dir_In":"Left","Dir_Out":"Right","WaropIndex":40})");
    // Reading does not depend on the order of the fields, and accepts an enum as a name or as a
    // number: Dir_In 0 is Left.
    auto back = ConveyerBeltInfo::FromJson(R"({"WaropIndex":12,"Dir_Out":"Bottom","Type":"End","Dir_In":0})");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Type, ConveyerBeltType::End);
    EXPECT_EQ(back->Dir_In, ConveyerBeltDir::Left);
    EXPECT_EQ(back->Dir_Out, ConveyerBeltDir::Bottom);
    EXPECT_EQ(back->WaropIndex, 12);
    EXPECT_FALSE(ConveyerBeltInfo::FromJson("not json"));
    // An unknown name makes the whole record fail, instead of quietly falling back to some default
    // type.
    EXPECT_FALSE(ConveyerBeltInfo::FromJson(R"({"Type":"Sideways"})"));
}

}  // namespace
