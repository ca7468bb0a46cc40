// The obstacles that act on their own through the move: the time bomb's countdown and the
// failure it causes, food leaving at its exit, rings catching a piece, the cake's explosion,
// bottle cages and their keys, jelly bears and ice cream on stages with and without their goals.
#include <cmath>

#include "engine/app/Time.h"
#include "engine/render/SpriteRenderer.h"
#include "game/board/items/GoalItems.h"
#include "game/board/panels/LayeredPanels.h"
#include "game/board/panels/MultiCellPanels.h"
#include "game/board/panels/PassivePanels.h"
#include "game/match/steps/ObstacleSteps.h"
#include "support/Harness.h"

namespace {

using testsupport::MatchHarness;
using testsupport::StageText;

std::string Layer(const char* type, int def, int value = 0) {
    return std::string(R"({"paneltype":")") + type + R"(","defence":)" + std::to_string(def) + R"(,"value":)" +
           std::to_string(value) + "}";
}

class ObstacleFlowTest : public MatchHarness {
protected:
    // A counting move that matches nothing: booked as the swap books it, then run to its end.
    bool Move() {
        match->BookMove(nullptr, nullptr, false);
        return RunUntilWait();
    }
    // A hit on a cell, then frames until the board is idle and waits again.
    bool Hit(int x, int y) {
        At(x, y)->Brust(false, 0, true, false);
        return RunUntil([&] { return AllIdle() && Waiting(); });
    }
    static std::string Goals(const std::string& goals, const std::string& flags = "\"isOrderNMission\":true") {
        return "," + flags + ",\"missionInfo\":[" + goals + "],\"scoreStar1\":10,\"scoreStar2\":20,\"scoreStar3\":30";
    }
    static constexpr const char* kFarGoal = R"({"type":"OrderN","kind":"Red","count":999})";
};

TEST_F(ObstacleFlowTest, ATimeBombCountsDownEachMoveAndFailsTheStageAtZero) {
    StageText t;
    t.items[StageText::At(4, 4)] = "TimeBomb";
    t.extra = Goals(kFarGoal) + R"(,"TimeBomb_FirstCount":6)";
    ASSERT_TRUE(Play(t.Json()));
    auto* bomb = dynamic_cast<TimeBombItem*>(At(4, 4)->m_item);
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->m_TimeBombCnt(), 6);
    EXPECT_EQ(bomb->m_ticks, 0);  // nothing plays at creation
    for (int expect : {5, 4, 3}) {
        ASSERT_TRUE(Move());
        EXPECT_EQ(bomb->m_TimeBombCnt(), expect);
    }
    EXPECT_EQ(bomb->m_ticks, 3);  // it ticked at 5, 4 and 3 ...
    RunUntil([] { return false; }, 40);
    EXPECT_TRUE(bomb->m_pulsing);  // ... and pulses without pause after the tick at 3
    ASSERT_TRUE(Move());
    ASSERT_TRUE(Move());
    EXPECT_EQ(bomb->m_TimeBombCnt(), 1);
    EXPECT_EQ(match->m_MatchState, MatchState::Playing);

    match->BookMove(nullptr, nullptr, false);
    ASSERT_TRUE(RunUntil([&] { return ContinueWindow() != nullptr; }, 600));
    EXPECT_EQ(missions->m_FailType, FailType::TimeBombOver);
    EXPECT_EQ(missions->m_failExplosions, 1);
    EXPECT_EQ(ContinueWindow()->m_continueType, GameContinueType::Bomb_MovePlus);
    EXPECT_GT(match->m_CSD->limit_Move, 0);  // moves were left: the bomb failed the stage
    ASSERT_TRUE(AcceptContinue());
    ASSERT_TRUE(RunUntilWait(1200));
    EXPECT_EQ(bomb->m_TimeBombCnt(), 5);
    EXPECT_FALSE(missions->IsTimeBombOver);
    EXPECT_FALSE(bomb->m_pulsing);
}

TEST_F(ObstacleFlowTest, ABombMadeAtThreeOrLessPulsesAtOnceInSilence) {
    StageText t;
    t.items[StageText::At(4, 4)] = "TimeBomb";
    t.extra = Goals(kFarGoal) + R"(,"TimeBomb_FirstCount":2)";
    ASSERT_TRUE(Play(t.Json()));
    auto* bomb = dynamic_cast<TimeBombItem*>(At(4, 4)->m_item);
    ASSERT_NE(bomb, nullptr);
    EXPECT_TRUE(bomb->m_pulsing);
    EXPECT_EQ(bomb->m_ticks, 0);
}

TEST_F(ObstacleFlowTest, FoodLeavesAtItsExitAfterHalfASecondAndCountsForItsGoal) {
    StageText t;
    // The exit sits at the bottom of column 4; the food stands right on it.
    t.layers[StageText::At(4, 8)] = Layer("FoodArrive", 0);
    t.items[StageText::At(4, 8)] = "Misson_Food2";
    t.extra = Goals(R"({"type":"Food","kind":"ChocolatePiece","count":1},)" + std::string(kFarGoal),
                    "\"isFoodMission\":true,\"isOrderNMission\":true");
    engine::Random::SeedAll(3);
    StartLevel(t.Json());
    Board* exit = At(4, 8);
    ASSERT_TRUE(RunUntil([&] { return exit->IsItemBrusting; }, 300)) << "the food never started to leave";
    const int started = int(engine::Time::frameCount());
    ASSERT_TRUE(RunUntil([&] { return !exit->IsItemBrusting; }, 300)) << "the take never ended";
    // 0.5 s at the exit, then the piece's destroy time.
    EXPECT_GE(int(engine::Time::frameCount()) - started, 30);
    EXPECT_EQ(missions->List_MsInfo_PC[0].count, 0);
    EXPECT_EQ(FoodItem::m_Count, 0);
    ASSERT_TRUE(RunUntilWait());
    CheckInvariants();
}

TEST_F(ObstacleFlowTest, ARingCatchesAPieceOfItsColourAndTurnsItIntoALinePiece) {
    StageText t;
    // A blue ring at (4, 4) with no piece of its own; the cell above feeds it.
    t.layers[StageText::At(4, 4)] = Layer("Ring", int(ColorType::BLUE));
    t.items[StageText::At(4, 4)] = "None";
    t.extra = Goals(kFarGoal);
    ASSERT_TRUE(Play(t.Json()));
    ASSERT_EQ(Board::ListRingPanel.size(), 1u);
    RingPanel* ring = Board::ListRingPanel.front();
    // Feed it: the piece above turns blue while the level waits; the next cascade catches it.
    At(4, 3)->m_item->SetColor(ColorType::BLUE);
    ASSERT_TRUE(Hit(0, 8));
    Board* b = At(4, 4);
    ASSERT_NE(b->m_item, nullptr);
    EXPECT_TRUE(b->m_item->m_ItemType == ItemType::Line_X || b->m_item->m_ItemType == ItemType::Line_Y);
    EXPECT_EQ(b->m_item->m_Color, ColorType::BLUE);
    EXPECT_FALSE(b->IsRingBoard);
    EXPECT_EQ(b->GetPanel<RingPanel>(), nullptr);
    EXPECT_TRUE(Board::ListRingPanel.empty());
    EXPECT_FALSE(ring->gameObject()->activeSelf());
}

TEST_F(ObstacleFlowTest, ARingThatLeavesTheBoardLeavesItsRegistry) {
    StageText t;
    t.layers[StageText::At(2, 2)] = Layer("Ring", int(ColorType::RED));
    t.items[StageText::At(2, 2)] = "None";
    t.extra = Goals(kFarGoal);
    ASSERT_TRUE(Play(t.Json()));
    ASSERT_EQ(Board::ListRingPanel.size(), 1u);
    // The cell's reset sends the ring back to the pool (as the next level's set-up does).
    At(2, 2)->PanelDestroy(At(2, 2)->GetPanel<RingPanel>());
    EXPECT_TRUE(Board::ListRingPanel.empty());
}

TEST_F(ObstacleFlowTest, ACakeExplodesOnItsEighthHitAndHitsEveryOtherCellRingByRing) {
    StageText t;
    const int a = StageText::At(3, 3);
    t.layers[a] = Layer("Cake_A", 3);
    t.layers[a + 1] = Layer("Cake_B", 3);
    t.layers[a + 9] = Layer("Cake_C", 3);
    t.layers[a + 10] = Layer("Cake_D", 3);
    for (int c : {a, a + 1, a + 9, a + 10}) t.items[c] = "None";
    t.spawnLine = std::vector<bool>(9, false);
    t.extra = Goals(kFarGoal);
    ASSERT_TRUE(Play(t.Json()));
    auto* cakeA = At(3, 3)->GetPanel<CakePanel>();
    ASSERT_NE(cakeA, nullptr);
    // Two hits on each quarter, in turn; every one counts into the top-left quarter.
    const int order[8][2] = {{3, 3}, {4, 3}, {3, 4}, {4, 4}, {3, 3}, {4, 3}, {3, 4}, {4, 4}};
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(Hit(order[i][0], order[i][1]));
        EXPECT_EQ(cakeA->CakeBrustCnt, i + 1);
    }
    EXPECT_EQ(At(3, 3)->GetPanel<CakePanel>()->Defence, -1);  // two hits: it takes no more
    int piecesBefore = 0;
    for (Board* b : match->m_ListBoard) piecesBefore += b->m_item != nullptr;
    ASSERT_GT(piecesBefore, 0);
    At(4, 4)->Brust(false, 0, true, false);
    ASSERT_TRUE(RunUntil([&] { return bool(match->SpecialEffect); }, 60)) << "no explosion";
    ASSERT_TRUE(RunUntil([&] { return !match->SpecialEffect && AllIdle(); }, 1200));
    for (Board* b : {At(3, 3), At(4, 3), At(3, 4), At(4, 4)}) {
        EXPECT_EQ(b->GetPanel<CakePanel>(), nullptr);
        EXPECT_FALSE(b->IsCakeBoard);
    }
    // No column spawns: every piece the rings hit is gone.
    int piecesAfter = 0;
    for (Board* b : match->m_ListBoard) piecesAfter += b->m_item != nullptr;
    EXPECT_EQ(piecesAfter, 0);
    EXPECT_FALSE(CakePanel::CakePanelAbility);
}

