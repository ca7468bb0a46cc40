// The special pieces' effects on scripted boards: which cells each single special piece, each
// combination, the rainbow with its partners and each booster hits, in which order and in
// which frame (0.06 s sweep steps are whole frames by the tween rule), the goals they count,
// and the holds they keep on the board.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/render/SpriteRenderer.h"
#include "game/board/items/SpecialItems.h"
#include "game/board/items/ZivavUva.h"
#include "game/match/AbilityManager.h"
#include "support/Harness.h"

namespace {

using testsupport::MatchHarness;

// Frames of the engine's rounding for the effects' steps.
constexpr int kStep = 4;  // 0.06 s (SerialBrustDelay)
constexpr int kDiag = 6;  // 0.0848528 s
constexpr int kRing = 6;  // 0.1 s (RoundBrustDelay)

const char* kRed99 = R"({"type":"OrderN","kind":"Red","count":99})";
const char* kOrderS = R"(,"isOrderSMission":true)";

using HitMap = std::map<std::pair<int, int>, int>;  // (x, y) -> first frame the cell was busy

class AbilityTest : public MatchHarness {
protected:
    void SetUp() override {
        MatchHarness::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Play(LevelJson(6, 20, kRed99)));
        ScriptBoard({});
    }

    // Runs `frames` frames and notes the first frame in which each cell was bursting its piece
    // (frame 0: busy already when called). Cells in `skip` are left out.
    HitMap Record(int frames, std::set<std::pair<int, int>> skip = {}) {
        HitMap hits;
        auto look = [&](int f) {
            for (Board* b : match->m_ListBoard) {
                std::pair<int, int> key{b->X, b->Y};
                if (b->IsItemBrusting && !hits.count(key) && !skip.count(key)) hits[key] = f;
            }
        };
        look(0);
        for (int f = 1; f <= frames; ++f) {
            Frames(1);
            look(f);
        }
        return hits;
    }

    // Frames until no effect holds the board and the level waits for a swap again. A hit made
    // straight on a cell leaves the step at Wait until its burst completes.
    bool Settle() {
        RunUntil(
            [&] {
                if (match->SpecialEffect) return false;
                for (Board* b : match->m_ListBoard)
                    if (b->IsItemBrusting || b->PanelBrustingCount > 0 || b->IsDropAnim) return false;
                return true;
            },
            1200);
        Frames(2);
        return RunUntilWait();
    }

    // Frames until some cell starts bursting (the combination's winner), at most `cap`.
    bool UntilBusy(int cap = 120) {
        return RunUntil(
            [&] {
                for (Board* b : match->m_ListBoard)
                    if (b->IsItemBrusting) return true;
                return false;
            },
            cap);
    }

    // The cells of row y and column x swept outward from (x, y), the first step at `start`.
    static void Lines(HitMap& want, int x, int y, int start, bool row, bool column) {
        for (int i = 0; i < 9; ++i) {
            if (row && i != x) want[{i, y}] = start + (std::abs(i - x) - 1) * kStep;
            if (column && i != y) want[{x, i}] = start + (std::abs(i - y) - 1) * kStep;
        }
    }
    static void Diagonals(HitMap& want, int x, int y, int start) {
        for (int dx : {-1, 1})
            for (int dy : {-1, 1})
                for (int k = 1; x + dx * k >= 0 && x + dx * k < 9 && y + dy * k >= 0 && y + dy * k < 9; ++k)
                    want[{x + dx * k, y + dy * k}] = start + (k - 1) * kDiag;
    }
    static void Ring(HitMap& want, int x, int y, int r, int frame) {
        for (int i = x - r; i <= x + r; ++i)
            for (int j = y - r; j <= y + r; ++j) {
                if (i < 0 || j < 0 || i > 8 || j > 8) continue;
                if (std::max(std::abs(i - x), std::abs(j - y)) == r) want[{i, j}] = frame;
            }
    }
    static int LastFrame(const HitMap& m) {
        int last = 0;
        for (auto& [cell, f] : m) last = std::max(last, f);
        return last;
    }
    static std::string Show(const HitMap& m) {
        std::string s;
        for (auto& [k, f] : m) s += "(" + std::to_string(k.first) + "," + std::to_string(k.second) + ")@" +
                                    std::to_string(f) + " ";
        return s;
    }
    void ExpectHits(const HitMap& got, const HitMap& want) {
        EXPECT_EQ(got.size(), want.size()) << "got " << Show(got) << "\nwant " << Show(want);
        for (auto& [cell, frame] : want) {
            auto it = got.find(cell);
            if (it == got.end()) {
                ADD_FAILURE() << "not hit: " << cell.first << "," << cell.second;
                continue;
            }
            EXPECT_EQ(it->second, frame) << "cell " << cell.first << "," << cell.second;
        }
    }
};

