// The level editor's model driven without a window: brushes and palette buttons, painting and
// erasing each kind of brush, multi-cell pieces, belts, the controller's save rules and files,
// and the new, random and turned stages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Random.h"
#include "game/core/DataManager.h"
#include "game/editor/EditorManager.h"
#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as they are on disk, which the byte-for-byte comparisons rely on.
// A file that cannot be opened reads as an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Drives the editor through the same pointer, wheel and update calls a window would make. The
// board is 9 by 9 and a cell's index is column + 9 * row, so cell 31 is column 4, row 3.
class EditorModelTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The test's name is part of the folder's name, so tests running side by side do not write
        // into each other's files.
        dir = fs::temp_directory_path() / ("crumbfall_editor_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        ed = std::make_unique<EditorManager>();
        ed->m_StageFolder = dir / "A";
        ed->m_Stage = 900;  // no packed stage of that number: a new stage
        ed->Start();  // stage 900 exists nowhere: a new stage, a full board of random pieces
        // A fatal failure in SetUp skips the test body, which would otherwise go through a null
        // CSD in nearly every helper below.
        ASSERT_TRUE(ed->CSD);
    }
    void TearDown() override {
        // The editor is destroyed first, while the engine that the base fixture set up is still
        // there.
        ed.reset();
        fs::remove_all(dir);
        EngineFixture::TearDown();
    }

    // Indexes the list directly, so i must lie in 0 to 80. GetEBoard is the lookup that takes
    // other numbers and answers null.
    EBoard& Cell(int i) { return ed->m_ListEBoard[size_t(i)]; }
    // The layers of one cell as the stage stores them, the floor first and whatever was painted on
    // it after.
    const std::vector<PanelData>& Layers(int i) { return ed->CSD->panels[size_t(i)].listinfo; }
    // Both the type and the defence must match a registered brush. A miss is reported here but
    // still returned as null, so the caller carries on with no brush.
    PanelComp* P(PanelType t, int def) {
        PanelComp* c = CompManager::GetPanelComp(t, def);
        EXPECT_TRUE(c) << EnumName(t) << " " << def;
        return c;
    }
    ItemComp* I(ItemType t, ColorType c) { return CompManager::GetItemComp(t, c); }
    void Select(Comp* c) { ed->SetSelectComp(c); }
    // A left click on one cell.
    void Click(int i, bool left = true) {
        Cell(i).EventPointerDown(left, {0, 0});
        Cell(i).EventPointerUp({0, 0});
    }
    // A stroke over the cells in order, released `dx` pixels right of the press.
    void Stroke(std::vector<int> cells, float dx, bool left = true) {
        // The list must hold at least one cell. Exit and enter come in pairs, as when a pointer
        // crosses from one cell to the next with the button held.
        Cell(cells[0]).EventPointerDown(left, {100, 100});
        for (size_t k = 1; k < cells.size(); ++k) {
            Cell(cells[k - 1]).EventPointerExit();
            Cell(cells[k]).EventPointerEnter();
        }
        // The release goes to the cell that was pressed, not to the one under the pointer. Its x
        // against the press at 100 gives the stroke's direction: dx 50 is to the right, -50 to the
        // left.
        Cell(cells[0]).EventPointerUp({100 + dx, 100});
        Cell(cells.back()).EventPointerExit();
    }
    void Wheel(int i, float amount) {
        Cell(i).EventPointerEnter();
        // The wheel acts on the cell the pointer is over, hence the enter before and the exit
        // after. Ctrl is passed to Update on each call, so the value the test set is handed back
        // unchanged.
        ed->Update(amount, ed->isControl, false);
        Cell(i).EventPointerExit();
    }
    ConveyerBeltInfo Belt(int i) {
        // Reads the record from the stage's own layer data, not from the cell's copy, so it shows
        // what would be saved. A cell without a belt fails the test and yields a default record.
        for (const PanelData& d : Layers(i))
            if (d.paneltype == PanelType::ConveyerBelt) return ConveyerBeltInfo::FromJson(d.addData).value();
        ADD_FAILURE() << "no belt on cell " << i;
        return {};
    }
    // Writes each layer as name, colon, defence and a space, in stored order. The space also
    // follows the last layer, so exact comparisons must end in one.
    std::string Types(int i) {
        std::string s;
        for (const PanelData& d : Layers(i)) s += std::string(EnumName(d.paneltype)) + ":" + std::to_string(d.defence) + " ";
        return s;
    }

    fs::path dir;
    std::unique_ptr<EditorManager> ed;
};

// ---- palette ----------------------------------------------------------------------------------

