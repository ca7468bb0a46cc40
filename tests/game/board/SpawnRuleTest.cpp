// The spawn tests of the counted obstacle kinds and their per-move interval bookkeeping.
#include <gtest/gtest.h>

#include "ItemTestFixture.h"
#include "game/board/items/GoalItems.h"

namespace {

// Checks when the item manager lets each of six counted kinds spawn, and how its counters move
// from one move to the next. The fixture opens the column lines and sets loose limits, so a test
// tightens just the rule it is about. Limits live in the level data behind Level(), running
// counters in itemMgr; a granted IsCreate call uses up one of the batch and sets the creation
// flag, which the interval step later clears. DonutItem::m_Count and Board::ListBottlePanel are
// shared statics, so tests that change them put them back.
class SpawnTest : public testsupport::ItemFieldFixture {
protected:
    void SetUp() override {
        ItemFieldFixture::SetUp();
        Stage& s = Level();
        s.SpiralSpawnLine.fill(true);
        s.DonutSpawnLine.fill(true);
        s.TimeBombSpawnLine.fill(true);
        s.MysterySpawnLine.fill(true);
        s.ChameleonSpawnLine.fill(true);
        s.KeySpawnLine.fill(true);
        s.Spiral_MaxExist = s.Donut_MaxExist = s.TimeBomb_MaxExist = 10;
        s.Mystery_MaxExist = s.Chameleon_MaxExist = s.Key_MaxExist = 10;
        // With a batch of 1, a second grant of the same kind is refused until its counter is
        // cleared, unless the kind is below its minimum.
        s.Spiral_SpawnCnt = s.Donut_SpawnCnt = s.TimeBomb_SpawnCnt = 1;
        s.Mystery_SpawnCnt = s.Chameleon_SpawnCnt = s.Key_SpawnCnt = 1;
        // An interval of 0 is met by a counter of 0, so no test has to wait a move first.
        s.Spiral_Interval = s.Donut_Interval = s.TimeBomb_Interval = 0;
        s.Mystery_Interval = s.Chameleon_Interval = s.Key_Interval = 0;
    }
    Stage& Level() { return *mm->m_CSD; }
    Board* Top(int x) { return Cell(x, 0); }
};

TEST_F(SpawnTest, BatchSizeAndIntervalBookkeeping) {
    Stage& s = Level();
    s.Spiral_SpawnCnt = 2;
    s.Spiral_Interval = 2;
    // The running counter starts level with the required interval (2 against 2), so the first
    // batch is due at once.
    itemMgr->Spiral_Interval = 2;
    EXPECT_TRUE(itemMgr->IsCreateSpiral(Top(0), true));
    EXPECT_TRUE(itemMgr->IsCreateSpiral(Top(1), true));
    EXPECT_FALSE(itemMgr->IsCreateSpiral(Top(2), true));  // batch of 2 used up
    EXPECT_EQ(itemMgr->Spiral_SpawnCnt, 2);
    EXPECT_TRUE(itemMgr->Spiral_Create);

    // Because the flag is set, this call restarts the counter, which ends at 1 instead of 3, and
    // clears the batch; the second call finds the flag clear and just counts on to 2.
    itemMgr->Spiral_IntervalApply();  // the next move: the creation move is over
    EXPECT_EQ(itemMgr->Spiral_Interval, 1);
    EXPECT_EQ(itemMgr->Spiral_SpawnCnt, 0);
    EXPECT_FALSE(itemMgr->Spiral_Create);
    EXPECT_FALSE(itemMgr->IsCreateSpiral(Top(0), true));  // interval 1 < 2
    itemMgr->Spiral_IntervalApply();
    EXPECT_EQ(itemMgr->Spiral_Interval, 2);
    EXPECT_TRUE(itemMgr->IsCreateSpiral(Top(0), true));  // the 2nd move after the creation
}

TEST_F(SpawnTest, BelowTheMinimumTheBatchDoesNotLimit) {
    Stage& s = Level();
    s.Donut_MinExist = 3;
    s.Donut_SpawnCnt = 1;
    DonutItem::m_Count = 0;
    int made = 0;
    // The live count stays at 0, below the minimum of 3, so all nine calls pass despite the batch
    // of 1.
    for (int x = 0; x < 9; ++x) made += itemMgr->IsCreateDonut(Top(x)) ? 1 : 0;
    EXPECT_EQ(made, 9);  // the count did not rise: nothing was put on the field
    DonutItem::m_Count = 3;
    EXPECT_FALSE(itemMgr->IsCreateDonut(Top(0)));  // at the minimum, batch 1 already used
    DonutItem::m_Count = 10;
    // Clears the used batch so that the refusal can come only from the maximum of 10.
    itemMgr->Donut_SpawnCnt = 0;
    EXPECT_FALSE(itemMgr->IsCreateDonut(Top(0)));  // at the maximum
    DonutItem::m_Count = 0;
}

TEST_F(SpawnTest, SpawnLinesPerKind) {
    Stage& s = Level();
    s.SpiralSpawnLine.fill(false);
    s.DonutSpawnLine.fill(false);
    s.TimeBombSpawnLine.fill(false);
    s.KeySpawnLine.fill(false);
    s.MysterySpawnLine.fill(false);
    s.ChameleonSpawnLine.fill(false);
    // A null entry is enough: the key test passes on the list not being empty.
    Board::ListBottlePanel.push_back(nullptr);  // a cage on the field lets keys come
    // A creator panel (istop false) ignores the spiral, time-bomb and key lines...
    EXPECT_TRUE(itemMgr->IsCreateSpiral(Top(4), false));
    EXPECT_TRUE(itemMgr->IsCreateTimeBomb(Top(4), false));
    EXPECT_TRUE(itemMgr->IsCreateKey(Top(4), false));
    // ...the top line does not, and donut, mystery and chameleon always need their line.
    EXPECT_FALSE(itemMgr->IsCreateSpiral(Top(5), true));
    EXPECT_FALSE(itemMgr->IsCreateTimeBomb(Top(5), true));
    EXPECT_FALSE(itemMgr->IsCreateKey(Top(5), true));
    EXPECT_FALSE(itemMgr->IsCreateDonut(Top(5)));
    EXPECT_FALSE(itemMgr->IsCreateMystery(Top(5)));
    EXPECT_FALSE(itemMgr->IsCreateChameleon(Top(5)));
    Board::ListBottlePanel.clear();
}

TEST_F(SpawnTest, RowLinesCountOnlyWithGravity) {
    Stage& s = Level();
    // A batch of 9 outlasts the grants below, so each refusal comes from the lines; a batch of 1
    // would be spent by the first grant.
    s.Spiral_SpawnCnt = 9;
    s.SpiralSpawnLineY = Stage::SpawnLine{};  // every row off
    s.isUseGravity = false;
    EXPECT_TRUE(itemMgr->IsCreateSpiral(Cell(3, 4), true));  // rows not consulted
    s.isUseGravity = true;
    EXPECT_FALSE(itemMgr->IsCreateSpiral(Cell(3, 4), true));
    (*s.SpiralSpawnLineY)[4] = true;
    EXPECT_TRUE(itemMgr->IsCreateSpiral(Cell(3, 4), true));  // column and row both set
    // Row 4 is still open, so this shows that an open row does not make up for a closed column.
    s.SpiralSpawnLine[3] = false;
    EXPECT_FALSE(itemMgr->IsCreateSpiral(Cell(3, 4), true));
}

TEST_F(SpawnTest, KeysNeedABottleCageAndBonusTimeStopsTheObstacles) {
    EXPECT_FALSE(itemMgr->IsCreateKey(Top(0), true));
    Board::ListBottlePanel.push_back(nullptr);
    EXPECT_TRUE(itemMgr->IsCreateKey(Top(0), true));
    Board::ListBottlePanel.clear();

    for (auto* counter : {&itemMgr->Spiral_SpawnCnt, &itemMgr->Donut_SpawnCnt, &itemMgr->TimeBomb_SpawnCnt,
                          &itemMgr->Mystery_SpawnCnt, &itemMgr->Chameleon_SpawnCnt})
        *counter = 0;
    // Bonus time refuses time bombs, mysteries and chameleons, while spirals and donuts still
    // pass.
    mm->m_MatchState = MatchState::BonusTime;
    EXPECT_TRUE(itemMgr->IsCreateSpiral(Top(1), true));
    EXPECT_TRUE(itemMgr->IsCreateDonut(Top(1)));
    EXPECT_FALSE(itemMgr->IsCreateTimeBomb(Top(1), true));
    EXPECT_FALSE(itemMgr->IsCreateMystery(Top(1)));
    EXPECT_FALSE(itemMgr->IsCreateChameleon(Top(1)));
}

TEST_F(SpawnTest, ARefusedTestChangesNothing) {
    // The running counter is 0, short of 5, so the interval alone refuses.
    Level().Chameleon_Interval = 5;
    EXPECT_FALSE(itemMgr->IsCreateChameleon(Top(0)));
    EXPECT_EQ(itemMgr->Chameleon_SpawnCnt, 0);
    EXPECT_FALSE(itemMgr->Chameleon_Create);
}

TEST_F(SpawnTest, LevelStartResetsHalfTheCounters) {
    // Non-zero start values make a reset visible: an untouched pair would add up to 6, not 0.
    auto set = [](int& interval, int& cnt, bool& created) {
        interval = 4;
        cnt = 2;
        created = true;
    };
    set(itemMgr->Spiral_Interval, itemMgr->Spiral_SpawnCnt, itemMgr->Spiral_Create);
    set(itemMgr->Donut_Interval, itemMgr->Donut_SpawnCnt, itemMgr->Donut_Create);
    set(itemMgr->TimeBomb_Interval, itemMgr->TimeBomb_SpawnCnt, itemMgr->TimeBomb_Create);
    set(itemMgr->Mystery_Interval, itemMgr->Mystery_SpawnCnt, itemMgr->Mystery_Create);
    set(itemMgr->Chameleon_Interval, itemMgr->Chameleon_SpawnCnt, itemMgr->Chameleon_Create);
    set(itemMgr->Key_Interval, itemMgr->Key_SpawnCnt, itemMgr->Key_Create);
    itemMgr->Init();
    EXPECT_EQ(itemMgr->Spiral_Interval + itemMgr->Spiral_SpawnCnt, 0);
    EXPECT_EQ(itemMgr->Donut_Interval + itemMgr->Donut_SpawnCnt, 0);
    EXPECT_EQ(itemMgr->TimeBomb_Interval + itemMgr->TimeBomb_SpawnCnt, 0);
    // The mystery, chameleon and key counters and all creation flags carry over.
    EXPECT_EQ(itemMgr->Mystery_Interval, 4);
    EXPECT_EQ(itemMgr->Chameleon_SpawnCnt, 2);
    EXPECT_EQ(itemMgr->Key_Interval, 4);
    // The spiral flag stays set although its counters were zeroed, so the two can disagree after
    // Init.
    EXPECT_TRUE(itemMgr->Spiral_Create);
    EXPECT_TRUE(itemMgr->Key_Create);
}

}  // namespace
