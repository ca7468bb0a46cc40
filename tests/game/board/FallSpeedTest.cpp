// The fall kinematics: per-frame speed growth of created and existing pieces, the cap, the
// diagonal factor, arrival and the landing squash.
#include <gtest/gtest.h>

#include <vector>

#include "ItemTestFixture.h"
#include "engine/app/Time.h"
#include "engine/tween/Tween.h"
#include "game/board/items/NormalItem.h"

using engine::Vec3;

namespace {

// The tests drive the drop routine one frame at a time, with a frame taken as 1/60 s. Some call
// Co_ItemDrop directly with no target cell, to look at speed and arrival alone; others go through
// DropAnim with a real cell, which brings in the landing and the wait for the scale-in.
class FallTest : public testsupport::ItemFieldFixture {
protected:
    // Starts a fall of `it` straight down by `distance` without a cell (so only the distance
    // ends it) and records the speed after each frame's step (the first step runs at once).
    std::vector<float> Speeds(Item* it, bool create, bool side, int frames, float distance = 50.0f) {
        Vec3 start = it->transform()->position();
        Vec3 des = start - Vec3{0, distance, 0};
        std::vector<float> out;
        // Created and existing pieces keep their speed in separate fields, and CreateDrop tells
        // which one is in use. Arrival without a cell clears that flag and resets the speed, so
        // the distance must be too long to finish within the recorded frames.
        auto read = [&] {
            const ItemDrop& d = it->m_ItemDrop;
            out.push_back(d.CreateDrop ? d.C_Speed : d.E_Speed);
        };
        it->StartRoutine(it->m_ItemDrop.Co_ItemDrop(it, des, create, side, nullptr, nullptr, DROP_DIR::U));
        read();
        // Counting starts at 1 because StartRoutine has already run the first step, and its speed
        // was read above.
        for (int i = 1; i < frames; ++i) {
            Frames(1);
            read();
        }
        return out;
    }
};

TEST_F(FallTest, SpeedPerFrameTable) {
    struct Case {
        const char* name;
        bool create, side, firstCell;
        std::vector<float> expected;  // speed in frames 1, 2, 3, ...
    };
    const float r2 = 1.4142135f;
    const Case cases[] = {
        {"created, straight", true, false, true, {7.44f, 7.52f, 7.64f, 7.80f}},
        {"existing, first cell", false, false, true, {0.67f, 0.81f, 1.02f, 1.30f}},
        {"existing, later cell", false, false, false, {0.67f, 0.74f, 0.81f, 0.88f}},
        {"created, diagonal",
         true,
         true,
         true,
         {7.4f + 0.04f * r2, 7.4f + 0.04f * r2 * 3, 7.4f + 0.04f * r2 * 6}},
        {"existing first cell, diagonal", false, true, true, {0.6f + 0.07f * r2, 0.6f + 0.07f * r2 * 3}},
        // Past the first cell the diagonal factor no longer applies.
        {"existing later cell, diagonal", false, true, false, {0.67f, 0.74f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Item* it = Put(4, 0, ItemType::Normal, ColorType::RED);
        it->m_ItemDrop.Init();
        // Set after Init, so that the reset cannot replace the value this case asks for.
        it->m_ItemDrop.FirstBoardDrop = c.firstCell;
        std::vector<float> got = Speeds(it, c.create, c.side, int(c.expected.size()));
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-4f) << "frame " << i + 1;
        it->Destroy();
    }
}

// After n frames the uncapped speed is 7.4 + 0.02 * n * (n + 1). Frame 20 gives 15.8, still under
// the cap; frame 21 would give 16.64 and is held at 16. The list counts from 0, so these are
// got[19] and got[20].
TEST_F(FallTest, CreatedPieceReachesTheCapInItsTwentyFirstFrame) {
    Item* it = Put(4, 0, ItemType::Normal, ColorType::BLUE);
    std::vector<float> got = Speeds(it, true, false, 30, 500.0f);
    EXPECT_LT(got[19], 16.0f);
    EXPECT_FLOAT_EQ(got[20], 16.0f);
    for (size_t i = 21; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], 16.0f);
}

TEST_F(FallTest, MovesBySpeedTimesFrameTimeAndSnapsOnArrival) {
    Item* it = Put(4, 0, ItemType::Normal, ColorType::GREEN);
    Vec3 start = it->transform()->position();
    bool done = false;
    Vec3 des = start - Vec3{0, 0.72f, 0};
    it->StartRoutine(it->m_ItemDrop.Co_ItemDrop(
        it, des, true, false, nullptr, [&] { done = true; }, DROP_DIR::U));
    // One step has already run inside StartRoutine, at the first created speed of 7.44.
    EXPECT_NEAR(it->transform()->position().y, start.y - 7.44f / 60.0f, 1e-5f);
    for (int i = 0; i < 30 && !done; ++i) Frames(1);
    ASSERT_TRUE(done);
    // Exact equality holds only because arrival snaps the piece: five steps cover 0.64 and the
    // sixth would carry it to about 0.777, past the 0.72 asked for.
    EXPECT_EQ(it->transform()->position(), des);
    // Vanishing into a warp (no cell) resets the fall state.
    EXPECT_FALSE(it->m_ItemDrop.CreateDrop);
    EXPECT_FLOAT_EQ(it->m_ItemDrop.C_Speed, 7.4f);
}

TEST_F(FallTest, ArriveFollowsTheFeedingSide) {
    Item* it = Put(4, 4, ItemType::Normal, ColorType::RED);
    Vec3 p = it->transform()->position();
    struct Case {
        DROP_DIR dir;
        Vec3 des;
        bool arrived;
    };
    // The direction names the side the piece comes from, so it travels the opposite way and has
    // arrived once it is beyond the target. Fed from U it moves down, and a target 0.1 above it is
    // already passed; fed from L it moves right, and a target 0.1 to its left is passed. List
    // names no side and does not count as arrived even on the target itself.
    const Case cases[] = {
        {DROP_DIR::U, p + Vec3{0, 0.1f, 0}, true},
        {DROP_DIR::U, p - Vec3{0, 0.1f, 0}, false},
        {DROP_DIR::D, p - Vec3{0, 0.1f, 0}, true},
        {DROP_DIR::D, p + Vec3{0, 0.1f, 0}, false},
        {DROP_DIR::L, p - Vec3{0.1f, 0, 0}, true},
        {DROP_DIR::L, p + Vec3{0.1f, 0, 0}, false},
        {DROP_DIR::R, p + Vec3{0.1f, 0, 0}, true},
        {DROP_DIR::R, p - Vec3{0.1f, 0, 0}, false},
        {DROP_DIR::List, p, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ItemDrop::Arrive(c.dir, it, c.des), c.arrived) << int(c.dir);
}

TEST_F(FallTest, LandingInALastCellSquashesAndResets) {
    // Column 4: a piece falls from row 0 into row 1; nothing below waits, so it lands there.
    Item* it = Put(4, 0, ItemType::Normal, ColorType::RED);
    for (int y = 2; y < 9; ++y) Put(4, y, ItemType::Normal, ColorType::BLUE);
    Board* to = Cell(4, 1);
    // The piece is handed to its new cell before the animation starts, with the links in both
    // directions changed and the old cell emptied, so that it belongs to one cell only.
    Cell(4, 0)->m_item = nullptr;
    to->m_item = it;
    it->m_Board = to;
    bool done = false;
    to->StartRoutine(it->DropAnim(
        to->GetBoardPos(), false, false, to, [&] { done = true; }, DROP_DIR::U));
    // Stops in the very frame of the landing, since further frames would already ease the squash
    // away before it is measured.
    for (int i = 0; i < 60 && !done; ++i) Frames(1);
    ASSERT_TRUE(done);
    // Normal hardness: squashed to (1.1, 0.9) at once, back to 1 over 0.1 s.
    EXPECT_NEAR(it->transform()->localScale().x, 1.1f, 1e-4f);
    EXPECT_NEAR(it->transform()->localScale().y, 0.9f, 1e-4f);
    // Landing restores the state for a fresh fall: the next one counts as a first cell again and
    // starts from 0.6.
    EXPECT_TRUE(it->m_ItemDrop.FirstBoardDrop);
    EXPECT_FLOAT_EQ(it->m_ItemDrop.E_Speed, 0.6f);
    // The return takes 0.1 s, which is 6 frames, and one more leaves room for the end of the
    // tween.
    Frames(7);
    EXPECT_EQ(it->transform()->localScale(), (Vec3{1, 1, 1}));
}

TEST_F(FallTest, SquashByHardnessAndSide) {
    struct Case {
        ItemManager::ItemHardness hardness;
        DROP_DIR dir;
        Vec3 first, middle;  // at once, and after 0.1 s (SOFT only: the second step)
    };
    // A piece landing from U or D gets wider and flatter, and one arriving from L or R gets
    // narrower and taller. HARD keeps its shape, NORMAL goes straight back to 1, and SOFT first
    // swings to the opposite squash.
    const Case cases[] = {
        {ItemManager::ItemHardness::HARD, DROP_DIR::U, {1, 1, 1}, {1, 1, 1}},
        {ItemManager::ItemHardness::NORMAL, DROP_DIR::D, {1.1f, 0.9f, 1}, {1, 1, 1}},
        {ItemManager::ItemHardness::NORMAL, DROP_DIR::L, {0.9f, 1.1f, 1}, {1, 1, 1}},
        {ItemManager::ItemHardness::SOFT, DROP_DIR::U, {1.1f, 0.9f, 1}, {0.9f, 1.1f, 1}},
        {ItemManager::ItemHardness::SOFT, DROP_DIR::R, {0.9f, 1.1f, 1}, {1.1f, 0.9f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.hardness) * 10 + int(c.dir));
        // The hardness is read from the shared manager, so it has to be set before ListDropAnim is
        // called.
        itemMgr->Hardness = c.hardness;
        Item* it = Put(2, 2, ItemType::Normal, ColorType::RED);
        it->ListDropAnim(c.dir);
        Vec3 s = it->transform()->localScale();
        EXPECT_NEAR(s.x, c.first.x, 1e-4f);
        EXPECT_NEAR(s.y, c.first.y, 1e-4f);
        Frames(6);  // the first step (6 frames) has ended
        s = it->transform()->localScale();
        EXPECT_NEAR(s.x, c.middle.x, 1e-3f);
        EXPECT_NEAR(s.y, c.middle.y, 1e-3f);
        Frames(7);
        EXPECT_EQ(it->transform()->localScale(), (Vec3{1, 1, 1}));
        it->Destroy();
    }
}

TEST_F(FallTest, FallWaitsForTheScaleInAndEndsSilentlyWhenThePieceIsGone) {
    Item* it = Put(3, 0, ItemType::Normal, ColorType::RED);
    Board* to = Cell(3, 1);
    // The flag is raised by hand with no scale-in running to lower it, so the fall stays held for
    // as long as the test wants.
    it->m_CreateAnim = true;
    Vec3 start = it->transform()->position();
    bool done = false;
    to->StartRoutine(it->DropAnim(
        to->GetBoardPos(), true, false, to, [&] { done = true; }, DROP_DIR::U));
    Frames(5);
    EXPECT_EQ(it->transform()->position(), start);  // still waiting
    it->Destroy();                                  // returned while growing
    Frames(5);
    // Destroy lowers the flag the fall was waiting on, yet the fall must not carry on with a piece
    // that has been returned: it ends without calling its callback.
    EXPECT_FALSE(done);
    EXPECT_FALSE(it->m_CreateAnim);
}

}  // namespace