TEST_F(ObstacleFlowTest, KeysOpenBottleCagesAndTheLastCageTurnsTheRemainingKeysIntoPieces) {
    StageText t;
    // Keys in the top row: with nothing spawning, bursting one moves no other piece.
    t.layers[StageText::At(1, 4)] = Layer("Bottle_Cage", 2);
    t.layers[StageText::At(7, 4)] = Layer("Bottle_Cage", 1);
    t.items[StageText::At(3, 0)] = "Key";
    t.items[StageText::At(5, 0)] = "Key";
    t.items[StageText::At(0, 8)] = "Key";
    t.spawnLine = std::vector<bool>(9, false);
    t.extra = Goals(R"({"type":"OrderN","kind":"Bottle","count":0},)" + std::string(kFarGoal));
    ASSERT_TRUE(Play(t.Json()));
    ASSERT_EQ(Board::ListBottlePanel.size(), 2u);
    EXPECT_EQ(missions->List_MsInfo_PC[0].count, 3);
    // The first key opens the one-key cage and takes one layer off the other.
    ASSERT_TRUE(Hit(3, 0));
    EXPECT_EQ(At(7, 4)->GetPanel(PanelType::Bottle_Cage), nullptr);
    ASSERT_NE(At(1, 4)->GetPanel(PanelType::Bottle_Cage), nullptr);
    EXPECT_EQ(At(1, 4)->GetPanel(PanelType::Bottle_Cage)->Defence, 1);
    EXPECT_EQ(missions->List_MsInfo_PC[0].count, 1);
    // The second opens the last cage; the key still on the board becomes a plain piece.
    Board* kept = At(0, 8);
    ASSERT_TRUE(Hit(5, 0));
    EXPECT_TRUE(Board::ListBottlePanel.empty());
    EXPECT_EQ(missions->List_MsInfo_PC[0].count, 0);
    ASSERT_NE(kept->m_item, nullptr);
    EXPECT_EQ(kept->m_item->m_ItemType, ItemType::Normal);
    EXPECT_EQ(KeyItem::m_Count, 0);
}