TEST_F(EditorModelTest, PaletteButtonsSelectShowAndOpenTheirLists) {
    CompManager* pieces = ed->palette()->buttons[0].get();
    CompManager* focus = ed->palette()->buttons.back().get();
    ASSERT_GT(pieces->Ext_Cnt, 1);
    ASSERT_EQ(focus->Ext_Cnt, 1);

    focus->EventPointerClick(PointerButtonKind::Right, 1, nullptr);
    EXPECT_FALSE(focus->m_ShowExtention) << "a single-brush list never opens";
    pieces->EventPointerClick(PointerButtonKind::Right, 1, nullptr);
    EXPECT_TRUE(pieces->m_ShowExtention);
    // The list is open at this point, so a double click that toggled it would close it and be
    // noticed.
    pieces->EventPointerClick(PointerButtonKind::Right, 2, nullptr);
    EXPECT_TRUE(pieces->m_ShowExtention) << "double clicks do nothing";

    Comp* third = pieces->m_Extension[2];
    pieces->EventPointerClick(PointerButtonKind::Left, 1, third);
    EXPECT_EQ(pieces->ShowComp, third);
    EXPECT_EQ(ed->SelectComp(), third);
    EXPECT_FALSE(pieces->m_ShowExtention);

    // The selection is cleared first; otherwise the third brush would still be selected and the
    // next click would prove nothing.
    Select(nullptr);
    pieces->EventPointerClick(PointerButtonKind::Left, 1, nullptr);
    EXPECT_EQ(ed->SelectComp(), third) << "the button reselects the brush it shows";
    EXPECT_TRUE(pieces->m_ToggleOn);
}

TEST_F(EditorModelTest, LookupsFindTheFirstRegisteredBrush) {
    PanelComp* floor = CompManager::GetPanelComp(PanelType::Default_Full, -1);
    ASSERT_TRUE(floor);
    EXPECT_EQ(floor->m_Text, "Default_Full");
    // The type exists but no brush of it has defence 7, so the lookup gives null and does not fall
    // back to another defence.
    EXPECT_FALSE(CompManager::GetPanelComp(PanelType::Default_Full, 7));
    EXPECT_TRUE(CompManager::GetItemComp(ItemType::Normal, ColorType::Rnd));
    for (DROP_DIR d : {DROP_DIR::U, DROP_DIR::D, DROP_DIR::L, DROP_DIR::R, DROP_DIR::List})
        EXPECT_TRUE(CompManager::GetDropComp(d));
    EXPECT_TRUE(CompManager::GetEtcComp(EtcType::Focus));
    // Every piece kind and colour of the format can be painted.
    for (ItemType t : {ItemType::Line_X, ItemType::Bomb, ItemType::Rainbow, ItemType::TimeBomb, ItemType::Misson_Food6})
        EXPECT_TRUE(CompManager::m_ListItemComp.end() !=
                    std::find_if(CompManager::m_ListItemComp.begin(), CompManager::m_ListItemComp.end(),
                                 [t](ItemComp* c) { return c->m_ItemType == t; }))
            << EnumName(t);
    // The registries are static and every lookup above reads them, so emptying them has to be the
    // last step.
    CompManager::Destory_Comp();
    EXPECT_TRUE(CompManager::m_ListPanelComp.empty() && CompManager::m_ListItemComp.empty());
}

TEST_F(EditorModelTest, ArrowsShowOnlyWhileADropBrushIsSelected) {
    Select(CompManager::GetDropComp(DROP_DIR::L));
    for (int i = 0; i < 81; ++i) ASSERT_TRUE(Cell(i).Drop_EBoard.visible);
    Select(I(ItemType::Normal, ColorType::RED));
    for (int i = 0; i < 81; ++i) ASSERT_FALSE(Cell(i).Drop_EBoard.visible);
}

// ---- painting and erasing ---------------------------------------------------------------------

