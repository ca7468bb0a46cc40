// Cell lookups, yes/no tests, warp pairing, shared panels, the level set-up and the checks a
// level file must pass.
#include <gtest/gtest.h>

#include <set>

#include "game/board/panels/MultiCellPanels.h"
#include "support/BoardFixture.h"

namespace {

using testsupport::StageText;

class BoardTest : public testsupport::BoardFixture {
protected:
    // Reduces a cell list to its distinct coordinates. A set smaller than the list means that some
    // cell was listed twice.
    static std::set<std::pair<int, int>> Coords(const std::vector<Board*>& list) {
        std::set<std::pair<int, int>> s;
        for (Board* b : list) s.insert({b->X, b->Y});
        return s;
    }
    // Counts through the object tree rather than through m_listPanel, so an active panel left
    // under a cell is noticed even when no stack refers to it any more.
    int ActivePanels() const {
        int n = 0;
        for (Board* b : match->m_ListBoard)
            for (Panel* p : b->gameObject()->GetComponentsInChildren<Panel>(false)) n += p != nullptr;
        return n;
    }
};

// The expected counts are squares clipped to the 9 x 9 grid. Range 2 around (4,4) is 5 x 5 = 25;
// range 1 at the corner keeps 2 x 2 of its 3 x 3; the ring around a 2 x 2 block is 4 x 4 - 4 = 12.
TEST_F(BoardTest, AreaLookupsCountTheCellsOnTheGrid) {
    LoadField(StageText{}.Json(), false);
    struct Case {
        int x, y, range;
        // ring leaves out the middle, though at range 0 it has no effect; square measures from the
        // 2 x 2 block whose top-left cell is (x, y) instead of from the single cell.
        bool ring, square;
        size_t count;
    } cases[] = {
        {0, 0, 1, false, false, 4},   // corner: the cell and three neighbours
        {4, 4, 1, true, false, 8},    // the ring of eight, without the cell
        {4, 4, 0, false, false, 1},   // the cell alone
        {4, 4, 0, true, false, 1},
        {4, 4, 2, false, false, 25},
        {4, 4, 0, true, true, 4},     // a 2 x 2 block itself
        {4, 4, 1, true, true, 12},    // the ring around it
        {8, 8, 0, false, true, 1},    // a block off the grid keeps its one cell
    };
    for (const Case& c : cases) {
        Board* b = At(c.x, c.y);
        auto list = c.square ? b->GetBoardAround2X2(c.range, c.ring) : b->GetBoardAround(c.range, c.ring);
        EXPECT_EQ(list.size(), c.count) << c.x << "," << c.y << " range " << c.range;
        EXPECT_EQ(Coords(list).size(), list.size());
        // At range 0 the ring flag still returns the cell itself, so the middle is expected to be
        // missing from range 1 on.
        if (c.ring && c.range > 0) {
            EXPECT_EQ(Coords(list).count({c.x, c.y}), 0u);
        }
    }
    // Row order: top row first, each row left to right.
    auto sq = At(4, 4)->GetBoardAround(1, false);
    EXPECT_EQ(sq.front(), At(3, 3));
    EXPECT_EQ(sq[1], At(4, 3));
    EXPECT_EQ(sq.back(), At(5, 5));

    // The length includes the starting cell. From x = 7 a length of 3 would cover 7, 8 and 9, and
    // 9 is off the grid, which leaves two cells.
    auto line = At(7, 4)->GetBoardDir(SQR_DIR::RIGHT, 3);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0], At(7, 4));
    EXPECT_EQ(line[1], At(8, 4));
    // Length 0 means no limit: the line runs from x = 0 to the edge, nine cells.
    EXPECT_EQ(At(0, 4)->GetBoardDir(SQR_DIR::RIGHT, 0).size(), 9u);
    EXPECT_EQ(At(0, 4)->GetBoardDir(SQR_DIR::RIGHT, 3).size(), 3u);
    // Without a direction there is nowhere to step, so even the unlimited length gives just the
    // starting cell.
    EXPECT_EQ(At(0, 4)->GetBoardDir(SQR_DIR::NONE, 0).size(), 1u);
}