// --- single special pieces -----------------------------------------------------------------------

struct SingleCase {
    const char* name;
    ItemType type;
    int x, y;
    std::function<void(HitMap&)> want;
};

TEST_F(AbilityTest, EachSingleSpecialPieceHitsItsPatternInOrder) {
    // clang-format off
    const SingleCase rows[] = {
        {"row line", ItemType::Line_X, 4, 4, [](HitMap& w) { Lines(w, 4, 4, 0, true, false); }},
        {"row line at the left edge", ItemType::Line_X, 0, 2, [](HitMap& w) { Lines(w, 0, 2, 0, true, false); }},
        {"column line", ItemType::Line_Y, 6, 3, [](HitMap& w) { Lines(w, 6, 3, 0, false, true); }},
        {"cross", ItemType::Line_C, 4, 4, [](HitMap& w) { Diagonals(w, 4, 4, 0); }},
        {"bomb", ItemType::Bomb, 4, 4, [](HitMap& w) {
             Ring(w, 4, 4, 1, 36);
             for (auto c : {std::pair{4, 2}, {4, 6}, {2, 4}, {6, 4}}) w[c] = 36 + kRing;
         }},
        {"bomb in a corner", ItemType::Bomb, 0, 0, [](HitMap& w) {
             Ring(w, 0, 0, 1, 36);
             w[{0, 2}] = w[{2, 0}] = 36 + kRing;
         }},
        {"bonus bomb", ItemType::BonusBomb, 4, 4, [](HitMap& w) {
             for (auto c : {std::pair{4, 3}, {4, 5}, {3, 4}, {5, 4}}) w[c] = 18;
         }},
        {"bonus cross", ItemType::BonusCross, 4, 4, [](HitMap& w) {
             for (auto c : {std::pair{3, 3}, {5, 3}, {3, 5}, {5, 5}}) w[c] = 15;
         }},
    };
    // clang-format on
    for (const SingleCase& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(Play(LevelJson(6, 20, kRed99)));
        ScriptBoard({});
        Put(row.x, row.y, row.type, ColorType::RED);
        HitMap want;
        row.want(want);
        At(row.x, row.y)->Brust(false, 0, true, false);
        // Only as long as the effect runs: later bursts are cascades of the refill.
        HitMap got = Record(LastFrame(want) + 2, {{row.x, row.y}});
        ExpectHits(got, want);
        ASSERT_TRUE(Settle());
    }
}

TEST_F(AbilityTest, ASweepStopsAtASpiralPieceAndTheOtherDirectionGoesOn) {
    Put(4, 4, ItemType::Line_X, ColorType::RED);
    Put(6, 4, ItemType::Spiral, ColorType::None);
    At(4, 4)->Brust(false, 0, true, false);
    HitMap got = Record(20, {{4, 4}});
    HitMap want;
    Lines(want, 4, 4, 0, true, false);
    want[{6, 4}] = 0;  // the burst beside it already hits the spiral (it takes hits from around)
    want.erase({7, 4});
    want.erase({8, 4});
    ExpectHits(got, want);
}