TEST_F(EditorModelTest, PaintingAndErasingEachKindWritesTheCellBack) {
    // Piece: painted, erased back to a random piece, erased with Ctrl to none.
    Select(I(ItemType::Bomb, ColorType::BLUE));
    Click(3);
    EXPECT_EQ(ed->CSD->items[3], ItemType::Bomb);
    EXPECT_EQ(ed->CSD->colors[3], ColorType::BLUE);
    EXPECT_TRUE(Cell(3).Item_Img.shown);
    // The erase depends on Ctrl: without it the cell gets a random normal piece, with it no piece
    // and no colour.
    Click(3, false);
    EXPECT_EQ(ed->CSD->items[3], ItemType::Normal);
    EXPECT_EQ(ed->CSD->colors[3], ColorType::Rnd);
    ed->isControl = true;
    Click(3, false);
    // Ctrl stays on until it is cleared, and the right click on the blocker below expects the
    // erase without it.
    ed->isControl = false;
    EXPECT_EQ(ed->CSD->items[3], ItemType::None);
    EXPECT_EQ(ed->CSD->colors[3], ColorType::None);

    // A blocker takes the piece; erasing it brings a random one back.
    Select(P(PanelType::Fixed_Block, 1));
    Click(4);
    EXPECT_EQ(Types(4), "Default_Full:-1 Fixed_Block:1 ");
    EXPECT_EQ(ed->CSD->items[4], ItemType::None);
    Click(4, false);
    EXPECT_EQ(Types(4), "Default_Full:-1 ");
    EXPECT_EQ(ed->CSD->items[4], ItemType::Normal);

    // A cage on an empty cell lays the normal floor first; no piece comes with it.
    Select(P(PanelType::Default_Empty, -1));
    // The empty floor replaces the full one instead of lying on top of it, and it takes the piece
    // along.
    Click(5);
    EXPECT_EQ(Types(5), "Default_Empty:-1 ");
    EXPECT_EQ(ed->CSD->items[5], ItemType::None);
    Select(P(PanelType::Ice_Cage, 1));
    Click(5);
    EXPECT_EQ(Types(5), "Default_Full:-1 Ice_Cage:1 ");
    EXPECT_EQ(ed->CSD->items[5], ItemType::None);

    // A creator clears everything but the floor.
    Select(P(PanelType::Jam, 1));
    // The jam is laid only to give the creator a layer to clear; after it the cell holds the floor
    // and the creator alone.
    Click(6);
    Select(P(PanelType::Creator_Key, 0));
    Click(6);
    EXPECT_EQ(Types(6), "Default_Full:-1 Creator_Key:0 ");
    EXPECT_EQ(ed->CSD->items[6], ItemType::None);
    EXPECT_EQ(ed->CSD->colors[6], ColorType::None);

    // Jam stays off a cell whose block forbids a goal layer, but the cell is still written.
    Select(P(PanelType::Fixed_Block, 1));
    Click(7);
    Select(P(PanelType::Jam, 1));
    Click(7);
    // The block is still the only layer above the floor, so the refused jam neither replaced it
    // nor was stacked on it.
    EXPECT_EQ(Types(7), "Default_Full:-1 Fixed_Block:1 ");

    // Warps keep their pair number in T; Ctrl and the wheel change it, never below 0.
    Select(P(PanelType::Warp_In, 0));
    Click(8);
    ed->isControl = true;
    // The pair number is 0 here, so one notch down would give -1; it is held at 0 instead.
    Wheel(8, -1);
    EXPECT_EQ(Cell(8).PanelT_Value, 0);
    Wheel(8, 1);
    EXPECT_EQ(Cell(8).PanelT_Value, 1);
    EXPECT_EQ(Cell(8).PanelT_Text.text, "1");
    // The number is kept in two places, on the cell and in the stage's layer, and both have to
    // follow the wheel.
    EXPECT_EQ(Layers(8).back().value, 1);
    const std::string before = Types(9);
    Wheel(9, 1);  // no warp there: nothing written
    EXPECT_EQ(Types(9), before);
    ed->isControl = false;

    // Erasing with the floor brush empties the cell: every layer, the piece and the arrows.
    Select(CompManager::GetDropComp(DROP_DIR::List));
    // The List arrow is added so that erasing the floor has an arrow to take away.
    Click(8);
    Select(P(PanelType::Default_Full, -1));
    Click(8, false);
    EXPECT_EQ(Types(8), "Default_Empty:-1 ");
    // Cleared arrows do not leave an empty list: a cell falls back to the single default direction
    // U.
    EXPECT_EQ(ed->CSD->DropDirs[8], std::vector<DROP_DIR>{DROP_DIR::U});
    EXPECT_EQ(ed->CSD->items[8], ItemType::None);
    EXPECT_FALSE(Cell(8).CheckPossbleItem());
}

TEST_F(EditorModelTest, DropArrowsAndFocusMarkers) {
    Select(CompManager::GetDropComp(DROP_DIR::U));
    // A new cell already has U, so this click adds nothing, and the list below holds U once.
    Click(20);
    Select(CompManager::GetDropComp(DROP_DIR::List));
    Click(20);
    // The direction U shows as the Drop_D arrow, and List shows as Drop_Last.
    EXPECT_TRUE(Cell(20).Drop_EBoard.Drop_D && Cell(20).Drop_EBoard.Drop_Last);
    EXPECT_EQ(ed->CSD->DropDirs[20], (std::vector<DROP_DIR>{DROP_DIR::U, DROP_DIR::List}));
    Select(CompManager::GetDropComp(DROP_DIR::R));
    Click(20, false);  // any drop brush erases every arrow
    EXPECT_EQ(ed->CSD->DropDirs[20], std::vector<DROP_DIR>{DROP_DIR::U});

    Select(CompManager::GetEtcComp(EtcType::Focus));
    Click(30);
    Click(12);
    Click(30);
    // The third click hits a cell that is already marked. It is neither added again nor moved to
    // the end, so the order of the first clicks stays.
    EXPECT_EQ(ed->CSD->focus, (std::vector<int>{30, 12}));
    Click(30, false);
    EXPECT_EQ(ed->CSD->focus, std::vector<int>{12});
    EXPECT_FALSE(Cell(30).Etc_Img.shown);
}

TEST_F(EditorModelTest, StrokesRepeatTheActionOnEveryCellEntered) {
    Select(I(ItemType::Line_X, ColorType::GREEN));
    Stroke({40, 41, 42, 43, 44}, 10);
    for (int i = 40; i <= 44; ++i) EXPECT_EQ(ed->CSD->items[size_t(i)], ItemType::Line_X) << i;
    // The cells gathered during a stroke are let go at the release, so the next stroke starts with
    // none.
    EXPECT_TRUE(ed->List_EBoard.empty());
    // Moving with no button held paints nothing.
    Select(I(ItemType::Bomb, ColorType::RED));
    Cell(50).EventPointerEnter();
    EXPECT_EQ(ed->CSD->items[50], ItemType::Normal);
    // A right-button stroke erases: with Ctrl the pieces go.
    ed->isControl = true;
    // Ctrl makes the difference visible: a plain erase would leave normal pieces here, not empty
    // cells.
    Stroke({40, 41, 42}, 0, false);
    for (int i = 40; i <= 42; ++i) EXPECT_EQ(ed->CSD->items[size_t(i)], ItemType::None) << i;
}

