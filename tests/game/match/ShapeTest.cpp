// The shapes a match can take, the special piece each queues and the cell it is made on.
#include "support/Harness.h"

namespace {

using testsupport::MatchHarness;

// One row of the shape table: the board as it stands before the swap, the swap itself, and the one
// piece expected afterwards. In "four in a row" the red at (2,6) moves into the gap at (2,7) and
// joins the reds at x = 0, 1 and 3 of row 7, so the drawing never shows the finished shape.
struct ShapeCase {
    const char* name;
    // The string index is y and the character index is x, nine of each; a row of another length
    // would shift the cells that the swap and the expected position refer to.
    std::vector<std::string> rows;  // R marks the shape; the swap brings the last red in
    int x1, y1, x2, y2;             // the swap
    // With None the test asks for an empty queue and does not look at atX and atY, which is why
    // the plain threes carry 0, 0.
    ItemType made;                  // ItemType::None: a plain three
    int atX, atY;                   // where it is queued
};

class ShapeTest : public MatchHarness, public ::testing::WithParamInterface<ShapeCase> {};

// The count of 99 lies far above the handful of reds in a drawing, so the shape's own burst cannot
// meet the goal while the test is still looking at the board.
const char* kGoal = R"({"type":"OrderN","kind":"Red","count":99})";

// Each case plays one swap and looks twice: first at what is queued for making, then, once the
// board has come to rest, at the move count and the general invariants. The queue has to be read
// before RunUntilWait(), as the expectations describe what the shape asked for and not the board
// after refilling.
TEST_P(ShapeTest, SwapQueuesThePieceOnTheSwappedCell) {
    const ShapeCase& c = GetParam();
    ASSERT_TRUE(Play(LevelJson(6, 20, kGoal)));
    ScriptBoard(c.rows);
    Swap(c.x1, c.y1, c.x2, c.y2);
    std::map<int, ItemType> q = Queued();
    // Checked apart from the queue because a plain three expects an empty queue, and a swap that
    // matched nothing would leave it empty as well. Without this line those cases could pass with
    // no burst at all.
    EXPECT_TRUE(waveBurst) << c.name << ": the shape did not burst";
    if (c.made == ItemType::None) {
        EXPECT_TRUE(q.empty()) << c.name;
    } else {
        // Exactly one entry: a larger shape must not also queue the smaller ones inside it.
        // "Square plus one in its row" holds a row of three at x = 3 to 5 as well as the square,
        // yet gives a single Butterfly. The assertion stops the test here on an empty map, where
        // reading begin() below would be undefined.
        ASSERT_EQ(q.size(), 1u) << c.name;
        // The queue is keyed by cell index, x + 9 * y on the nine-wide board: the five in a row
        // made at (2,7) is expected under 2 + 63 = 65, and the shapes made at (4,4) under 40.
        EXPECT_EQ(q.begin()->first, c.atX + 9 * c.atY) << c.name;
        EXPECT_EQ(q.begin()->second, c.made) << c.name;
    }
    ASSERT_TRUE(RunUntilWait()) << c.name;
    // The level starts with the 20 moves given to LevelJson, so 19 means that exactly one was
    // booked, however many cascades followed the swap.
    EXPECT_EQ(match->m_CSD->limit_Move, 19) << c.name << ": the swap matched and took its move";
    CheckInvariants();
}

// Rows are y = 0..8; the swapped red moves from (x1,y1) onto (x2,y2). Every orientation of the
// L and the T is here: each turns on which sides of the corner cell its two arms lie.
// clang-format off
const ShapeCase kShapes[] = {
    {"five in a row",
     {".........",
      ".........",
      ".........",
      ".........",
      ".........",
      ".........",
      "..R......",
      "RR.RR....",
      "........."},
     2, 6, 2, 7, ItemType::Rainbow, 2, 7},
    {"five in a column",
     {".........",
      ".........",
      "....R....",
      "....R....",
      "...R.....",
      "....R....",
      "....R....",
      ".........",
      "........."},
     3, 4, 4, 4, ItemType::Rainbow, 4, 4},
    {"six in a row",
     {".........",
      ".........",
      ".........",
      ".........",
      ".........",
      ".........",
      "..R......",
      "RR.RRR...",
      "........."},
     2, 6, 2, 7, ItemType::Rainbow, 2, 7},
    {"L right and down",
     {".........",
      ".........",
      ".........",
      ".........",
      "...R.RR..",
      "....R....",
      "....R....",
      ".........",
      "........."},
     3, 4, 4, 4, ItemType::Bomb, 4, 4},
    {"L left and down",
     {".........",
      ".........",
      ".........",
      "....R....",
      "..RR.....",
      "....R....",
      "....R....",
      ".........",
      "........."},
     4, 3, 4, 4, ItemType::Bomb, 4, 4},
    {"L left and up",
     {".........",
      ".........",
      "....R....",
      "....R....",
      "..RR.R...",
      ".........",
      ".........",
      ".........",
      "........."},
     5, 4, 4, 4, ItemType::Bomb, 4, 4},
    {"L right and up",
     {".........",
      ".........",
      "....R....",
      "....R....",
      "...R.RR..",
      ".........",
      ".........",
      ".........",
      "........."},
     3, 4, 4, 4, ItemType::Bomb, 4, 4},
    {"T stem down",
     {".........",
      ".........",
      ".........",
      "....R....",
      "...R.R...",
      "....R....",
      "....R....",
      ".........",
      "........."},
     4, 3, 4, 4, ItemType::Line_C, 4, 4},
    {"T stem up",
     {".........",
      ".........",
      "....R....",
      "....R....",
      "...R.R...",
      "....R....",
      ".........",
      ".........",
      "........."},
     4, 5, 4, 4, ItemType::Line_C, 4, 4},
    {"T stem right",
     {".........",
      ".........",
      ".........",
      "....R....",
      "...R.RR..",
      "....R....",
      ".........",
      ".........",
      "........."},
     3, 4, 4, 4, ItemType::Line_C, 4, 4},
    {"T stem left",
     {".........",
      ".........",
      ".........",
      "....R....",
      "..RR.R...",
      "....R....",
      ".........",
      ".........",
      "........."},
     5, 4, 4, 4, ItemType::Line_C, 4, 4},
    {"four in a column",
     {".........",
      ".........",
      ".........",
      ".........",
      "....R....",
      "....R....",
      "...R.....",
      "....R....",
      "........."},
     3, 6, 4, 6, ItemType::Line_X, 4, 6},
    {"four in a row",
     {".........",
      ".........",
      ".........",
      ".........",
      ".........",
      ".........",
      "..R......",
      "RR.R.....",
      "........."},
     2, 6, 2, 7, ItemType::Line_Y, 2, 7},
    {"square",
     {".........",
      ".........",
      ".........",
      ".........",
      ".........",
      ".........",
      "...RR....",
      "..R.R....",
      "........."},
     2, 7, 3, 7, ItemType::Butterfly, 3, 7},
    {"square plus one in its row",
     {".........",
      ".........",
      ".........",
      ".........",
      ".........",
      ".........",
      "...RR....",
      "..R.RR...",
      "........."},
     2, 7, 3, 7, ItemType::Butterfly, 3, 7},
    {"three in a row",
     {".........",
      ".........",
      ".........",
      ".........",
      ".........",
      ".........",
      "..R......",
      "RR.......",
      "........."},
     2, 6, 2, 7, ItemType::None, 0, 0},
    {"three in a column",
     {".........",
      ".........",
      ".........",
      ".........",
      "...R.....",
      "....R....",
      "....R....",
      ".........",
      "........."},
     3, 4, 4, 4, ItemType::None, 0, 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Shapes, ShapeTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<ShapeCase>& i) {
                             // GoogleTest accepts letters, digits and underscores in a parameter
                             // name, so "L right and down" becomes "L_right_and_down". The names
                             // must still differ from each other after this replacement.
                             std::string n = i.param.name;
                             // The cast to unsigned char below is needed because isalnum is
                             // undefined for a negative char value.
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// In a cascade every cell is flagged: the shape is taken at its first cell in index order.
struct CascadeCase {
    // Goes into the test name unchanged, without the replacement used for the swap shapes, so it
    // has to be a single word of letters or digits.
    const char* name;
    std::vector<std::string> rows;
    ItemType made;
    int atX, atY;
};

// Shares the harness with the swap shapes but has no swap: the drawings already hold the finished
// shape, so no swapped cell can decide where the piece goes.
class CascadeShapeTest : public MatchHarness, public ::testing::WithParamInterface<CascadeCase> {};

// The position comes from the order in which cells are looked at and from the shape. The five is
// expected at its leftmost cell, 1 + 63 = 64, and the column at its top cell, 6 + 36 = 42. The
// cross is expected where its arms meet, 3 + 54 = 57, although its top red has the lower index 48.
TEST_P(CascadeShapeTest, FlaggedShapeIsTakenAtItsFirstCell) {
    const CascadeCase& c = GetParam();
    ASSERT_TRUE(Play(LevelJson(6, 20, kGoal)));
    ScriptBoard(c.rows);
    // Flagging the whole board by hand stands in for the flags a cascade would leave. It comes
    // before the change of step so that the flags are in place when matching begins.
    for (Board* b : match->m_ListBoard) b->IsMatchingCheck = true;
    match->SetStep(StepType::Matching);
    std::map<int, ItemType> q = Queued();
    // Stops the case before begin() is read from an empty map, and also catches a shape that was
    // taken twice from two of its cells.
    ASSERT_EQ(q.size(), 1u) << c.name;
    EXPECT_EQ(q.begin()->first, c.atX + 9 * c.atY) << c.name;
    EXPECT_EQ(q.begin()->second, c.made) << c.name;
    ASSERT_TRUE(RunUntilWait()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cascades, CascadeShapeTest,
    ::testing::Values(CascadeCase{"five",
                                  {".........", ".........", ".........", ".........", ".........",
                                   ".........", ".........", ".RRRRR...", "........."},
                                  ItemType::Rainbow,
                                  1,
                                  7},
                      CascadeCase{"cross",
                                  {".........", ".........", ".........", ".........", ".........",
                                   "...R.....", "..RRR....", "...R.....", "........."},
                                  ItemType::Line_C,
                                  3,
                                  6},
                      CascadeCase{"column",
                                  {".........", ".........", ".........", ".........", "......R..",
                                   "......R..", "......R..", "......R..", "........."},
                                  ItemType::Line_X,
                                  6,
                                  4},
                      CascadeCase{"row",
                                  {".........", ".........", ".........", ".........", ".........",
                                   ".........", ".........", ".........", "....RRRR."},
                                  ItemType::Line_Y,
                                  4,
                                  8}),
    [](const ::testing::TestParamInfo<CascadeCase>& i) { return std::string(i.param.name); });

}  // namespace
