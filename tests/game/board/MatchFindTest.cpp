// Row, column and square searches on a scripted board.
#include <gtest/gtest.h>

#include <set>

#include "game/match/steps/MatchingStep.h"
#include "support/BoardFixture.h"

namespace {

using testsupport::StageText;
using Cells = std::vector<std::pair<int, int>>;

class MatchFindTest : public testsupport::BoardFixture {
protected:
    // A board in five colours with no run or square anywhere (colour 1 + (x + 2y) mod 5),
    // with ORANGE pieces at `orange`.
    void Script(const Cells& orange, const std::map<int, std::string>& layers = {}) {
        static const char* kNames[] = {"RED", "YELLOW", "GREEN", "BLUE", "PURPLE"};
        StageText t;
        t.colors = 6;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) t.colorsAt[StageText::At(x, y)] = kNames[(x + 2 * y) % 5];
        for (auto [x, y] : orange) t.colorsAt[StageText::At(x, y)] = "ORANGE";
        t.layers = layers;
        LoadField(t.Json());
        ASSERT_TRUE(Settle());
    }
    Cells Of(const std::vector<Board*>& list) const {
        Cells c;
        for (Board* b : list) c.push_back({b->X, b->Y});
        return c;
    }
    std::vector<Board*> list;
};

TEST_F(MatchFindTest, RowsAndColumnsListTheOtherCellsOfALineOfThree) {
    Script({{3, 4}, {4, 4}, {5, 4}, {7, 1}, {7, 2}, {7, 3}, {7, 4}, {1, 7}, {2, 7}});
    struct Case {
        int x, y;
        bool horizontal;
        Cells want;
    } cases[] = {
        {4, 4, true, {{3, 4}, {5, 4}}},
        {3, 4, true, {{4, 4}, {5, 4}}},
        {5, 4, true, {{4, 4}, {3, 4}}},
        {4, 4, false, {}},
        {7, 2, false, {{7, 1}, {7, 3}, {7, 4}}},  // up first, then down
        {7, 4, false, {{7, 3}, {7, 2}, {7, 1}}},
        {1, 7, true, {}},                         // a pair is no line
    };
    for (const Case& c : cases) {
        Board* b = At(c.x, c.y);
        auto& got = c.horizontal ? b->FindMatchesHorizontal(list) : b->FindMatchesVertical(list);
        EXPECT_EQ(Of(got), c.want) << c.x << "," << c.y << (c.horizontal ? " row" : " column");
    }
}

TEST_F(MatchFindTest, ARunStopsAtAFallingBurstingOrLockedCell) {
    Script({{1, 2}, {2, 2}, {3, 2}, {4, 2}}, {{StageText::At(3, 2), R"({"paneltype":"Bottle_Cage","defence":1,"value":0})"}});
    Board* b = At(1, 2);
    // The bottle cage forbids matching at (3,2): only (2,2) is left, too few for a line.
    EXPECT_TRUE(b->FindMatchesHorizontal(list).empty());
    At(3, 2)->PanelDestroy(PanelType::Bottle_Cage);
    EXPECT_EQ(Of(b->FindMatchesHorizontal(list)), (Cells{{2, 2}, {3, 2}, {4, 2}}));
    At(3, 2)->IsDropAnim = true;
    EXPECT_TRUE(b->FindMatchesHorizontal(list).empty());
    At(3, 2)->IsDropAnim = false;
    At(2, 2)->IsItemBrusting = true;
    EXPECT_TRUE(b->FindMatchesHorizontal(list).empty());
    At(2, 2)->IsItemBrusting = false;
    At(2, 2)->ItemDestroy();
    EXPECT_TRUE(b->FindMatchesHorizontal(list).empty());
}