// ---- multi-cell pieces ------------------------------------------------------------------------

TEST_F(EditorModelTest, CakesAndJewelTreesArePlacedAndErasedWhole) {
    Select(P(PanelType::Cake_A, 3));
    // The clicked cell becomes part A and the others follow from it: B to the right (1), C below
    // (9), D diagonally below (10), all with the same defence.
    Click(0);
    EXPECT_EQ(Types(0), "Default_Full:-1 Cake_A:3 ");
    EXPECT_EQ(Types(1), "Default_Full:-1 Cake_B:3 ");
    EXPECT_EQ(Types(9), "Default_Full:-1 Cake_C:3 ");
    EXPECT_EQ(Types(10), "Default_Full:-1 Cake_D:3 ");
    EXPECT_EQ(ed->CSD->items[10], ItemType::None);

    // Erasing any part erases the whole cake, and the pieces come back.
    Click(10, false);
    for (int i : {0, 1, 9, 10}) {
        EXPECT_EQ(Types(i), "Default_Full:-1 ") << i;
        EXPECT_EQ(ed->CSD->items[size_t(i)], ItemType::Normal) << i;
    }

    // Parts that would lie off the board are left out, none wraps into the next row.
    Click(8 + 9 * 3);
    EXPECT_NE(Types(8 + 9 * 3).find("Cake_A"), std::string::npos);
    EXPECT_NE(Types(8 + 9 * 4).find("Cake_C"), std::string::npos);
    EXPECT_EQ(Types(9 * 4), "Default_Full:-1 ");
    // The last cell of the board has no neighbour to the right or below, so part A stands alone.
    Click(80);
    EXPECT_NE(Types(80).find("Cake_A"), std::string::npos);

    // A jewel tree painted over part of a cake takes the cake away whole.
    Select(P(PanelType::JewelTree_A, 1));
    // The tree starts at cell 43 and its B part needs cell 44. The cake there is anchored at 35,
    // outside the tree, and still has to go.
    Click(7 + 9 * 4);  // over the cake's C part at (8, 4)
    EXPECT_EQ(Types(8 + 9 * 3), "Default_Full:-1 ") << "the cake's A part went with its C part";
    EXPECT_NE(Types(8 + 9 * 4).find("JewelTree_B"), std::string::npos);
    EXPECT_EQ(ed->CSD->Validate(), "") << "the palette's cake and tree load in the game";
}

TEST_F(EditorModelTest, StelesCoverTheirShapeOnceAndGoWhole) {
    Select(P(PanelType::Stele, 4));
    Click(7);  // 3 columns wide from column 7: does not fit
    EXPECT_EQ(Types(7), "Default_Full:-1 ");
    // Shape 4 is three columns by two rows, so from cell 10 it covers 10 to 12 and 19 to 21.
    Click(10);
    for (int i : {10, 11, 12, 19, 20, 21}) {
        // The size is asserted because the next lines read layer 1 without checking that it
        // exists.
        ASSERT_EQ(Layers(i).size(), 2u) << i;
        EXPECT_EQ(Layers(i)[1].paneltype, PanelType::Stele);
        EXPECT_EQ(Layers(i)[1].defence, 4);
        EXPECT_EQ(Layers(i)[1].value, 10) << "every cell names the anchor";
    }
    EXPECT_NE(ed->CSD->Validate(), "") << "a stele with no cover is refused";
    Select(P(PanelType::Stele_Hide, 2));
    // One cover on one of the six cells is enough for the stage to be accepted.
    Click(11);
    EXPECT_EQ(ed->CSD->Validate(), "");
    Select(P(PanelType::Stele, 3));
    // Unlike a cake, which gives way to what is painted over it, a stele already on the board
    // makes the whole new placement fail, free cells included.
    Click(1);  // would cover 10, which holds a stele
    EXPECT_EQ(Types(1), "Default_Full:-1 ");
    Select(P(PanelType::Stele, 4));
    Click(21, false);
    // Cell 11 is missing from this list because it keeps its cover. The others are found through
    // the anchor number 10 stored in cell 21.
    for (int i : {10, 12, 19, 20, 21}) EXPECT_EQ(Types(i), "Default_Full:-1 ") << i;
    EXPECT_EQ(Types(11), "Default_Full:-1 Stele_Hide:2 ") << "the cover stays";
}

// ---- belts ------------------------------------------------------------------------------------