TEST_F(BoardTest, NeighboursAndIndexersGiveNoCellOffTheGrid) {
    LoadField(StageText{}.Json(), false);
    Board* corner = At(0, 0);
    EXPECT_EQ(corner->Top(), nullptr);
    EXPECT_EQ(corner->Left(), nullptr);
    EXPECT_EQ(corner->TopRight(), nullptr);
    EXPECT_EQ(corner->BottomRight(), At(1, 1));
    Board* mid = At(4, 4);
    EXPECT_EQ((*mid)[0], At(4, 3));  // by number: top, bottom, right, left
    EXPECT_EQ((*mid)[1], At(4, 5));
    EXPECT_EQ((*mid)[2], At(5, 4));
    EXPECT_EQ((*mid)[3], At(3, 4));
    EXPECT_EQ((*mid)[4], nullptr);
    EXPECT_EQ((*mid)[SQR_DIR::NONE], nullptr);
    // Rows grow downward, so bottom-left of (4,4) is x - 1 and y + 1.
    EXPECT_EQ((*mid)[SQR_DIR::BOTTOMLEFT], At(3, 5));
    EXPECT_EQ((*mid)[DROP_DIR::L], At(3, 4));
    // List is a mark in the level data and not a side, so it has no neighbour.
    EXPECT_EQ((*mid)[DROP_DIR::List], nullptr);
    // The index runs row by row: y * 9 + x = 4 * 9 + 4 = 40.
    EXPECT_EQ(mid->Index(), 40);
    EXPECT_TRUE(mid->Equals(At(4, 4)));
    EXPECT_FALSE(mid->Equals(At(4, 5)));
    // Column and row must each be checked before they are joined into an index: (9,0) would give 0
    // * 9 + 9 = 9, which is the valid cell (0,1).
    EXPECT_EQ(match->GetBoard(9, 0), nullptr);
    EXPECT_EQ(match->GetBoard(0, -1), nullptr);
    // Cells sit a pitch apart, rows growing downward.
    engine::Vec3 d = At(1, 1)->GetBoardPos() - At(0, 0)->GetBoardPos();
    EXPECT_NEAR(d.x, 0.72f, 1e-5f);
    EXPECT_NEAR(d.y, -0.72f, 1e-5f);
}

// Four cells stand for the cases: bare floor with a piece, a cage over a piece, a fixed block
// without a piece, and a hole whose floor is replaced by Default_Empty.
TEST_F(BoardTest, YesNoTestsFollowTheStack) {
    StageText t;
    t.layers[StageText::At(1, 0)] = R"({"paneltype":"Ice_Cage","defence":1,"value":0})";
    t.layers[StageText::At(2, 0)] = R"({"paneltype":"Fixed_Block","defence":1,"value":0})";
    t.noFloor[StageText::At(3, 0)] = R"({"paneltype":"Default_Empty","defence":0,"value":0})";
    t.items[StageText::At(2, 0)] = "None";
    t.items[StageText::At(3, 0)] = "None";
    LoadField(t.Json());

    Board* open = At(0, 0);  // only the floor: every ALL test true, every ANY test false
    // The floor is kept in m_defaultPanel and not on the stack, so the panel tests run over an
    // empty list here.
    EXPECT_TRUE(open->m_listPanel.empty());
    EXPECT_TRUE(open->IsPanelItemExist() && open->IsPanelItemDrop() && open->IsPanelItemMatch() &&
                open->IsPanelItemSwitch() && open->IsPanelItemBrust() && open->IsPanelBrust() && open->IsPanelDestory());
    EXPECT_FALSE(open->IsPanelArountBrust() || open->IsPanelCage() || open->IsPanelFixed() ||
                 open->IsPanelNeverMission() || open->IsPanelBrustDestroy() || open->IsNowPanelBrust());
    EXPECT_TRUE(open->IsItemExist());
    EXPECT_TRUE(open->IsNowItemMatch() && open->IsNowItemSwitch() && open->IsNowItemBrust() && open->IsNowItemDrop());
    EXPECT_FALSE(open->IsNowItemEmpty());
    // With the piece gone the cell counts as empty, yet IsCondItemDrop holds: that test asks about
    // the cell's panels and does not need a piece.
    open->ItemDestroy();
    EXPECT_TRUE(open->IsNowItemEmpty());
    EXPECT_TRUE(open->IsCondItemDrop());

    Board* cage = At(1, 0);
    // The cage holds its piece in place: neither dropping nor switching is allowed, although a hit
    // on the cell can still wear the panel down.
    EXPECT_TRUE(cage->IsPanelCage());
    EXPECT_FALSE(cage->IsNowItemDrop());
    EXPECT_FALSE(cage->IsCondItemDrop());
    EXPECT_FALSE(cage->IsNowItemSwitch());
    EXPECT_TRUE(cage->IsPanelBrustDestroy());

    Board* fixed = At(2, 0);
    EXPECT_TRUE(fixed->IsPanelFixed());
    // Having no piece is not enough to be empty: the block keeps new pieces out, so the cell must
    // not be taken for one that waits to be filled.
    EXPECT_FALSE(fixed->IsNowItemEmpty());
    EXPECT_FALSE(fixed->IsItemExist());

    Board* hole = At(3, 0);
    EXPECT_TRUE(hole->IsEmptyPanel());
    // A hole has no floor panel at all, so code that uses m_defaultPanel has to allow for null. It
    // also counts as fixed, which keeps pieces out.
    EXPECT_EQ(hole->m_defaultPanel, nullptr);
    EXPECT_TRUE(hole->IsPanelFixed());
}