// --- swap combinations ---------------------------------------------------------------------------

struct ComboCase {
    const char* name;
    ItemType a, b;  // A at (3,4) is swapped onto B at (4,4)
    std::function<void(HitMap&)> want;
};

TEST_F(AbilityTest, EachCombinationHitsItsCellsAroundTheSecondCell) {
    // Frames from the combine call (the winner's cell turning busy); cell B is (4, 4).
    // clang-format off
    const ComboCase rows[] = {
        {"line + line", ItemType::Line_X, ItemType::Line_X, [](HitMap& w) {
             Lines(w, 4, 4, 24, true, true);
         }},
        {"cross + line", ItemType::Line_C, ItemType::Line_Y, [](HitMap& w) {
             Lines(w, 4, 4, 24, true, true);
             Diagonals(w, 4, 4, 24);
         }},
        {"bomb + bomb", ItemType::Bomb, ItemType::Bomb, [](HitMap& w) {
             Ring(w, 4, 4, 1, 54);
             Ring(w, 4, 4, 2, 54 + kRing);
             Ring(w, 4, 4, 3, 54 + 2 * kRing);
         }},
        {"bomb + line", ItemType::Bomb, ItemType::Line_X, [](HitMap& w) {
             // Three rows and three columns through cell B; frames checked below.
             for (int i = 0; i < 9; ++i)
                 for (int j = 0; j < 9; ++j)
                     if (std::abs(i - 4) <= 1 || std::abs(j - 4) <= 1) w[{i, j}] = -1;
             w[{3, 4}] = 0;
             w[{4, 4}] = 42;
         }},
    };
    // clang-format on
    for (const ComboCase& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(Play(LevelJson(6, 20, kRed99)));
        ScriptBoard({});
        Put(3, 4, row.a, ColorType::RED);
        Put(4, 4, row.b, ColorType::BLUE);
        Swap(3, 4, 4, 4);
        ASSERT_TRUE(UntilBusy());
        HitMap want;
        row.want(want);
        HitMap got = Record(std::max(LastFrame(want), 54 + 3 * kStep) + 2);
        want[{3, 4}] = 0;  // cell A: the winner, busy from the combine on
        if (!want.count({4, 4})) want[{4, 4}] = row.a == ItemType::Bomb && row.b == ItemType::Bomb ? 54 : 24;
        if (row.a == ItemType::Bomb && row.b == ItemType::Line_X) {
            // The wide sweeps hit each cell once; only the first frame counts here.
            for (auto& [cell, frame] : want) {
                auto it = got.find(cell);
                ASSERT_NE(it, got.end()) << cell.first << "," << cell.second;
            }
            EXPECT_EQ(got.size(), want.size());
            EXPECT_EQ(got[std::pair(4, 3)], 42);
            EXPECT_EQ(got[std::pair(4, 0)], 42 + 3 * kStep);
            EXPECT_EQ(got[std::pair(0, 5)], 42 + 1 + 3 * kStep);
        } else {
            ExpectHits(got, want);
        }
        EXPECT_EQ(match->m_CSD->limit_Move, 19);
        ASSERT_TRUE(RunUntilWait());
    }
}

TEST_F(AbilityTest, ABombBeatsALineWhicheverWasTouchedFirstAndReportsBothGoalKinds) {
    for (bool bombFirst : {true, false}) {
        SCOPED_TRACE(bombFirst ? "bomb touched first" : "line touched first");
        ASSERT_TRUE(Play(LevelJson(6, 20, R"({"type":"OrderS","kind":"Bomb_Line","count":1})", kOrderS)));
        ScriptBoard({});
        Item* bomb = Put(3, 4, ItemType::Bomb, ColorType::RED);
        Put(4, 4, ItemType::Line_X, ColorType::BLUE);
        EXPECT_TRUE(bomb->CheckCombine(ItemType::Line_X));
        EXPECT_FALSE(At(4, 4)->m_item->CheckCombine(ItemType::Bomb));
        if (bombFirst)
            Swap(3, 4, 4, 4);
        else
            Swap(4, 4, 3, 4);
        ASSERT_TRUE(UntilBusy());
        EXPECT_TRUE(At(3, 4)->IsItemBrusting);  // the bomb's cell runs the combination
        EXPECT_TRUE(match->SpecialEffect);
        RunUntil([&] { return Ended() || match->m_MatchState == MatchState::BonusTime; }, 1200);
        EXPECT_LE(missions->List_MsInfo_PC[0].count, 0);
    }
}