TEST_F(EditorModelTest, AStrokeLaysABeltInEitherDirection) {
    Select(P(PanelType::ConveyerBelt, 0));
    // Sides between two belt cells follow from where the neighbour lies. The first cell's entry
    // and the last cell's exit have no neighbour and come from the stroke's direction: Left and
    // Right for a stroke to the right.
    Stroke({10, 11, 12}, 50);
    struct Row {
        int cell;
        ConveyerBeltType type;
        ConveyerBeltDir in, out;
    };
    for (Row r : {Row{10, ConveyerBeltType::Start, ConveyerBeltDir::Left, ConveyerBeltDir::Right},
                  Row{11, ConveyerBeltType::Mid, ConveyerBeltDir::Left, ConveyerBeltDir::Right},
                  Row{12, ConveyerBeltType::End, ConveyerBeltDir::Left, ConveyerBeltDir::Right}}) {
        ConveyerBeltInfo b = Belt(r.cell);
        EXPECT_EQ(b.Type, r.type) << r.cell;
        EXPECT_EQ(b.Dir_In, r.in) << r.cell;
        EXPECT_EQ(b.Dir_Out, r.out) << r.cell;
        // Every cell of a belt stores the index of its first cell, and that number is what ties
        // the cells together.
        EXPECT_EQ(b.WaropIndex, 10);
        EXPECT_EQ(Cell(r.cell).PanelUn_Img.sprite, "panel_conveyerbelt");
    }
    EXPECT_EQ(Cell(10).PanelUn_Img_Sub.pos.x, 10.0f);
    EXPECT_EQ(Cell(12).PanelUn_Img_Sub.pos.x, 70.0f);
    // The extra image marks the open ends of a belt, so a middle cell has none.
    EXPECT_FALSE(Cell(11).PanelUn_Img_Sub.shown);

    // The same rule mirrored: the stroke goes left, so the belt enters from the right, leaves to
    // the left and carries the number 32.
    Stroke({32, 31, 30}, -50);
    EXPECT_EQ(Belt(32).Type, ConveyerBeltType::Start);
    EXPECT_EQ(Belt(32).Dir_In, ConveyerBeltDir::Right);
    EXPECT_EQ(Belt(30).Type, ConveyerBeltType::End);
    EXPECT_EQ(Belt(30).Dir_Out, ConveyerBeltDir::Left);
    EXPECT_EQ(Belt(31).WaropIndex, 32);

    // Straight down a column with no sideways movement counts as a stroke to the right.
    Stroke({4, 13, 22}, 0);
    EXPECT_EQ(Belt(4).Dir_In, ConveyerBeltDir::Left);
    EXPECT_EQ(Belt(4).Dir_Out, ConveyerBeltDir::Bottom);
    EXPECT_EQ(Belt(13).Dir_In, ConveyerBeltDir::Top);
    EXPECT_EQ(Belt(22).Dir_Out, ConveyerBeltDir::Right);
    // Cell 4 is entered from the left and left through the bottom, so it needs the corner image,
    // not the straight one.
    EXPECT_EQ(Cell(4).PanelUn_Img.sprite, "editor_belt_corner");
    EXPECT_TRUE(ed->CSD->ValidateLinks().empty());
}

TEST_F(EditorModelTest, ABeltClosesIntoALoopOnlyWhenItsEndsFaceEachOther) {
    // Both orders are tried because the belt must close whichever end is turned last.
    for (bool endLast : {true, false}) {
        SCOPED_TRACE(endLast ? "end turned last" : "start turned last");
        ed->NewStage();
        // Confirms the question that NewStage raises over unsaved changes, such as the loop
        // painted in the first pass.
        ed->Answer(true);
        Select(P(PanelType::ConveyerBelt, 0));
        // The four cells form a square, with cell 19 directly under cell 10. With dx 0 the start
        // is entered from the left and the end leaves to the right, so the two ends touch but
        // point away from each other.
        Stroke({10, 11, 20, 19}, 0);
        EXPECT_EQ(Belt(10).Type, ConveyerBeltType::Start) << "the end lies beside the start, but does not face it";
        EXPECT_EQ(Belt(19).Type, ConveyerBeltType::End);
        // Start's entry Left -> Bottom (wheel up: the side before), end's exit Right -> Top.
        auto turnStart = [&] { Wheel(10, 1); };
        auto turnEnd = [&] { Wheel(19, 1); };
        if (endLast) turnStart(); else turnEnd();
        EXPECT_EQ(Belt(10).Type, ConveyerBeltType::Start) << "one end facing is not enough";
        if (endLast) turnEnd(); else turnStart();
        EXPECT_EQ(Belt(10).Dir_In, ConveyerBeltDir::Bottom);
        EXPECT_EQ(Belt(19).Dir_Out, ConveyerBeltDir::Top);
        for (int i : {10, 11, 20, 19}) {
            // A closed loop has no start or end left, so all four cells become Mid and lose their
            // end marks.
            EXPECT_EQ(Belt(i).Type, ConveyerBeltType::Mid) << i;
            EXPECT_FALSE(Cell(i).PanelUn_Img_Sub.shown) << i;
        }
        const std::string mid = Types(11);
        Wheel(11, 1);
        EXPECT_EQ(Types(11), mid);
    }
}

