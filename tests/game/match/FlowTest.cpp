// A level from its first swap to clear or fail: the steps of a move, goals, the move counter,
// failures with their continue offers, and the end windows.
#include "game/board/items/GoalItems.h"
#include "support/Harness.h"

namespace {

using testsupport::MatchHarness;

class FlowTest : public MatchHarness {
protected:
    // A swap that makes a plain red three at the bottom left (3 reds cleared).
    void RedThree() {
        // A spare move on the right keeps the board playable afterwards.
        ScriptBoard({".....RR.R", ".........", ".........", ".........", ".........", ".........",
                     "..R......", "RR.......", "........."});
        Swap(2, 6, 2, 7);
    }
    // Any counting swap the game's own search finds.
    bool AnyMove() {
        for (Board* b : match->m_ListBoard) {
            auto n = match->GetCanSwitching(b);
            if (!n.empty()) {
                match->Switching(b->m_item, n.front()->m_item);
                return true;
            }
        }
        return false;
    }
    // Counting moves until the level leaves play.
    void PlayOut(int cap = 200) {
        for (int i = 0; i < cap && Waiting(); ++i) {
            ASSERT_TRUE(AnyMove());
            RunUntilWait();
        }
    }
};

const char* kRed3 = R"({"type":"OrderN","kind":"Red","count":3})";
const char* kRed99 = R"({"type":"OrderN","kind":"Red","count":99})";

TEST_F(FlowTest, ObstacleStepsRunInTheSettleFrameAndTheRestInTheNext) {
    ASSERT_TRUE(Play(LevelJson(5, 20, kRed99)));
    match->m_TraceSteps = true;
    RedThree();
    ASSERT_TRUE(RunUntilWait());
    const auto& t = match->m_StepTrace;
    auto first = std::find_if(t.begin(), t.end(), [](auto& e) { return e.second == StepType::TimeBomb; });
    ASSERT_NE(first, t.end());
    const int64_t settle = first->first;
    std::vector<StepType> same, next;
    for (auto it = first; it != t.end(); ++it) (it->first == settle ? same : next).push_back(it->second);
    EXPECT_EQ(same, (std::vector<StepType>{StepType::TimeBomb, StepType::IceCream, StepType::ConveyerBelt,
                                           StepType::Chameleon, StepType::MagicColor, StepType::BearJump}));
    ASSERT_GE(next.size(), 3u);
    EXPECT_EQ(std::vector<StepType>(next.begin(), next.begin() + 3),
              (std::vector<StepType>{StepType::BearSpawn, StepType::Mission, StepType::Wait}));
    for (auto it = first; it != t.end(); ++it)
        EXPECT_LE(it->first, settle + 1) << "step " << int(it->second) << " at frame " << it->first - settle;
}

TEST_F(FlowTest, GoalsMetOnTheLastMoveWin) {
    ASSERT_TRUE(Play(LevelJson(5, 1, kRed3)));
    RedThree();
    EXPECT_TRUE(RunUntil([&] { return match->m_MatchState == MatchState::GameClear; }, 1200));
    EXPECT_EQ(match->m_CSD->limit_Move, 0);
    EXPECT_NE(ResultWindow(), nullptr);
    EXPECT_EQ(ContinueWindow(), nullptr);
    EXPECT_EQ(OpenTerminalWindows(), 1);
}

TEST_F(FlowTest, BonusTimeTurnsTheMovesLeftIntoBonusPiecesAndEndsInTheResult) {
    ASSERT_TRUE(Play(LevelJson(5, 4, kRed3)));
    RedThree();
    ASSERT_TRUE(RunUntil([&] { return match->m_MatchState == MatchState::BonusTime; }, 600));
    const int before = match->GameScore;
    EXPECT_EQ(match->m_AppearColor.size(), 6u);
    ASSERT_TRUE(RunUntil([&] { return match->m_MatchState == MatchState::GameClear; }, 3000));
    EXPECT_EQ(screen3->m_bonusTimeBanners, 1);
    EXPECT_EQ(screen3->m_moveCount, 0);      // the shown count ran down
    EXPECT_EQ(match->m_CSD->limit_Move, 3);  // the stored one did not
    EXPECT_GT(match->GameScore, before);
    EXPECT_EQ(OpenTerminalWindows(), 1);
}

TEST_F(FlowTest, SkippingBonusTimeScoresTheRestAndEndsAtOnce) {
    ASSERT_TRUE(Play(LevelJson(5, 12, kRed3)));
    RedThree();
    ASSERT_TRUE(RunUntil([&] { return match->m_MatchState == MatchState::BonusTime; }, 600));
    // The overlay is offered a second into the show; the player taps it.
    ASSERT_TRUE(RunUntil([&] { return screen3->m_MatchPause && screen3->m_MatchPause->activeSelf(); }, 600));
    const int before = match->GameScore;
    SkipBonus();
    ASSERT_TRUE(RunUntil([&] { return match->m_MatchState == MatchState::GameClear; }, 600));
    EXPECT_GT(match->GameScore, before);
    EXPECT_NE(ResultWindow(), nullptr);
}

// A skipped bonus time scores every move left as a bonus piece: the n-th bonus piece of a bonus
// time scores n times its 100, so N moves bring 100 * N * (N + 1) / 2. The board after the
// clearing move holds no match and no special piece, so nothing else adds to it.
TEST_F(FlowTest, ASkippedBonusTimeScoresTheMovesLeftExactly) {
    struct Case {
        int movesLeft;
        int bonus;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 100}, Case{4, 1000}}) {
        SCOPED_TRACE(std::to_string(c.movesLeft) + " moves left");
        ASSERT_TRUE(Play(LevelJson(5, c.movesLeft + 1, kRed3), 11));
        RedThree();
        ASSERT_TRUE(RunUntil([&] { return match->m_MatchState == MatchState::BonusTime; }, 600));
        ASSERT_EQ(match->m_CSD->limit_Move, c.movesLeft);
        const int before = match->GameScore;
        SkipBonus();  // the tap comes before the first bonus piece is placed
        ASSERT_TRUE(RunUntil([&] { return match->m_MatchState == MatchState::GameClear; }, 600));
        EXPECT_EQ(match->GameScore - before, c.bonus);
        EXPECT_EQ(Count(ItemType::BonusBomb) + Count(ItemType::BonusCross), 0) << "no bonus piece was placed";
        windows->CloseAll();
        match->MatchPause = false;
    }
}

