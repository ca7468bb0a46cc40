// Bonus time with the real bonus pieces: every move left becomes a bonus piece on its own
// cell, the pieces burst with their patterns, and a board with nothing to use still ends.
#include <gtest/gtest.h>

#include <set>

#include "game/board/items/SpecialItems.h"
#include "support/Harness.h"

namespace {

using testsupport::MatchHarness;

const char* kRed99 = R"({"type":"OrderN","kind":"Red","count":99})";

class BonusTimeTest : public MatchHarness {
protected:
    // The goals are met: the next Mission step clears the stage and bonus time starts.
    void MeetGoals() {
        for (MissionInfo& g : missions->List_MsInfo_PC) g.count = 0;
        match->SetStep(StepType::Mission);
        ASSERT_EQ(match->m_MatchState, MatchState::BonusTime);
    }
};

TEST_F(BonusTimeTest, ACellBeingChangedIsNotPickedForASecondBonusPiece) {
    ASSERT_TRUE(Play(LevelJson(6, 20, kRed99)));
    // One plain piece left among donuts.
    for (Board* b : match->m_ListBoard)
        if (b->X != 4 || b->Y != 4) b->GenItem(ItemType::Donut, ColorType::None, false, false);
    Board* only = At(4, 4);
    ASSERT_EQ(match->GetNormalItemBoard(), only);
    match->StartRoutine(match->CreateBonusItem(only, 0));
    EXPECT_EQ(match->GetNormalItemBoard(), nullptr);  // the one plain piece is being changed
    Frames(13);  // 0.2 s
    EXPECT_EQ(match->GetNormalItemBoard(), nullptr);
    ASSERT_NE(only->m_item, nullptr);
    EXPECT_TRUE(only->m_item->m_ItemType == ItemType::BonusBomb || only->m_item->m_ItemType == ItemType::BonusCross);
}

TEST_F(BonusTimeTest, TheMovesLeftBecomeBonusPiecesOnDifferentCellsThatBurstAndTheStageEnds) {
    ASSERT_TRUE(Play(LevelJson(6, 8, kRed99)));
    ScriptBoard({});
    std::set<int> made;
    int live = 0;
    MeetGoals();
    for (int i = 0; i < 1200 && match->m_MatchState != MatchState::GameClear; ++i) {
        Frames(1);
        int now = 0;
        for (Board* b : match->m_ListBoard)
            if (b->m_item && (b->m_item->m_ItemType == ItemType::BonusBomb ||
                              b->m_item->m_ItemType == ItemType::BonusCross)) {
                made.insert(b->Index());
                ++now;
            }
        live = std::max(live, now);
    }
    EXPECT_EQ(match->m_MatchState, MatchState::GameClear);
    EXPECT_EQ(screen3->m_moveCount, 0);
    EXPECT_GE(made.size(), 8u);  // eight pieces, each on a cell of its own (falls may add cells)
    EXPECT_GE(live, 2);
    EXPECT_EQ(Count(ItemType::BonusBomb) + Count(ItemType::BonusCross), 0);  // all of them burst
    EXPECT_EQ(OpenTerminalWindows(), 1);
}

TEST_F(BonusTimeTest, ABoardWithNothingToUseScoresTheMovesLeftAndEnds) {
    ASSERT_TRUE(Play(LevelJson(6, 6, kRed99)));
    for (Board* b : match->m_ListBoard) b->GenItem(ItemType::Donut, ColorType::None, false, false);
    const int before = match->GameScore;
    MeetGoals();
    // About two seconds of looking, then the rest is scored as a skip scores it.
    EXPECT_TRUE(RunUntil([&] { return match->m_MatchState == MatchState::GameClear; }, 60 * 8));
    EXPECT_GT(match->GameScore, before);
    EXPECT_EQ(OpenTerminalWindows(), 1);
}

}  // namespace