TEST_F(AbilityTest, TwoButterfliesMakeThreeFlightsToDifferentRedPieces) {
    // Three plain red pieces for the Red goal; the flights go there only.
    ScriptBoard({"R........", ".........", ".........", ".........", ".........", ".........", ".........",
                 ".........", "....R...R"});
    Put(3, 4, ItemType::Butterfly, ColorType::BLUE);
    Put(4, 4, ItemType::Butterfly, ColorType::GREEN);
    Swap(3, 4, 4, 4);
    ASSERT_TRUE(UntilBusy());
    Frames(43);  // the flights take off at 0.7 s and reserve their targets
    std::set<int> reserved;
    for (Board* b : match->m_ListBoard)
        if (b->IsDropAnim && b->IsPanelBrusting) reserved.insert(b->Index());
    EXPECT_EQ(reserved, (std::set<int>{At(0, 0)->Index(), At(4, 8)->Index(), At(8, 8)->Index()}));
    ASSERT_TRUE(RunUntilWait());
}

TEST_F(AbilityTest, AButterflyBetweenNeighboursFliesForPointEightSeconds) {
    ScriptBoard({".........", ".........", ".........", ".........", ".....R...", ".........", ".........",
                 ".........", "........."});
    Put(4, 4, ItemType::Butterfly, ColorType::BLUE);
    At(4, 4)->Brust(false, 0, true, false);
    Board* target = At(5, 4);
    EXPECT_TRUE(target->IsDropAnim);
    int frames = 0;
    while (target->IsDropAnim && frames < 200) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 48);
    EXPECT_TRUE(target->IsItemBrusting);  // hit on arrival
}

// --- rainbow ----------------------------------------------------------------------------------------

TEST_F(AbilityTest, ARainbowWithAPlainPieceStrikesEveryPieceOfThatColourInOneFrame) {
    ScriptBoard({"R.......R", ".........", "...R.....", ".........", ".........", ".........", ".........",
                 ".........", "R........"});
    Put(2, 2, ItemType::Rainbow, ColorType::None);
    Put(6, 6, ItemType::ZivavUva, ColorType::RED);  // left alone
    Swap(2, 2, 3, 2);
    ASSERT_TRUE(UntilBusy());
    HitMap got = Record(110, {{2, 2}});
    // The targets are reserved at 0.5 s and hit together at 1.5 s.
    HitMap want{{{0, 0}, 30}, {{8, 0}, 30}, {{3, 2}, 30}, {{0, 8}, 30}};
    ExpectHits(got, want);
    EXPECT_EQ(At(6, 6)->m_item->m_ItemType, ItemType::ZivavUva);
    ASSERT_TRUE(RunUntilWait());
}