TEST_F(EditorModelTest, ErasedBeltsLeaveNoRecordAndGapsSplitAStroke) {
    Select(P(PanelType::ConveyerBelt, 0));
    Stroke({10, 11, 12}, 50);
    Click(12, false);  // erase the end
    EXPECT_EQ(Types(12), "Default_Full:-1 ");
    // The belt record lives on the cell as well as in the layer. Erasing has to reset both, or the
    // old link to cell 10 would stay on the cell.
    EXPECT_EQ(Cell(12).m_ConveyerBeltInfo.Type, ConveyerBeltType::Start) << "the record was reset";
    EXPECT_EQ(Cell(12).m_ConveyerBeltInfo.WaropIndex, 0);
    // A stroke that skips a cell is two belts, never one linked across the gap.
    Stroke({40, 41, 43, 44}, 50);
    // Cells 41 and 43 are not neighbours, so the first belt ends at 41 and a second one starts at
    // 43 with its own number.
    EXPECT_EQ(Belt(41).Type, ConveyerBeltType::End);
    EXPECT_EQ(Belt(43).Type, ConveyerBeltType::Start);
    EXPECT_EQ(Belt(43).WaropIndex, 43);
    EXPECT_EQ(Belt(44).WaropIndex, 43);
    // A one-cell stroke builds nothing: the cell keeps its (fresh) record.
    Stroke({60}, 50);
    // A belt needs two cells before the link is written, so the number is still 0 and not 60.
    EXPECT_EQ(Belt(60).WaropIndex, 0);
}

// ---- controller -------------------------------------------------------------------------------

TEST_F(EditorModelTest, SavingAppliesTheGravityRuleAndTheToggles) {
    ed->ToggleSwitch = false;  // to the Y view
    // A change of ToggleSwitch takes effect in the next Update, so each switch in these tests is
    // followed by one.
    ed->Update(0, false, false);
    EXPECT_EQ(ed->ToggleSwitchText, "Y");
    // In the Y view the boxes stand for rows: row 0 of the table is the default spawn line, and
    // entry 3 ends up in defaultSpawnLineY[3].
    ed->m_Toggles[0][3] = false;
    ASSERT_TRUE(ed->SaveStage()) << ed->m_Status;
    const fs::path file = dir / "A" / "900.txt";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_TRUE(file.is_absolute());
    std::string text = ReadAll(file);
    // No cell has an arrow other than the default U, so the stage is saved as one without gravity,
    // with an empty arrow list.
    EXPECT_NE(text.find("\"isUseGravity\": false"), std::string::npos);
    EXPECT_NE(text.find("\"DropDirs\": []"), std::string::npos);
    EXPECT_EQ(text.find("SpawnLineY"), std::string::npos) << "no per-row arrays without gravity";
    ASSERT_TRUE(ed->CSD->defaultSpawnLineY.has_value()) << "the stage in memory keeps them";
    EXPECT_FALSE((*ed->CSD->defaultSpawnLineY)[3]);

    // A single List arrow is enough to turn gravity on, and the per-row arrays return to the file
    // with the entry cleared earlier still false.
    Select(CompManager::GetDropComp(DROP_DIR::List));
    Click(44);
    ASSERT_TRUE(ed->SaveStage());
    text = ReadAll(file);
    EXPECT_NE(text.find("\"isUseGravity\": true"), std::string::npos);
    std::optional<Stage> back = DataManager::FromText<Stage>(text);
    ASSERT_TRUE(back);
    EXPECT_FALSE((*back->defaultSpawnLineY)[3]);
    EXPECT_EQ(back->DropDirs[44], (std::vector<DROP_DIR>{DROP_DIR::U, DROP_DIR::List}));

    // X -> Y -> X without changes leaves both kinds of arrays as they were.
    const Stage before = *ed->CSD;
    // The editor is still in the Y view here, so this first switch leads to X and the next two
    // make the round trip.
    ed->ToggleSwitch = true;
    ed->Update(0, false, false);
    ed->ToggleSwitch = false;
    ed->Update(0, false, false);
    ed->ToggleSwitch = true;
    ed->Update(0, false, false);
    EXPECT_TRUE(*ed->CSD == before);
    ed->clickAllCheckToggle(int(EditorManager::TOGGLE_TYPE::KEY), true);
    // The boxes are a working copy. Ticking them does not reach the stage until this call, which
    // writes the per-column array because the X view is on.
    ed->ToggleBoxSave();
    for (bool b : ed->CSD->KeySpawnLine) EXPECT_TRUE(b);
}

TEST_F(EditorModelTest, MissingPerRowArraysReadAsEmpty) {
    ed->CSD->foodSpawnLineY.reset();
    ed->ToggleSwitch = false;
    ed->Update(0, false, false);
    for (bool b : ed->m_Toggles[int(EditorManager::TOGGLE_TYPE::FOOD)]) EXPECT_FALSE(b);
    // Saving the boxes creates the array that was missing, so reading it as empty is lasting and
    // not just a display matter.
    ed->ToggleBoxSave();
    EXPECT_TRUE(ed->CSD->foodSpawnLineY.has_value());
}

TEST_F(EditorModelTest, InfoTextCountsWhatIsNotPlain) {
    EXPECT_EQ(ed->TextInfo, "");
    Select(P(PanelType::Ring, 2));
    Click(3);
    Click(4);
    Select(I(ItemType::Rainbow, ColorType::None));
    Click(5);
    // Pieces are listed before panels whatever the painting order, each with its count in colour
    // markup. Normal pieces and plain floors are left out, which is why the text starts empty.
    EXPECT_EQ(ed->TextInfo, "Rainbow\n[d9480f]1[-]\nRing\n[d9480f]2[-]\n");
    // Valid indexes are 0 to 80, so one past either end gives null.
    EXPECT_FALSE(ed->GetEBoard(81));
    EXPECT_FALSE(ed->GetEBoard(-1));
}