// A cleared level's stars by its score: one below the second threshold, two from it, three from
// the third (the level's thresholds are 100, 2000 and 4000).
TEST_F(FlowTest, StarsStepUpExactlyAtTheirThresholds) {
    ASSERT_TRUE(Play(LevelJson(5, 10, kRed99)));
    // clang-format off
    const std::pair<int64_t, int> cases[] = {
        {0, 1}, {99, 1}, {100, 1}, {101, 1}, {1999, 1}, {2000, 2}, {2001, 2},
        {3999, 2}, {4000, 3}, {4001, 3}, {int64_t(1) << 40, 3},
    };
    // clang-format on
    for (auto [score, stars] : cases) EXPECT_EQ(match->StarsForScore(score), stars) << "score " << score;
}

TEST_F(FlowTest, ASwingBackCostsNoMove) {
    ASSERT_TRUE(Play(LevelJson(5, 10, kRed99)));
    ScriptBoard({});
    Board* a = At(0, 0);
    Board* b = At(1, 0);
    Item* ia = a->m_item;
    Item* ib = b->m_item;
    Swap(0, 0, 1, 0);
    EXPECT_TRUE(match->isSwitching);
    ASSERT_TRUE(RunUntilWait());
    EXPECT_EQ(match->m_CSD->limit_Move, 10);
    EXPECT_EQ(a->m_item, ia);
    EXPECT_EQ(b->m_item, ib);
    EXPECT_EQ(ia->m_Board, a);
    EXPECT_FLOAT_EQ(ia->transform()->localScale().x, 1.0f);
    EXPECT_EQ(match->m_MoveCount, 0);
}