// The List mark is taken out wherever it stands in the text, first for one cell and in the middle
// for the other, and the remaining directions keep their order.
TEST_F(BoardTest, ListMarkBecomesADropStartAndLeavesTheSides) {
    StageText t;
    t.dropDirs[StageText::At(4, 8)] = R"(["List","U"])";
    t.dropDirs[StageText::At(5, 8)] = R"(["U","List","L"])";
    LoadField(t.Json(), false);
    Board* a = At(4, 8);
    EXPECT_TRUE(a->IsListDrop);
    EXPECT_EQ(a->m_PossibleDropDirs, std::vector<DROP_DIR>{DROP_DIR::U});
    EXPECT_EQ(a->DropDir(), DROP_DIR::U);
    Board* b = At(5, 8);
    EXPECT_TRUE(b->IsListDrop);
    EXPECT_EQ(b->m_PossibleDropDirs, (std::vector<DROP_DIR>{DROP_DIR::U, DROP_DIR::L}));
    b->SetDropDir(DROP_DIR::L);
    // The index counts in the list without the mark: L was third in the level text and is now
    // second, at index 1.
    EXPECT_EQ(b->SeleteDropIndex, 1);
    EXPECT_EQ(b->Drop(), At(4, 8));
    // Marked cells are the only drop starts, in index order.
    EXPECT_EQ(match->m_ListDropStart, (std::vector<Board*>{a, b}));
}

// Values join entrances to exits, and the links need not be mutual. Both entrances of value 1 lead
// to (3,6), the exit with the lower index (57 against 58), while both exits point back to the
// first entrance, (1,2), even though nothing leads to (4,6).
TEST_F(BoardTest, WarpEntrancesPairWithTheFirstExitOfTheirValue) {
    StageText t;
    t.layers[StageText::At(1, 2)] = R"({"paneltype":"Warp_In","defence":0,"value":1})";
    t.layers[StageText::At(6, 2)] = R"({"paneltype":"Warp_In","defence":0,"value":1})";
    t.layers[StageText::At(3, 6)] = R"({"paneltype":"Warp_Out","defence":0,"value":1})";
    t.layers[StageText::At(4, 6)] = R"({"paneltype":"Warp_Out","defence":0,"value":1})";
    t.layers[StageText::At(7, 7)] = R"({"paneltype":"Warp_In","defence":0,"value":5})";  // no exit
    LoadField(t.Json(), false);
    // Counts entrances, not pairs: the two of value 1 and the one of value 5 that has no exit.
    EXPECT_EQ(Board::WarpCount, 3);
    EXPECT_EQ(At(1, 2)->m_warpOutBoard, At(3, 6));
    EXPECT_EQ(At(6, 2)->m_warpOutBoard, At(3, 6));
    EXPECT_EQ(At(3, 6)->m_warpInBoard, At(1, 2));
    EXPECT_EQ(At(4, 6)->m_warpInBoard, At(1, 2));
    // An entrance without a matching exit still loads; its link stays null.
    EXPECT_EQ(At(7, 7)->m_warpOutBoard, nullptr);
    EXPECT_TRUE(At(1, 2)->IsWarpInBoard);
    EXPECT_TRUE(At(3, 6)->IsWarpOutBoard);
    // Three entrances and two exits, so unpaired panels are listed too.
    EXPECT_EQ(Board::ListWarpPanel.size(), 5u);
    // Warp panels stay off the stack and sit on the cell's outgoing / incoming edge.
    EXPECT_TRUE(At(1, 2)->m_listPanel.empty());
    ASSERT_NE(At(1, 2)->m_warpInPanel, nullptr);
    // Half of the 0.72 pitch: the entrance sits on the lower edge of its cell and the exit on the
    // upper edge.
    EXPECT_NEAR(At(1, 2)->m_warpInPanel->transform()->localPosition().y, -0.36f, 1e-5f);
    EXPECT_NEAR(At(3, 6)->m_warpOutPanel->transform()->localPosition().y, 0.36f, 1e-5f);
}