TEST_F(EditorModelTest, KeypadEnterSavesThenHandsTheStageToTheGame) {
    int plays = 0;
    Stage played;
    ed->m_OnPlay = [&](const Stage& s) {
        ++plays;
        played = s;
    };
    Select(I(ItemType::Bomb, ColorType::RED));
    Click(40);
    // The third argument is the keypad Enter. The save comes first, so the callback runs with a
    // stage that is already on disk.
    ed->Update(0, false, true);
    ASSERT_EQ(plays, 1) << ed->m_Status;
    EXPECT_EQ(played.items[40], ItemType::Bomb);
    std::optional<Stage> onDisk = DataManager::FromText<Stage>(ReadAll(dir / "A" / "900.txt"));
    ASSERT_TRUE(onDisk);
    EXPECT_TRUE(*onDisk == played) << "the game plays exactly what was written";
    EXPECT_FALSE(ed->IsDirty());
    // Once the stage has been handed over, brush lookups find nothing, so code after this point
    // must not rely on them.
    EXPECT_TRUE(CompManager::m_ListItemComp.empty()) << "the registries are emptied on the way out";
}

TEST_F(EditorModelTest, AsksBeforeDroppingChangesOrReplacingAnotherFile) {
    Select(I(ItemType::Bomb, ColorType::RED));
    Click(40);
    ASSERT_TRUE(ed->IsDirty());
    // With unsaved changes this only raises a question; the board is not touched until
    // Answer(true).
    ed->NewStage();
    ASSERT_TRUE(ed->m_Question);
    ed->Answer(false);
    EXPECT_EQ(ed->CSD->items[40], ItemType::Bomb) << "no: nothing changed";

    // Someone else's file under the stage number: asked before it is replaced.
    fs::create_directories(dir / "A");
    { std::ofstream(dir / "A" / "900.txt") << "keep me"; }
    // The false here means that the save is waiting for an answer, not that writing failed.
    EXPECT_FALSE(ed->SaveStage());
    ASSERT_TRUE(ed->m_Question);
    EXPECT_NE(ed->m_Question->text.find("900.txt"), std::string::npos);
    ed->Answer(false);
    EXPECT_EQ(ReadAll(dir / "A" / "900.txt"), "keep me");
    // The refusal is not remembered, so the next attempt asks again.
    EXPECT_FALSE(ed->SaveStage());
    // Answering yes carries out the pending save itself, with no second call to SaveStage.
    ed->Answer(true);
    EXPECT_NE(ReadAll(dir / "A" / "900.txt"), "keep me");
    // Its own file again: saved at once, every time.
    Click(41);
    // The file under this number is now the one the editor wrote, so replacing it needs no
    // question.
    EXPECT_TRUE(ed->SaveStage());
    EXPECT_FALSE(ed->m_Question);
    ed->NewStage();
    EXPECT_FALSE(ed->m_Question) << "nothing unsaved";
}

TEST_F(EditorModelTest, WriteErrorsAreReportedNotThrown) {
    fs::create_directories(dir);
    { std::ofstream(dir / "A") << "a file where the folder should be"; }
    // The stage folder's name is taken by a plain file, so the folder cannot be made and nothing
    // can be written into it.
    EXPECT_FALSE(ed->SaveStage());
    EXPECT_TRUE(ed->m_StatusError);
    EXPECT_NE(ed->m_Status.find("folder"), std::string::npos) << ed->m_Status;
    // A failed save leaves the stage marked as changed, so the editor still asks before the work
    // is dropped.
    EXPECT_TRUE(ed->IsDirty());
}

TEST_F(EditorModelTest, EveryShippedStageSourceRoundTripsByteForByte) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(CRUMBFALL_SOURCE_DIR) / "assets/stages/A")) {
        if (entry.path().extension() != ".txt") continue;
        ++n;
        SCOPED_TRACE(entry.path().string());
        const std::string original = ReadAll(entry.path());
        fs::create_directories(dir / "A");
        const fs::path copy = dir / "A" / entry.path().filename();
        // The editor saves back to the file it loaded, so it works on a copy and the shipped
        // source is never rewritten.
        fs::copy_file(entry.path(), copy, fs::copy_options::overwrite_existing);
        ASSERT_TRUE(ed->LoadFile(copy)) << ed->m_Status;
        EXPECT_FALSE(ed->IsDirty());
        // Through the other view of the toggles and back into the file.
        ed->ToggleSwitch = !ed->ToggleSwitch;
        ed->Update(0, false, false);
        ASSERT_TRUE(ed->SaveStage()) << ed->m_Status;
        EXPECT_EQ(ReadAll(copy), original);
        // Back to the X view, so every file starts from the same state.
        ed->ToggleSwitch = true;
        ed->Update(0, false, false);
    }
    // Guards against an empty or wrong folder, where the loop would check nothing and still pass.
    EXPECT_GE(n, 20);
}

// ---- new, random and turned stages ------------------------------------------------------------