TEST_F(ObstacleFlowTest, ACageThatOpensWhileKeysStillFlyLeavesItsCellIdle) {
    StageText t;
    t.layers[StageText::At(4, 1)] = Layer("Bottle_Cage", 1);
    t.items[StageText::At(2, 0)] = "Key";
    t.items[StageText::At(6, 0)] = "Key";
    t.spawnLine = std::vector<bool>(9, false);
    t.extra = Goals(kFarGoal);
    ASSERT_TRUE(Play(t.Json()));
    // Two keys, the second ten frames later: the first opens the cage, the second lands on nothing.
    At(2, 0)->Brust(false, 0, true, false);
    Frames(10);
    At(6, 0)->Brust(false, 0, true, false);
    Frames(1);
    EXPECT_EQ(At(4, 1)->PanelBrustingCount, 2);
    ASSERT_TRUE(RunUntil([&] { return At(4, 1)->GetPanel(PanelType::Bottle_Cage) == nullptr; }, 300));
    EXPECT_EQ(At(4, 1)->PanelBrustingCount, 1);  // the second key is still on its way
    ASSERT_TRUE(RunUntil([&] { return AllIdle() && Waiting(); }, 600));
    EXPECT_EQ(At(4, 1)->PanelBrustingCount, 0);
}

TEST_F(ObstacleFlowTest, BearsBecomePlainPiecesOnlyOnceTheirGoalIsMet) {
    // No bear goal: the bears stay whatever happens.
    StageText t;
    t.items[StageText::At(4, 4)] = "JellyBear";
    t.spawnLine = std::vector<bool>(9, false);
    t.extra = Goals(kFarGoal);
    ASSERT_TRUE(Play(t.Json()));
    ASSERT_TRUE(Hit(0, 8));
    ASSERT_TRUE(Move());
    EXPECT_EQ(JellyBearItem::m_Count, 1);

    // A met bear goal: the bears left are replaced at the next settle.
    StageText g = t;
    g.items[StageText::At(2, 2)] = "JellyBear";
    g.extra = Goals(R"({"type":"Bear","kind":"Bear","count":1},)" + std::string(kFarGoal),
                    "\"isBearMission\":true,\"isOrderNMission\":true");
    windows->CloseAll();
    ASSERT_TRUE(Play(g.Json()));
    EXPECT_EQ(JellyBearItem::m_Count, 2);
    ASSERT_TRUE(Hit(2, 2));
    EXPECT_EQ(missions->List_MsInfo_PC[0].count, 0);
    EXPECT_EQ(JellyBearItem::m_Count, 0);
    ASSERT_NE(At(4, 4)->m_item, nullptr);
    EXPECT_EQ(At(4, 4)->m_item->m_ItemType, ItemType::Normal);
}