TEST_F(AbilityTest, ARainbowWithALineTurnsEveryPieceOfItsColourIntoLinesBeforeAnyBursts) {
    std::vector<std::string> rows(9, ".........");
    rows[0] = "R.R.R.R.R";
    rows[2] = "R.R.R.R.R";
    rows[6] = "R.R.R.R.R";
    rows[8] = "R.R.R.R.R";  // 20 red pieces: two lightning chains
    ScriptBoard(rows);
    Put(4, 4, ItemType::Rainbow, ColorType::None);
    Put(5, 4, ItemType::Line_Y, ColorType::RED);
    Swap(4, 4, 5, 4);
    ASSERT_TRUE(UntilBusy());
    EXPECT_TRUE(match->SpecialEffect);
    // Until the partner is hit, no target bursts; when it is, every target is a line.
    ASSERT_TRUE(RunUntil([&] { return At(5, 4)->IsItemBrusting; }, 600));
    int lines = 0, others = 0;
    for (const std::string& r : {rows[0], rows[2], rows[6], rows[8]}) (void)r;
    for (int y : {0, 2, 6, 8})
        for (int x = 0; x < 9; x += 2) {
            Item* it = At(x, y)->m_item;
            ASSERT_NE(it, nullptr);
            (it->m_ItemType == ItemType::Line_X || it->m_ItemType == ItemType::Line_Y) ? ++lines : ++others;
        }
    EXPECT_EQ(lines, 20);
    EXPECT_EQ(others, 0);
    ASSERT_TRUE(RunUntilWait(6000));
}

TEST_F(AbilityTest, TwoRainbowsClearTheBoardInEightRingsAFifthOfASecondApart) {
    Put(3, 4, ItemType::Rainbow, ColorType::None);
    Put(4, 4, ItemType::Rainbow, ColorType::None);
    Swap(3, 4, 4, 4);
    ASSERT_TRUE(UntilBusy());
    HitMap got = Record(120);
    HitMap want;
    for (int r = 1; r <= 4; ++r) Ring(want, 4, 4, r, 54 + (r - 1) * kRing);
    want[{3, 4}] = 0;
    want[{4, 4}] = 54;
    ExpectHits(got, want);
    ASSERT_TRUE(RunUntilWait());
}

// --- ghost ------------------------------------------------------------------------------------------

TEST_F(AbilityTest, AGhostTurnsThreePlainPiecesIntoBombsAndCompletesAtTwoSeconds) {
    Put(4, 4, ItemType::Ghost, ColorType::None);
    At(4, 4)->Brust(false, 0, true, false);
    EXPECT_TRUE(match->SpecialEffect);
    Frames(107);
    EXPECT_EQ(Count(ItemType::Bomb), 0);
    Frames(1);  // 0.4 s + three picks 0.2 s apart + 0.8 s = 1.8 s: the bombs appear
    EXPECT_EQ(Count(ItemType::Bomb), 3);
    int f = 0;
    while (At(4, 4)->IsItemBrusting && f < 120 && match->SpecialEffect) {
        Frames(1);
        ++f;
    }
    EXPECT_FALSE(match->SpecialEffect);
    EXPECT_NEAR(f, 12, 1);  // released at 2.0 s
    ASSERT_TRUE(Settle());
}

// --- boosters ---------------------------------------------------------------------------------------

TEST_F(AbilityTest, TheBoostersHitTheirCells) {
    // Hammer: the cell only.
    abilities->StartRoutine(abilities->Hammer(At(2, 2), [] {}));
    HitMap got = Record(20);
    ExpectHits(got, {{{2, 2}, 0}});
    ASSERT_TRUE(Settle());

    // Cross bomb: the cell, its row and its column.
    ScriptBoard({});
    abilities->StartRoutine(abilities->CrossBomb(At(4, 4), [] {}));
    got = Record(40);
    HitMap want{{{4, 4}, 0}};
    Lines(want, 4, 4, 0, true, true);
    ExpectHits(got, want);
    ASSERT_TRUE(Settle());

    // Colour thunder: every piece of the chosen colour at once, never a ZivavUva.
    ScriptBoard({"R.......R", ".........", ".........", ".........", "....R....", ".........", ".........",
                 ".........", "........."});
    Put(7, 7, ItemType::ZivavUva, ColorType::RED);
    abilities->StartRoutine(abilities->ColorThunder(At(4, 4), [] {}));
    got = Record(5);
    ExpectHits(got, {{{0, 0}, 0}, {{8, 0}, 0}, {{4, 4}, 0}});
    ASSERT_TRUE(Settle());
}