// A smaller z lies nearer to the viewer. The cases run from the floor at 1.0 to the bear start at
// -0.83, so a changed depth that would reorder the layers shows up here.
TEST_F(BoardTest, LayerDepthPutsFloorsBehindAndCagesInFront) {
    struct Case {
        PanelType type;
        float z;
    } cases[] = {{PanelType::Default_Full, 1.0f}, {PanelType::Jam, 0.79f},       {PanelType::Cake_A, 0.24f},
                 {PanelType::Ice_Cage, -0.61f},   {PanelType::Creator_Food, -0.7f}, {PanelType::Warp_In, -0.8f},
                 {PanelType::JellyBearStart, -0.83f}};
    for (const Case& c : cases) EXPECT_NEAR(Board::LayerDepth(c.type), c.z, 1e-5f) << EnumName(c.type);
}

TEST_F(BoardTest, ASteleIsOnePanelInEveryStackOfItsShape) {
    StageText t;
    // Each part names its anchor by cell index in "value", here 2 * 9 + 2 = 20; the anchor names
    // itself.
    const int anchor = StageText::At(2, 2);
    // A 2 x 2 stele anchored at its top-left cell.
    for (int c : {anchor, StageText::At(3, 2), StageText::At(2, 3), StageText::At(3, 3)})
        t.layers[c] = R"({"paneltype":"Stele","defence":3,"value":)" + std::to_string(anchor) +
                      R"(},{"paneltype":"Stele_Hide","defence":1,"value":0})";
    LoadField(t.Json(), false);
    // The comparisons are by pointer: four equal panels, one per cell, would fail. Whatever
    // changes the stele through one cell is therefore seen from the other three.
    Panel* p = At(2, 2)->GetPanel(PanelType::Stele);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(At(3, 2)->GetPanel(PanelType::Stele), p);
    EXPECT_EQ(At(2, 3)->GetPanel(PanelType::Stele), p);
    EXPECT_EQ(At(3, 3)->GetPanel(PanelType::Stele), p);
    EXPECT_NE(At(2, 2)->GetPanel<StelePanel>(), nullptr);
}

// The same level is loaded twice on the same board, so each count after the second load must equal
// the first. Panels, queued pieces, scores and the lists shared by all cells are covered.
TEST_F(BoardTest, SettingTheLevelUpAgainLeavesNothingOfTheLastRun) {
    StageText t;
    t.layers[StageText::At(1, 1)] = R"({"paneltype":"Ice_Cage","defence":2,"value":0})";
    t.layers[StageText::At(5, 5)] = R"({"paneltype":"Warp_In","defence":0,"value":1})";
    t.layers[StageText::At(5, 7)] = R"({"paneltype":"Warp_Out","defence":0,"value":1})";
    t.layers[StageText::At(3, 3)] = R"({"paneltype":"Ring","defence":2,"value":0})";
    const std::string json = t.Json();
    LoadField(json);
    // The board has to come to rest before counting, since pieces may still be dropping or
    // bursting.
    ASSERT_TRUE(Settle());
    const int panelsFirst = ActivePanels();
    const auto piecesFirst = ActivePieces().size();
    // Dirties a cell that has no panel of its own in this level, so that just the set-up can bring
    // these values back.
    At(4, 4)->m_NextItemType = ItemType::Bomb;  // left queued by the last level
    At(4, 4)->m_BrustScore = 40;
    LoadField(json);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ActivePanels(), panelsFirst);
    EXPECT_EQ(ActivePieces().size(), piecesFirst);
    // These are static members of Board and outlive a level. If they were added to rather than
    // reset, the second load would give 2 entrances, 4 warp panels and 2 rings.
    EXPECT_EQ(Board::WarpCount, 1);
    EXPECT_EQ(Board::ListWarpPanel.size(), 2u);
    EXPECT_EQ(Board::ListRingPanel.size(), 1u);
    EXPECT_EQ(At(4, 4)->m_NextItemType, ItemType::None);
    EXPECT_EQ(At(4, 4)->m_BrustScore, 0);
    // A second entry would mean that the new cage was stacked on the old one.
    EXPECT_EQ(At(1, 1)->m_listPanel.size(), 1u);
}