TEST_F(ObstacleFlowTest, IceCreamSpreadsByItsIntervalAndAnIntervalOfZeroNeverSpreads) {
    struct Case {
        int interval;
        int moves;
        int blocksAfter;
    } cases[] = {{2, 1, 1}, {2, 2, 2}, {1, 1, 2}, {0, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("interval " + std::to_string(c.interval) + ", moves " + std::to_string(c.moves));
        StageText t;
        t.layers[StageText::At(4, 4)] = Layer("IceCream_Block", 1);
        t.items[StageText::At(4, 4)] = "None";
        t.extra = Goals(kFarGoal) + ",\"IceCream_Interval\":" + std::to_string(c.interval) +
                  ",\"IceCreamCreator_Interval\":0";
        windows->CloseAll();
        ASSERT_TRUE(Play(t.Json()));
        for (int i = 0; i < c.moves; ++i) ASSERT_TRUE(Move());
        EXPECT_EQ(IceCreamPanel::m_Count, c.blocksAfter);
    }
}

TEST_F(ObstacleFlowTest, ACreatorsHandleTurnsAFullCircleOnEverySpawn) {
    StageText t;
    t.layers[StageText::At(4, 0)] = Layer("Creator_Sprial", 0);
    t.items[StageText::At(4, 0)] = "None";
    t.extra = Goals(kFarGoal);
    ASSERT_TRUE(Play(t.Json()));
    auto* creator = At(4, 0)->GetPanel<CreatorPanel>();
    ASSERT_NE(creator, nullptr);
    ASSERT_NE(creator->sr_handle, nullptr);
    engine::Transform* h = creator->sr_handle->transform();
    for (int turn = 0; turn < 2; ++turn) {
        float lowest = h->localRotationZ();
        creator->AddAction();
        for (int f = 0; f < 40; ++f) {
            Frames(1);
            lowest = std::min(lowest, h->localRotationZ());
        }
        EXPECT_LT(lowest, -300.0f) << "turn " << turn + 1 << " did not go round";
        EXPECT_NEAR(std::fmod(h->localRotationZ(), 360.0f), 0.0f, 0.01f);
    }
}

}  // namespace