TEST_F(AbilityTest, ABoosterTapDuringASwapAnEffectOrAnotherBoosterIsRefused) {
    using CashItem = UI_ThreeMatch::CashItem;
    screen3->ArmCashItem(CashItem::Hammer);
    EXPECT_EQ(match->m_TouchState, TouchState::CashItemUse);
    match->isSwitching = true;
    EXPECT_FALSE(screen3->CashItemUse(At(2, 2)));
    match->isSwitching = false;
    match->SpecialEffect.Hold();
    EXPECT_FALSE(screen3->CashItemUse(At(2, 2)));
    match->SpecialEffect.Release();
    EXPECT_EQ(screen3->SelectCashItem, CashItem::Hammer);  // still armed
    EXPECT_TRUE(screen3->CashItemUse(At(2, 2)));
    EXPECT_EQ(screen3->SelectCashItem, CashItem::None);
    EXPECT_EQ(match->m_TouchState, TouchState::Switching);
    screen3->ArmCashItem(CashItem::Bomb);
    EXPECT_FALSE(screen3->CashItemUse(At(6, 6)));  // the hammer's animation still plays
    screen3->ArmCashItem(CashItem::None);
    HitMap got = Record(40);
    EXPECT_EQ(got.count({2, 2}), 1u);
    EXPECT_EQ(screen3->m_cashUseCnt[0], 1);
    ASSERT_TRUE(Settle());
    // The colour thunder needs a coloured piece.
    Put(3, 3, ItemType::Donut, ColorType::None);
    screen3->ArmCashItem(CashItem::Lightning);
    EXPECT_FALSE(screen3->CashItemUse(At(3, 3)));
    EXPECT_EQ(screen3->SelectCashItem, CashItem::Lightning);
    // Once the hammer's hits have settled, the next booster goes through.
    screen3->ArmCashItem(CashItem::Bomb);
    EXPECT_TRUE(screen3->CashItemUse(At(6, 6))) << "the first booster's use has ended";
    got = Record(60);
    EXPECT_EQ(got.count({6, 6}), 1u);
    EXPECT_EQ(screen3->m_cashUseCnt[1], 1);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(screen3->cashItemBusy());
}

// --- holds, shake, goals ------------------------------------------------------------------------------

TEST_F(AbilityTest, TheBoardStaysStillUntilTheLastHolderLetsGo) {
    match->SpecialEffect.Hold();
    match->SpecialEffect.Hold();
    match->SpecialEffect.Release();
    EXPECT_TRUE(match->SpecialEffect);
    match->SpecialEffect.Release();
    EXPECT_FALSE(match->SpecialEffect);
    match->SpecialEffect.Release();  // an extra release does not go below zero
    match->SpecialEffect.Hold();
    EXPECT_TRUE(match->SpecialEffect);
    match->SpecialEffect.Release();
}

TEST_F(AbilityTest, TheShakeLeavesEverySpriteAtRestAfterItsSeventhFrame) {
    abilities->Shake(0.2f);
    bool moved = false;
    for (int i = 0; i < 6; ++i) {
        Frames(1);
        moved = moved || At(0, 0)->m_item->m_SpriteRender->transform()->localPosition().x != 0;
    }
    EXPECT_TRUE(moved);
    Frames(1);
    for (Board* b : match->m_ListBoard)
        if (b->m_item) {
            EXPECT_FLOAT_EQ(b->m_item->m_SpriteRender->transform()->localPosition().x, 0.0f);
            EXPECT_FLOAT_EQ(b->m_item->m_SpriteRender->transform()->localPosition().y, 0.0f);
        }
}