TEST_F(BoardTest, LevelFilesWithBrokenCellLinksAreRejected) {
    struct Case {
        const char* name;
        // Keys are cell indices: 10 is (1,1), 11 is (2,1), 19 is (1,2) and 20 is (2,2), so these
        // four form a 2 x 2 block. Index 9 is (0,1), at the left edge: a part there that needs a
        // cell to its left must not take index 8, which is the end of the row above. In the belt
        // cases addData is JSON held inside a JSON string, hence the escaped quotes.
        std::map<int, std::string> layers;
        bool ok;
    } cases[] = {
        {"stele part whose anchor has no stele", {{11, R"({"paneltype":"Stele","defence":1,"value":10})"}}, false},
        {"stele part naming a later anchor",
         {{10, R"({"paneltype":"Stele","defence":1,"value":11})"}, {11, R"({"paneltype":"Stele","defence":1,"value":11})"}},
         false},
        {"stele with its anchor",
         {{10, R"({"paneltype":"Stele","defence":1,"value":10},{"paneltype":"Stele_Hide","defence":1,"value":0})"},
          {11, R"({"paneltype":"Stele","defence":1,"value":10})"}},
         true},
        // A stele is found when its last cover goes: without any it never could be.
        {"stele without any cover",
         {{10, R"({"paneltype":"Stele","defence":1,"value":10})"}, {11, R"({"paneltype":"Stele","defence":1,"value":10})"}},
         false},
        // A cake explodes on its eighth hit, two per quarter: every quarter starts at 3.
        {"cake quarter at 2",
         {{10, R"({"paneltype":"Cake_A","defence":3,"value":0})"}, {11, R"({"paneltype":"Cake_B","defence":2,"value":0})"},
          {19, R"({"paneltype":"Cake_C","defence":3,"value":0})"}, {20, R"({"paneltype":"Cake_D","defence":3,"value":0})"}},
         false},
        {"cake whole",
         {{10, R"({"paneltype":"Cake_A","defence":3,"value":0})"}, {11, R"({"paneltype":"Cake_B","defence":3,"value":0})"},
          {19, R"({"paneltype":"Cake_C","defence":3,"value":0})"}, {20, R"({"paneltype":"Cake_D","defence":3,"value":0})"}},
         true},
        {"jewel-tree part without its top-left", {{11, R"({"paneltype":"JewelTree_B","defence":0,"value":0})"}}, false},
        {"jewel-tree part at the field edge", {{9, R"({"paneltype":"JewelTree_B","defence":0,"value":0})"}}, false},
        {"jewel tree whole",
         {{10, R"({"paneltype":"JewelTree_A","defence":0,"value":0})"},
          {11, R"({"paneltype":"JewelTree_B","defence":0,"value":0})"},
          {19, R"({"paneltype":"JewelTree_C","defence":0,"value":0})"},
          {20, R"({"paneltype":"JewelTree_D","defence":0,"value":0})"}},
         true},
        {"belt start without an end",
         {{10, R"({"paneltype":"ConveyerBelt","defence":0,"value":0,"addData":"{\"Type\":\"Start\",\"Dir_In\":\"Left\",\"Dir_Out\":\"Right\",\"WaropIndex\":10}"})"}},
         false},
        {"belt start with its end",
         {{10, R"({"paneltype":"ConveyerBelt","defence":0,"value":0,"addData":"{\"Type\":\"Start\",\"Dir_In\":\"Left\",\"Dir_Out\":\"Right\",\"WaropIndex\":10}"})"},
          {11, R"({"paneltype":"ConveyerBelt","defence":0,"value":0,"addData":"{\"Type\":\"End\",\"Dir_In\":\"Left\",\"Dir_Out\":\"Right\",\"WaropIndex\":10}"})"}},
         true},
    };
    // Each case starts from a fresh default level and sets nothing but its panels, so a rejection
    // comes from those panels. The cases that must load guard against checks that are too strict.
    for (const Case& c : cases) {
        StageText t;
        t.layers = c.layers;
        std::string why;
        // An empty result means that the level was refused, and the reason is then written to why.
        auto s = DataManager::FromText<Stage>(t.Json(), &why);
        EXPECT_EQ(s.has_value(), c.ok) << c.name << ": " << why;
        if (!c.ok) {
            // A refusal must also say what is wrong, or a broken level file would be hard to
            // trace.
            EXPECT_FALSE(why.empty()) << c.name;
        }
    }
}

}  // namespace