TEST_F(EditorModelTest, TurnsMoveCellsClockwise) {
    // clang-format off
    struct { int from, to; } kTurns[] = {{0, 8}, {8, 80}, {80, 72}, {72, 0}, {40, 40}};
    // clang-format on
    for (auto t : kTurns) EXPECT_EQ(EditorManager::RotIdx(t.from), t.to) << t.from;

    Select(P(PanelType::Cake_A, 3));
    Click(0);
    Select(P(PanelType::Stele, 1));
    Click(30);  // cells 30, 31
    Select(P(PanelType::ConveyerBelt, 0));
    Stroke({64, 65, 66}, 50);
    Select(CompManager::GetDropComp(DROP_DIR::List));
    Click(0);
    // A complete turn takes both calls, one after the other; the four-turn test below pairs them
    // in the same way.
    ed->RotStage();
    ed->RotStage_Drop();
    // The cake's cells 0, 1, 9 and 10 go to 8, 17, 7 and 16. The letters are dealt out anew, so A
    // is at the new upper left corner, cell 7, where the old C cell landed.
    EXPECT_NE(Types(7).find("Cake_A"), std::string::npos);
    EXPECT_NE(Types(8).find("Cake_B"), std::string::npos);
    EXPECT_NE(Types(16).find("Cake_C"), std::string::npos);
    EXPECT_NE(Types(17).find("Cake_D"), std::string::npos);
    // The stele of shape 1 at 30/31 (row 3, columns 3-4) stands upright at 32 and 41.
    for (int i : {32, 41}) {
        EXPECT_EQ(Layers(i)[1].paneltype, PanelType::Stele) << i;
        // A shape lying flat needs another shape number once it stands upright, so 1 becomes 2.
        // The anchor number turns as well: 30 is (3, 3) and goes to (5, 3), which is 32.
        EXPECT_EQ(Layers(i)[1].defence, 2);
        EXPECT_EQ(Layers(i)[1].value, 32);
    }
    // The belt 64 -> 66 runs downward over 16, 25, 34... turned: 64 = (1, 7) -> (1, 1) = 10.
    EXPECT_EQ(Belt(10).WaropIndex, 10);
    // Sides turn with the cells: the open entry on the left comes to the top, and the exit on the
    // right to the bottom. The stored start index moves from 64 to 10.
    EXPECT_EQ(Belt(10).Dir_In, ConveyerBeltDir::Top);
    EXPECT_EQ(Belt(10).Dir_Out, ConveyerBeltDir::Bottom);
    EXPECT_EQ(ed->CSD->DropDirs[8], (std::vector<DROP_DIR>{DROP_DIR::R, DROP_DIR::List})) << "U turns to R, List stays";
    EXPECT_TRUE(ed->CSD->ValidateLinks().empty()) << ed->CSD->ValidateLinks();
}

TEST_F(EditorModelTest, FourTurnsGiveTheOriginalStage) {
    // The pieces are chosen for what a turn has to rewrite: part letters, anchor numbers, belt
    // sides and links, arrows and focus indexes.
    Select(P(PanelType::JewelTree_A, 1));
    Click(20);
    Select(P(PanelType::Stele, 5));
    Click(50);
    Select(P(PanelType::ConveyerBelt, 0));
    Stroke({3, 4, 5, 14}, 50);
    Select(CompManager::GetDropComp(DROP_DIR::L));
    Click(70);
    Select(CompManager::GetEtcComp(EtcType::Focus));
    Click(33);
    const Stage original = *ed->CSD;
    for (int k = 0; k < 4; ++k) {
        ed->RotStage();
        ed->RotStage_Drop();
    }
    // Whole stages are compared, so a single number left unturned in any of the four steps would
    // fail here.
    EXPECT_TRUE(*ed->CSD == original);
}

TEST_F(EditorModelTest, NewAndRandomStagesAreWholeAndLoad) {
    ed->NewStage();
    ed->Answer(true);
    for (int i = 0; i < 81; ++i) {
        ASSERT_EQ(Types(i), "Default_Full:-1 ");
        ASSERT_EQ(ed->CSD->items[size_t(i)], ItemType::Normal);
        ASSERT_EQ(ed->CSD->colors[size_t(i)], ColorType::Rnd);
    }
    EXPECT_TRUE(ed->CSD->missionInfo.empty());
    EXPECT_TRUE(ed->CSD->focus.empty());

    for (uint64_t seed = 1; seed <= 40; ++seed) {
        // Seeding before each stage makes a run repeatable, and the seed is printed with a failure
        // so that the same stage can be built again.
        engine::Random::SeedAll(seed);
        ed->RandomStage();
        ed->Answer(true);
        // The stage goes through its saved text and back, so the checks below apply to what the
        // game would load.
        std::optional<Stage> s = DataManager::FromText<Stage>(ed->SaveText());
        ASSERT_TRUE(s) << seed;
        int full = 0;
        for (int i = 0; i < 81; ++i) {
            const bool f = s->panels[size_t(i)].listinfo[0].paneltype == PanelType::Default_Full;
            full += f;
            // A piece may stand only on a full floor; a cell without one must hold none.
            EXPECT_EQ(s->items[size_t(i)], f ? ItemType::Normal : ItemType::None);
        }
        // Random holes must leave at least four floor cells for every seed tried.
        EXPECT_GE(full, 4) << seed;
    }
}

}  // namespace