TEST_F(AbilityTest, SpecialPiecesCountForTheirGoalKinds) {
    // clang-format off
    const struct { ItemType type; const char* kind; } rows[] = {
        {ItemType::Line_X, "Line"}, {ItemType::Line_C, "Cross"}, {ItemType::Bomb, "Bomb"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        ASSERT_TRUE(Play(LevelJson(6, 20, std::string(R"({"type":"OrderS","kind":")") + row.kind +
                                                R"(","count":2})",
                                  kOrderS)));
        ScriptBoard({});
        Put(4, 4, row.type, ColorType::RED);
        At(4, 4)->Brust(false, 0, true, false);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(missions->List_MsInfo_PC[0].count, 1);
    }
}

// --- ZivavUva ------------------------------------------------------------------------------------------

TEST_F(AbilityTest, AFullZivavUvaLandsOnTheChosenCellHitsItsNeighboursAndStaysThere) {
    auto* zu = static_cast<ZivavUva*>(Put(1, 1, ItemType::ZivavUva, ColorType::RED));
    zu->Copy(11);
    ASSERT_TRUE(zu->m_IsFull());
    ZivavUva::m_BrustZivavUva = zu;
    match->SetTouchState(TouchState::ZivavUvaDrop);
    Item::SwitchingTouch = false;
    ASSERT_TRUE(ZivavUva::ZivavUvaDrop(At(5, 5)));
    Frames(60);  // the jump takes 1 s
    HitMap got = Record(3, {{5, 5}});
    HitMap want;
    Ring(want, 5, 5, 1, 0);
    ExpectHits(got, want);
    EXPECT_TRUE(match->SpecialEffect);
    ASSERT_TRUE(RunUntil([&] { return !match->SpecialEffect; }, 120));
    // The new, hungry ZivavUva takes the chosen cell (and then falls with its column).
    ASSERT_NE(At(5, 5)->m_item, nullptr);
    EXPECT_EQ(At(5, 5)->m_item->m_ItemType, ItemType::ZivavUva);
    EXPECT_EQ(static_cast<ZivavUva*>(At(5, 5)->m_item)->m_EatCnt, 0);
    EXPECT_NE(At(1, 1)->m_item, zu);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Count(ItemType::ZivavUva), 1);
    EXPECT_EQ(match->m_TouchState, TouchState::Switching);
}

}  // namespace

namespace {

class BusyWatchdogTest : public testsupport::MatchHarness {};

// A burst that never calls its completion leaves its cell busy; past the watchdog's 30 s the
// match controller says so as an error. Each way a cell is busy counts, and one idle frame
// starts the count again.
TEST_F(BusyWatchdogTest, ACellBusyForThirtySecondsIsReported) {
#ifndef NDEBUG
    GTEST_SKIP() << "the watchdog asserts in debug builds";
#endif
    ASSERT_TRUE(Play(LevelJson(6, 20, R"({"type":"OrderN","kind":"Red","count":99})")));
    std::vector<std::string> errors;
    engine::Log::SetSink([&](engine::LogLevel level, std::string_view m) {
        if (level == engine::LogLevel::Error) errors.emplace_back(m);
    });
    struct Case {
        const char* what;
        void (*busy)(Board*, bool);
    } cases[] = {
        {"bursting", [](Board* b, bool on) { b->IsItemBrusting = on; }},
        {"falling", [](Board* b, bool on) { b->IsDropAnim = on; }},
        {"a panel bursting", [](Board* b, bool on) { b->PanelBrustingCount = on ? 1 : 0; }},
    };
    for (const Case& c : cases) {
        errors.clear();
        c.busy(At(2, 2), true);
        Frames(MatchManager::kBusyWatchdogFrames / 2);
        c.busy(At(2, 2), false);
        Frames(1);
        c.busy(At(2, 2), true);
        Frames(MatchManager::kBusyWatchdogFrames - 1);
        EXPECT_TRUE(errors.empty()) << c.what << ": " << (errors.empty() ? "" : errors[0]);
        Frames(1);
        c.busy(At(2, 2), false);
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_NE(errors[0].find("cell 2,2"), std::string::npos) << c.what << ": " << errors[0];
    }
    engine::Log::SetSink(nullptr);
}

}  // namespace