TEST_F(MatchFindTest, SquaresAreTriedDownRightDownLeftUpRightUpLeft) {
    // A 2 x 3 block of one colour: columns 3..4, rows 2..4.
    Script({{3, 2}, {4, 2}, {3, 3}, {4, 3}, {3, 4}, {4, 4}});
    EXPECT_EQ(Of(At(3, 2)->FindMatches2X2(list)), (Cells{{3, 3}, {4, 2}, {4, 3}}));
    // The middle-left cell reports the square below it.
    EXPECT_EQ(Of(At(3, 3)->FindMatches2X2(list)), (Cells{{3, 4}, {4, 3}, {4, 4}}));
    EXPECT_EQ(Of(At(4, 3)->FindMatches2X2(list)), (Cells{{4, 4}, {3, 3}, {3, 4}}));  // down-left
    EXPECT_EQ(Of(At(3, 4)->FindMatches2X2(list)), (Cells{{3, 3}, {4, 4}, {4, 3}}));  // up-right
    EXPECT_EQ(Of(At(4, 4)->FindMatches2X2(list)), (Cells{{4, 3}, {3, 4}, {3, 3}}));  // up-left
    EXPECT_TRUE(At(5, 5)->FindMatches2X2(list).empty());

    // With a side excluded only the squares away from it count.
    struct Case {
        int x, y;
        SQR_DIR except;
        bool found;
    } cases[] = {
        {3, 4, SQR_DIR::TOP, false},  // its only squares lie above
        {3, 4, SQR_DIR::BOTTOM, true},
        {3, 2, SQR_DIR::TOP, true},
        {3, 2, SQR_DIR::RIGHT, false},
        {4, 2, SQR_DIR::RIGHT, true},
        {3, 3, SQR_DIR::NONE, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(At(c.x, c.y)->FindMatches2X2(ColorType::ORANGE, c.except, list), c.found)
            << c.x << "," << c.y << " except " << int(c.except);
}

TEST_F(MatchFindTest, TheCombinedSearchJoinsRowColumnAndSquareWithoutRepeats) {
    // Row (2..4, 5), column (4, 5..7) and a square (3..4, 5..6) through (4, 5).
    Script({{2, 5}, {3, 5}, {4, 5}, {4, 6}, {4, 7}, {3, 6}});
    auto& around = At(4, 5)->FindMatchesAround();
    EXPECT_EQ(Of(around), (Cells{{3, 5}, {2, 5}, {4, 6}, {4, 7}, {3, 6}}));
    std::set<Board*> unique(around.begin(), around.end());
    EXPECT_EQ(unique.size(), around.size());
    EXPECT_EQ(unique.count(At(4, 5)), 0u);

    At(4, 5)->m_item->Match = false;
    EXPECT_TRUE(At(4, 5)->FindMatchesAround().empty());
    At(4, 5)->m_item->Match = true;
    EXPECT_TRUE(At(0, 0)->FindMatchesAround().empty());
    EXPECT_TRUE(Board::FindMatches_Color_Check(ColorType::ORANGE, At(3, 6)));
    EXPECT_FALSE(Board::FindMatches_Color_Check(ColorType::RED, At(3, 6)));
    EXPECT_FALSE(Board::FindMatches_Color_Check(ColorType::ORANGE, nullptr));
}

// The match scan starts shapes only on cells flagged for a check, wherever they lie in the
// list (the first and the last cell here), finds nothing on a frame without flags, and leaves
// no flag behind.
TEST_F(MatchFindTest, TheMatchScanStartsShapesOnlyOnFlaggedCells) {
    Script({{0, 0}, {1, 0}, {2, 0}, {6, 8}, {7, 8}, {8, 8}});
    MatchingStep step;
    step.MatchMgr = match;
    const Cells topLeft{{0, 0}, {1, 0}, {2, 0}}, bottomRight{{6, 8}, {7, 8}, {8, 8}};
    struct Case {
        const char* what;
        Cells flagged;
        Cells bursts;
    } cases[] = {
        {"no flag", {}, {}},
        {"the first cell", {{0, 0}}, topLeft},
        {"the last cell", {{8, 8}}, bottomRight},
        {"a cell of no line", {{4, 4}}, {}},
        {"cells far apart", {{4, 4}, {0, 0}, {5, 5}, {8, 8}}, {{0, 0}, {1, 0}, {2, 0}, {6, 8}, {7, 8}, {8, 8}}},
    };
    for (const Case& c : cases) {
        for (Board* b : match->m_ListBoard) b->IsMatchingCheck = b->IsMatchBrust = false;
        for (auto [x, y] : c.flagged) At(x, y)->IsMatchingCheck = true;
        step.CheckMatchCondition(match->m_ListBoard, false);
        Cells bursts;
        for (Board* b : match->m_ListBoard) {
            if (b->IsMatchBrust) bursts.push_back({b->X, b->Y});
            EXPECT_FALSE(b->IsMatchingCheck) << c.what << ": " << b->X << "," << b->Y << " still flagged";
        }
        std::sort(bursts.begin(), bursts.end());
        EXPECT_EQ(bursts, c.bursts) << c.what;
    }
}

// Bonus time scans without bursting and scores the flagged cells itself; a flag it leaves
// goes off with the next scan that bursts, though that scan takes no shape of its own.
TEST_F(MatchFindTest, BurstFlagsLeftByAScanGoOffWithTheNextBurstingScan) {
    Script({{0, 0}, {1, 0}, {2, 0}});
    MatchingStep step;
    step.MatchMgr = match;
    for (Board* b : match->m_ListBoard) b->IsMatchingCheck = b->IsMatchBrust = false;
    At(0, 0)->IsMatchingCheck = true;
    step.CheckMatchCondition(match->m_ListBoard, false);
    for (int x = 0; x < 3; ++x) ASSERT_TRUE(At(x, 0)->IsMatchBrust) << x;
    step.CheckMatchCondition(match->m_ListBoard, true);
    for (int x = 0; x < 3; ++x) {
        EXPECT_FALSE(At(x, 0)->IsMatchBrust) << x;
        EXPECT_TRUE(At(x, 0)->IsItemBrusting) << x << ",0 did not burst";
    }
    EXPECT_FALSE(At(3, 0)->IsItemBrusting);
    EXPECT_TRUE(Settle());
}

}  // namespace

namespace {

// A shape taken in a pass changes the board for the shapes after it: three ZivavUva matched
// together change colour, so the column below the last one is no match any more, though its
// search before the take found one. Each cell's searches may be kept through the passes only
// until a shape is taken.
TEST_F(MatchFindTest, AShapeTakenInTheScanChangesWhatTheCellsAfterItFind) {
    Script({{5, 5}, {5, 6}});
    for (int x : {3, 4, 5}) ASSERT_NE(At(x, 4)->GenItem(ItemType::ZivavUva, ColorType::ORANGE, false, false), nullptr);
    ASSERT_EQ(Of(At(5, 6)->FindMatchesVertical(list)), (Cells{{5, 5}, {5, 4}}));
    MatchingStep step;
    step.MatchMgr = match;
    for (Board* b : match->m_ListBoard) b->IsMatchingCheck = b->IsMatchBrust = false;
    At(4, 4)->IsMatchingCheck = true;  // the ZivavUva row, scanned first
    At(5, 6)->IsMatchingCheck = true;  // the column through the last ZivavUva
    step.CheckMatchCondition(match->m_ListBoard, false);
    Cells bursts;
    for (Board* b : match->m_ListBoard)
        if (b->IsMatchBrust) bursts.push_back({b->X, b->Y});
    std::sort(bursts.begin(), bursts.end());
    EXPECT_EQ(bursts, (Cells{{3, 4}, {4, 4}, {5, 4}}));
    EXPECT_NE(At(5, 4)->m_item->m_Color, ColorType::ORANGE);
}

}  // namespace