namespace {

TEST_F(ObstacleFlowTest, AJellyBearPlaysItsIdleNowAndThenAndEndsOnItsOwnPicture) {
    StageText t;
    t.items[StageText::At(4, 4)] = "JellyBear";
    t.extra = Goals(kFarGoal);
    ASSERT_TRUE(Play(t.Json()));
    auto* bear = dynamic_cast<JellyBearItem*>(At(4, 4)->m_item);
    ASSERT_NE(bear, nullptr);
    ASSERT_NE(bear->SpriteAnim, nullptr);
    ASSERT_TRUE(RunUntil([&] { return !bear->SpriteAnim->isPlaying(); }, 60));
    const std::string own = bear->m_SpriteRender->sprite();
    const int before = bear->m_idlePlays;
    ASSERT_TRUE(RunUntil([&] { return bear->m_idlePlays > before; }, 60 * 7)) << "no idle within 6 s";
    EXPECT_NE(bear->m_SpriteRender->sprite(), own) << "the idle shows its first frame at once";
    ASSERT_TRUE(RunUntil([&] { return !bear->SpriteAnim->isPlaying(); }, 60));
    EXPECT_EQ(bear->m_SpriteRender->sprite(), own);
}

}  // namespace

namespace {

TEST_F(ObstacleFlowTest, AChameleonTakesAnotherColourEachMoveFadingOverFromItsOldLook) {
    StageText t;
    t.items[StageText::At(4, 4)] = "Chameleon";
    t.extra = Goals(kFarGoal);
    ASSERT_TRUE(Play(t.Json()));
    auto* cham = dynamic_cast<ChameleonItem*>(At(4, 4)->m_item);
    ASSERT_NE(cham, nullptr);
    for (int move = 0; move < 3; ++move) {
        const ColorType before = cham->m_Color;
        const int piecesBefore = int(ActivePieces().size());
        match->BookMove(nullptr, nullptr, false);
        ASSERT_TRUE(RunUntil([&] { return match->m_StepType == StepType::Chameleon; }, 120));
        Frames(18);  // half-way: the old look fades out on a copy over the new one
        EXPECT_EQ(int(ActivePieces().size()), piecesBefore + 1);
        EXPECT_GT(cham->m_SpriteRender->color().a, 0.2f);
        EXPECT_LT(cham->m_SpriteRender->color().a, 0.8f);
        ASSERT_TRUE(RunUntilWait());
        if (At(4, 4)->m_item != cham) break;  // matched away by the cascade its colour made
        EXPECT_NE(cham->m_Color, before);
        EXPECT_FLOAT_EQ(cham->m_SpriteRender->color().a, 1.0f);
        EXPECT_EQ(int(ActivePieces().size()), piecesBefore);
    }
}

}  // namespace