TEST_F(FlowTest, ASquareOnlySwapCountsAsAMove) {
    ASSERT_TRUE(Play(LevelJson(6, 10, kRed99)));
    ScriptBoard({".........", ".........", ".........", ".........", ".........", ".........", "...RR....",
                 "..R.R....", "........."});
    Swap(2, 7, 3, 7);
    ASSERT_TRUE(RunUntilWait());
    EXPECT_EQ(match->m_CSD->limit_Move, 9);
}

TEST_F(FlowTest, ACombinablePairCountsAndRaisesTheComboBeforeTheFirstMatch) {
    ASSERT_TRUE(Play(LevelJson(5, 10, kRed99)));
    ScriptBoard({});
    // A rainbow beside a plain piece: the pair combines through the rainbow.
    Item* rainbow = Put(4, 4, ItemType::Rainbow, ColorType::None);
    Item* partner = At(5, 4)->m_item;
    ASSERT_TRUE(rainbow->CheckCombine(partner->m_ItemType));
    Swap(4, 4, 5, 4);
    ASSERT_TRUE(RunUntil([&] { return match->m_StepType == StepType::Matching; }, 60));
    EXPECT_EQ(match->ComboCnt, 2);
    EXPECT_EQ(match->m_CSD->limit_Move, 9);
    EXPECT_EQ(At(5, 4)->m_item, partner);  // the cells do not exchange their pieces
    EXPECT_EQ(At(4, 4)->m_item, rainbow);
    EXPECT_TRUE(At(4, 4)->IsItemBrusting);  // the rainbow's effect runs on its own cell
    EXPECT_EQ(rainbow->m_Conbinetype, ItemType::Normal);
    ASSERT_TRUE(RunUntilWait());
}

TEST_F(FlowTest, RunningOutOfMovesOffersRisingContinuesAndGameOver) {
    ASSERT_TRUE(Play(LevelJson(5, 1, kRed99)));
    std::vector<GameContinueType> offers;
    std::vector<int> numbers;
    for (int round = 0; round < 3; ++round) {
        PlayOut();
        ASSERT_TRUE(RunUntil([&] { return ContinueWindow() != nullptr; }, 600)) << round;
        EXPECT_EQ(missions->m_FailType, FailType::Limit_Move);
        offers.push_back(ContinueWindow()->m_continueType);
        numbers.push_back(ContinueWindow()->m_failCnt);
        // A second failure report while the offer is open changes nothing.
        match->SetMatchState(MatchState::GameFail);
        EXPECT_EQ(match->CountineFail, round + 1);
        if (round < 2) {
            ASSERT_TRUE(AcceptContinue());
            ASSERT_TRUE(RunUntil([&] { return match->m_MatchState == MatchState::Playing; }, 600));
            bool back = RunUntilWait(1200);
            ASSERT_TRUE(back) << round << " step " << int(match->m_StepType) << " state "
                              << int(match->m_MatchState) << " moves " << match->m_CSD->limit_Move;
            EXPECT_EQ(match->m_CSD->limit_Move, 5);
        }
    }
    EXPECT_EQ(offers,
              (std::vector<GameContinueType>{GameContinueType::MovePlus, GameContinueType::MovePlus_Item1,
                                             GameContinueType::MovePlus_Item2}));
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
    ASSERT_TRUE(DeclineContinue());
    EXPECT_NE(OverWindow(), nullptr);
    EXPECT_EQ(OpenTerminalWindows(), 1);
}

TEST_F(FlowTest, AFailureWithoutAReasonEndsInGameOver) {
    ASSERT_TRUE(Play(LevelJson(5, 10, kRed99)));
    missions->m_FailType = FailType::None;
    match->SetStep(StepType::Fail);
    EXPECT_EQ(match->m_MatchState, MatchState::GameFail);
    EXPECT_NE(OverWindow(), nullptr);
    EXPECT_EQ(match->CountineFail, 1);
}

// The continue offers: moves, time bombs and the prize pieces each one grants.
struct ContinueCase {
    const char* name;
    GameContinueType offer;
    int movesLeft;
    int bombBefore;
    int movesAfter;
    int bombAfter;
    int bombs, rainbows;  // prize pieces placed on the board
};

