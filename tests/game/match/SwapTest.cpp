// Swaps: what counts as a move, the swing-back, and the move booking.
#include "support/Harness.h"

namespace {

using testsupport::MatchHarness;

class SwapTest : public MatchHarness {};

const char* kRedGoal = R"({"type":"OrderN","kind":"Red","count":99})";

TEST_F(SwapTest, PossibleMoveCountsAndReturnsToWait) {
    ASSERT_TRUE(Play(LevelJson(5, 20, kRedGoal)));
    Board* from = nullptr;
    Board* to = nullptr;
    // Takes the first cell in list order that has a possible swap, with the first partner offered,
    // so the test depends on no particular layout of the dealt board.
    for (Board* b : match->m_ListBoard) {
        auto n = match->GetCanSwitching(b);
        if (!n.empty()) {
            from = b;
            to = n.front();
            break;
        }
    }
    // Without a possible swap both pointers stay null and the next line would dereference them.
    ASSERT_NE(from, nullptr);
    match->Switching(from->m_item, to->m_item);
    ASSERT_TRUE(RunUntilWait());
    EXPECT_EQ(match->m_CSD->limit_Move, 19);
    EXPECT_GT(match->GameScore, 0);
    CheckInvariants();
}

}  // namespace
