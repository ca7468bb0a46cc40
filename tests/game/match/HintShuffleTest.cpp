// The hint's choice, tutorial focus, the shuffle of a board without moves and its give-up path.
#include "support/Harness.h"

namespace {

using testsupport::MatchHarness;
using testsupport::StageText;

class HintShuffleTest : public MatchHarness {};

// Ninety-nine reds are far more than the single swaps played here can collect, so the level does
// not end as cleared in the middle of a test.
const char* kGoal = R"({"type":"OrderN","kind":"Red","count":99})";

TEST_F(HintShuffleTest, TheOnlyLineOfThreeIsHintedWithThePieceToMoveLast) {
    ASSERT_TRUE(Play(LevelJson(6, 20, kGoal)));
    ScriptBoard({".........", ".........", ".........", ".........", ".........", ".........", "..R......",
                 "RR.......", "........."});
    // m_HintBoard is where the search begins its walk over the board. With one possible line, each
    // start must lead to the same answer.
    for (int start : {0, 5, 40}) {
        match->m_HintBoard = start;
        SQR_DIR dir = SQR_DIR::NONE;
        std::vector<Board*> h = match->GetHintBoard(dir);
        ASSERT_EQ(h.size(), 3u) << start;
        // Moving (2,6) down to (2,7) joins the reds at (0,7) and (1,7), so the mover comes last
        // and the direction is BOTTOM.
        EXPECT_EQ(h.back(), At(2, 6)) << start;
        EXPECT_EQ(dir, SQR_DIR::BOTTOM) << start;
        EXPECT_GE(match->m_HintBoard, 0);
    }
}

TEST_F(HintShuffleTest, FiveBeatsThreeAndACombinationBeatsAnyLine) {
    ASSERT_TRUE(Play(LevelJson(6, 20, kGoal)));
    // (2,6) makes a five by moving down and a three by moving up.
    ScriptBoard({".........", ".........", ".........", "..R......", "..R......", ".........", "..R......",
                 "RR.RR....", "........."});
    match->m_HintBoard = At(2, 6)->Index() + 1;  // the walk starts just before the start
    SQR_DIR dir = SQR_DIR::NONE;
    std::vector<Board*> h = match->GetHintBoard(dir);
    EXPECT_EQ(h.size(), 5u);
    EXPECT_EQ(h.back(), At(2, 6));
    EXPECT_EQ(dir, SQR_DIR::BOTTOM);
    // A neighbour the piece combines with wins over any line: a rainbow beside it.
    Put(3, 6, ItemType::Rainbow, ColorType::None);
    // dir still holds BOTTOM from the first search, so reading RIGHT below shows that this call
    // set it anew.
    h = match->GetHintBoard(dir);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0], At(3, 6));
    EXPECT_EQ(dir, SQR_DIR::RIGHT);
}

TEST_F(HintShuffleTest, AHintIsOfferedAfterThreeIdleSecondsAndClearedByTheSwap) {
    ASSERT_TRUE(Play(LevelJson(6, 20, kGoal)));
    ScriptBoard({".........", ".........", ".........", ".........", ".........", ".........", "..R......",
                 "RR.......", "........."});
    match->HintInit();
    // At 60 frames a second, 170 frames are about 2.8 seconds and the 15 after them reach about
    // 3.1, so the two checks lie on either side of the three-second mark.
    Frames(170);
    EXPECT_FALSE(match->m_HintOffer);
    Frames(15);
    EXPECT_TRUE(match->m_HintOffer);
    EXPECT_EQ(match->List_HintItem.size(), 3u);
    Swap(2, 6, 2, 7);
    EXPECT_FALSE(match->m_HintOffer);
    ASSERT_TRUE(RunUntilWait());
    EXPECT_EQ(match->m_HintBoard, -1);
}

TEST_F(HintShuffleTest, NoHintWhileABoosterIsArmedOrATutorialShows) {
    ASSERT_TRUE(Play(LevelJson(6, 20, kGoal)));
    match->m_TouchState = TouchState::CashItemUse;
    // 240 frames are four seconds, long enough for a hint to appear if nothing held it back.
    Frames(240);
    EXPECT_FALSE(match->m_HintOffer);
    // The booster state is undone first, so that the tutorial alone has to block the hint in the
    // second wait.
    match->m_TouchState = TouchState::Switching;
    tutorial->isTutorial = true;
    Frames(240);
    EXPECT_FALSE(match->m_HintOffer);
}

TEST_F(HintShuffleTest, FocusOnEmptyCellsBlocksHintsForTheStage) {
    StageText t;
    // Cell 0 gets neither floor nor piece, yet the focus list names it. The focus flag is
    // therefore set while the list of focused pieces stays empty.
    t.noFloor[0] = R"({"paneltype":"Default_Empty","defence":0,"value":0})";
    t.items[0] = "None";
    t.extra =
        R"(,"focus":[0],"isOrderNMission":true,"missionInfo":[{"type":"OrderN","kind":"Red","count":99}])";
    ASSERT_TRUE(Play(t.Json()));
    EXPECT_TRUE(match->m_IsFocus);
    EXPECT_TRUE(match->List_FocusItem.empty());
    Frames(400);
    EXPECT_FALSE(match->m_HintOffer);
}

TEST_F(HintShuffleTest, ABoardWithoutMovesIsShuffledAndSpecialPiecesKeepTheirColour) {
    ASSERT_TRUE(Play(LevelJson(6, 20, kGoal)));
    ScriptBoard({});  // the background has no possible move
    Item* line = Put(0, 0, ItemType::Line_X, ColorType::RED);
    // True means that no move is left; the added line piece has not created one.
    ASSERT_TRUE(match->ShufflingCheck());
    // Asking for Wait on such a board enters Shuffling within the same call, so no frame has to
    // run before the checks.
    match->SetStep(StepType::Wait);
    EXPECT_EQ(match->m_StepType, StepType::Shuffling);
    EXPECT_EQ(match->m_MatchState, MatchState::Shuffling);
    EXPECT_EQ(screen3->m_shuffleNotices, 1);
    ASSERT_TRUE(RunUntilWait());
    EXPECT_FALSE(match->ShufflingCheck());
    EXPECT_EQ(line->m_Color, ColorType::RED);
    CheckInvariants();
}

TEST_F(HintShuffleTest, ABoardThatCanNeverMoveGivesUpIntoGameOver) {
    // Two lone cells on a field of blocks: no pass can ever make a move.
    StageText t;
    for (int i = 0; i < 81; ++i)
        if (i != 40 && i != 42) {
            // Cells 40 and 42 are (4,4) and (6,4) on the nine-wide board. The block at 41 parts
            // them, so neither has a neighbour to swap with.
            t.layers[i] = R"({"paneltype":"Fixed_Block","defence":1,"value":0})";
            t.items[i] = "None";
        }
    StartLevel(t.Json());
    ASSERT_TRUE(RunUntil([&] { return OverWindow() != nullptr; }, 600));
    EXPECT_EQ(missions->m_FailType, FailType::ShufflingOver);
    // Extra moves would be useless here, so the stage ends without offering a continue.
    EXPECT_EQ(ContinueWindow(), nullptr);
    EXPECT_EQ(OpenTerminalWindows(), 1);
}

}  // namespace