class ContinueBonusTest : public MatchHarness, public ::testing::WithParamInterface<ContinueCase> {};

TEST_P(ContinueBonusTest, MovesTimeBombsAndPrizes) {
    const ContinueCase& c = GetParam();
    ASSERT_TRUE(Play(LevelJson(5, 10, kRed99)));
    ScriptBoard({".........", ".........", ".........", ".........", "RR.......", ".........", ".........",
                 ".........", "........."});  // no reds but a spare move, so the bomb matches nothing
    Item* bomb = Put(4, 0, ItemType::TimeBomb, ColorType::RED);
    auto* tb = dynamic_cast<TimeBombItem*>(bomb);
    ASSERT_NE(tb, nullptr);
    tb->Set_TimeBombCnt(c.bombBefore);
    ASSERT_EQ(Count(ItemType::Bomb) + Count(ItemType::Rainbow), 0);
    match->m_CSD->limit_Move = c.movesLeft;
    match->m_MatchState = MatchState::GameFail;
    missions->IsTimeBombOver = true;
    missions->ContinueBonus(int(c.offer));
    ASSERT_TRUE(RunUntil([&] { return match->m_MatchState == MatchState::Playing; }, 600));
    EXPECT_EQ(match->m_CSD->limit_Move, c.movesAfter);
    EXPECT_EQ(tb->m_TimeBombCnt(), c.bombAfter);
    EXPECT_FALSE(missions->IsTimeBombOver);
    EXPECT_EQ(Count(ItemType::Bomb), c.bombs);
    EXPECT_EQ(Count(ItemType::Rainbow), c.rainbows);
    for (Board* b : match->m_ListBoard) {
        if (!b->m_item) continue;
        if (b->m_item->m_ItemType == ItemType::Bomb) {
            EXPECT_NE(b->m_item->m_Color, ColorType::None) << "the bomb takes the colour of the piece it replaced";
        }
        if (b->m_item->m_ItemType == ItemType::Rainbow) {
            EXPECT_EQ(b->m_item->m_Color, ColorType::None);
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Offers, ContinueBonusTest,
                         ::testing::Values(
    //           name                                 offer                                   moves bomb -> moves bomb  prizes
    ContinueCase{"moves_reset_a_bomb_with_3_turns",   GameContinueType::MovePlus,             0, 3,  5, 5,  0, 0},
    ContinueCase{"moves_leave_a_bomb_with_6_turns",   GameContinueType::MovePlus,             0, 6,  5, 6,  0, 0},
    ContinueCase{"moves_and_a_bomb",                  GameContinueType::MovePlus_Item1,       0, 4,  5, 5,  1, 0},
    ContinueCase{"moves_a_bomb_and_a_rainbow",        GameContinueType::MovePlus_Item2,       0, 2,  5, 5,  1, 1},
    ContinueCase{"bomb_turns_with_7_moves_left",      GameContinueType::Bomb_MovePlus,        7, 0,  7, 5,  0, 0},
    ContinueCase{"bomb_turns_with_moves_topped_up",   GameContinueType::Bomb_MovePlus,        2, 1,  5, 6,  0, 0},
    ContinueCase{"bomb_turns_and_a_bomb",             GameContinueType::Bomb_MovePlus_Item1,  5, 0,  5, 5,  1, 0},
    ContinueCase{"bomb_turns_a_bomb_and_a_rainbow",   GameContinueType::Bomb_MovePlus_Item2,  0, 0,  5, 5,  1, 1}),
                         [](const auto& i) { return std::string(i.param.name); });
// clang-format on

TEST_F(FlowTest, MoveWarningAtExactlyFiveLeftAndNotWhenMovesComeBack) {
    ASSERT_TRUE(Play(LevelJson(5, 6, kRed99)));
    RedThree();
    ASSERT_TRUE(RunUntilWait());
    EXPECT_EQ(screen3->m_moveWarnings, 1);
    match->m_CSD->limit_Move = 2;
    bool done = false;
    missions->MoveAddCnt(MissionManager::MoveAddType::Continue, 3, [&] { done = true; });
    EXPECT_EQ(missions->m_MoveAddtype, MissionManager::MoveAddType::Continue);
    ASSERT_TRUE(RunUntil([&] { return done; }, 300));
    EXPECT_EQ(match->m_CSD->limit_Move, 5);
    EXPECT_EQ(screen3->m_moveWarnings, 1);
    EXPECT_EQ(missions->m_MoveAddtype, MissionManager::MoveAddType::None);
}

}  // namespace

namespace {

// A time bomb that reaches zero on a move: the goals are tested first.
struct BombCase {
    const char* goal;
    MatchState end;
};

class TimeBombEndTest : public testsupport::MatchHarness, public ::testing::WithParamInterface<BombCase> {};

TEST_P(TimeBombEndTest, GoalsBeforeTheBomb) {
    ASSERT_TRUE(Play(LevelJson(5, 10, GetParam().goal)));
    ScriptBoard({".....RR.R", ".........", ".........", ".........", ".........", ".........", "..R......",
                 "RR.......", "........."});
    auto* bomb = dynamic_cast<TimeBombItem*>(Put(8, 4, ItemType::TimeBomb, ColorType::YELLOW));
    ASSERT_NE(bomb, nullptr);
    bomb->Set_TimeBombCnt(0);
    Swap(2, 6, 2, 7);
    ASSERT_TRUE(RunUntil([&] { return match->m_MatchState == GetParam().end; }, 1200));
    if (GetParam().end == MatchState::GameFail) {
        EXPECT_EQ(missions->m_FailType, FailType::TimeBombOver);
        ASSERT_NE(ContinueWindow(), nullptr);
        EXPECT_EQ(ContinueWindow()->m_continueType, GameContinueType::Bomb_MovePlus);
        EXPECT_GT(match->m_CSD->limit_Move, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bombs, TimeBombEndTest,
    ::testing::Values(BombCase{R"({"type":"OrderN","kind":"Red","count":3})", MatchState::BonusTime},
                      BombCase{R"({"type":"OrderN","kind":"Red","count":99})", MatchState::GameFail}),
    [](const auto& i) { return std::string(i.param.end == MatchState::GameFail ? "goal_open" : "goal_met"); });

}  // namespace

namespace {

class LateSettleTest : public FlowTest {};

// An effect that goes on after the first settle of a move brings the step back to Matching
// (every burst that completes does); the second settle of that move skips the obstacle
// chain, and a settle during the failure animation does not fail the level a second time.
TEST_F(LateSettleTest, ALateSettleRunsTheObstacleChainOnceAndFailsOnce) {
    ASSERT_TRUE(Play(LevelJson(5, 1, R"({"type":"OrderN","kind":"Red","count":99})")));
    match->m_TraceSteps = true;
    ASSERT_TRUE(AnyMove());
    bool reentered = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (!reentered && match->m_StepType == StepType::BearJump) {
                // A late burst lands in the middle of the obstacle chain.
                reentered = true;
                match->SetStep(StepType::Matching);
            }
            return ContinueWindow() != nullptr;
        },
        1200));
    ASSERT_TRUE(reentered);
    int chains = 0;
    for (auto& [frame, step] : match->m_StepTrace) chains += step == StepType::IceCream;
    EXPECT_EQ(chains, 1);  // the chain ran for the first settle only
    EXPECT_EQ(match->CountineFail, 1);
    // Another late burst while the offer is open, and the player takes the continue at once.
    match->SetStep(StepType::Matching);
    ASSERT_TRUE(AcceptContinue());
    ASSERT_TRUE(RunUntil([&] { return match->m_MatchState == MatchState::Playing; }, 600));
    Frames(300);  // no stale failure follows the continue
    EXPECT_EQ(ContinueWindow(), nullptr);
    EXPECT_EQ(match->CountineFail, 1);
    EXPECT_EQ(match->m_MatchState, MatchState::Playing);
}

}  // namespace
