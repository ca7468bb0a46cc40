// Refill: straight falls, top spawns and their priorities, holes, diagonal slides, warps,
// creators, closed loops, and the drop graph that drives them.
#include <gtest/gtest.h>

#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "game/board/GravityDisplayer.h"
#include "support/BoardFixture.h"

namespace {

using testsupport::StageText;

class GravityTest : public testsupport::BoardFixture {
protected:
    void Empty(int x, int y) { At(x, y)->ItemDestroy(); }
    static std::string Layer(const char* type, int def = 1, int val = 0) {
        return std::string(R"({"paneltype":")") + type + R"(","defence":)" + std::to_string(def) +
               R"(,"value":)" + std::to_string(val) + "}";
    }
    static std::string Hole() { return Layer("Default_Empty", 0); }
};

TEST_F(GravityTest, AnOpenFieldStartsAtTheBottomRowAndHeadsAtTheTop) {
    LoadField(StageText{}.Json(), false);
    ASSERT_EQ(match->m_ListDropStart.size(), 9u);
    ASSERT_EQ(match->m_ListDropHead.size(), 9u);
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(match->m_ListDropStart[size_t(x)], At(x, 8));
        EXPECT_EQ(match->m_ListDropHead[size_t(x)], At(x, 0));
    }
}

TEST_F(GravityTest, AFixedCellSplitsItsColumnIntoTwoChains) {
    StageText t;
    t.layers[StageText::At(4, 4)] = Layer("Fixed_Block");
    t.items[StageText::At(4, 4)] = "None";
    LoadField(t.Json(), false);
    std::vector<Board*> want;
    for (int x = 0; x < 9; ++x) want.push_back(x == 4 ? At(4, 3) : At(x, 8));
    want.push_back(At(4, 8));
    EXPECT_EQ(match->m_ListDropStart, want);
    // The cell under the fixed one is fed by an existing cell: no head. The other heads stay.
    ASSERT_EQ(match->m_ListDropHead.size(), 9u);
    for (Board* h : match->m_ListDropHead) EXPECT_NE(h, At(4, 5));
}

// Which cells spawn on a stage with its own feeding sides: a cell that starts a drop chain spawns
// only while both its column's and its row's spawn flags are on; without gravity the row flags
// are never read. Row 4 here is fed from the right, so its chain starts at (8, 4).
TEST_F(GravityTest, RowAndColumnSpawnFlagsDecideWhichChainStartsSpawn) {
    struct Case {
        const char* what;
        bool gravity;
        int rowOff, columnOff;  // -1: all on
        bool topSpawns, sideSpawns;  // (2, 0) and (8, 4) refill after being emptied
    };
    // clang-format off
    const Case cases[] = {
        {"every flag on",                     true,  -1, -1, true,  true},
        {"the top row off",                   true,   0, -1, false, true},
        {"the side-fed row off",              true,   4, -1, true,  false},
        {"the side-fed row's column off",     true,  -1,  8, true,  false},
        {"the top cell's column off",         true,  -1,  2, false, true},
        {"row flags unread without gravity",  false,  0, -1, true,  true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StageText t;
        t.useGravity = c.gravity;
        if (c.gravity)
            for (int x = 0; x < 9; ++x) t.dropDirs[StageText::At(x, 4)] = R"(["R"])";
        if (c.columnOff >= 0) t.spawnLine[size_t(c.columnOff)] = false;
        std::string rows;
        for (int y = 0; y < 9; ++y) rows += std::string(y ? "," : "") + (y == c.rowOff ? "false" : "true");
        t.extra = ",\"defaultSpawnLineY\":[" + rows + "]";
        LoadField(t.Json());
        ASSERT_TRUE(Settle()) << Grid();
        Empty(2, 0);
        if (c.gravity) Empty(8, 4);
        ASSERT_TRUE(Settle()) << Grid();
        EXPECT_EQ(At(2, 0)->m_item != nullptr, c.topSpawns) << Grid();
        if (c.gravity) {
            EXPECT_EQ(At(8, 4)->m_item != nullptr, c.sideSpawns) << Grid();
        }
        // Everything below a spawning start is full again.
        EXPECT_NE(At(2, 8)->m_item, nullptr) << Grid();
    }
}

TEST_F(GravityTest, EmptyingTheBottomShiftsTheWholeColumnInOneFrame) {
    LoadField(StageText{}.Json());
    ASSERT_TRUE(Settle());
    std::vector<Item*> before;
    for (int y = 0; y < 8; ++y) before.push_back(At(4, y)->m_item);
    Empty(4, 8);
    Frames(1);
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(At(4, y + 1)->m_item, before[size_t(y)]) << "row " << y + 1;
        EXPECT_TRUE(At(4, y + 1)->IsDropAnim);
    }
    ASSERT_NE(At(4, 0)->m_item, nullptr);  // spawned above the top cell
    EXPECT_TRUE(At(4, 0)->IsDropAnim);
    EXPECT_GT(At(4, 0)->m_item->transform()->position().y, At(4, 0)->GetBoardPos().y + 0.5f);
    ASSERT_TRUE(Settle());
    for (int y = 0; y < 9; ++y) EXPECT_NEAR(At(4, y)->m_item->transform()->position().y, At(4, y)->GetBoardPos().y, 1e-4f);
}

TEST_F(GravityTest, AColumnWithoutSpawnLeavesItsTopCellEmpty) {
    StageText t;
    t.spawnLine[4] = false;
    LoadField(t.Json());
    ASSERT_TRUE(Settle());
    Empty(4, 8);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(At(4, 0)->m_item, nullptr);
    for (int y = 1; y < 9; ++y) EXPECT_NE(At(4, y)->m_item, nullptr);
    for (int x = 0; x < 9; ++x)
        if (x != 4) {
            EXPECT_NE(At(x, 0)->m_item, nullptr);
        }
}

TEST_F(GravityTest, PiecesFallStraightThroughAHole) {
    StageText t;
    t.noFloor[StageText::At(4, 4)] = Hole();
    t.items[StageText::At(4, 4)] = "None";
    LoadField(t.Json());
    ASSERT_TRUE(Settle());
    Item* above = At(4, 3)->m_item;
    Empty(4, 5);
    Frames(1);
    EXPECT_EQ(At(4, 5)->m_item, above);
    EXPECT_EQ(At(4, 4)->m_item, nullptr);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Grid().find('.'), std::string::npos) << Grid();
}

TEST_F(GravityTest, UnderACageTheDiagonalPreferenceFlipsOnlyWhenTheSecondSideIsUsed) {
    struct Case {
        SQR_DIR side;
        int blocked;  // column of a second cage beside the first (-1: none)
        int donorX;
        SQR_DIR after;
    } cases[] = {
        {SQR_DIR::TOPLEFT, -1, 3, SQR_DIR::TOPLEFT},
        {SQR_DIR::TOPLEFT, 3, 5, SQR_DIR::TOPRIGHT},
        {SQR_DIR::TOPRIGHT, -1, 5, SQR_DIR::TOPRIGHT},
        {SQR_DIR::TOPRIGHT, 5, 3, SQR_DIR::TOPLEFT},
    };
    for (const Case& c : cases) {
        StageText t;
        t.layers[StageText::At(4, 3)] = Layer("Ice_Cage");
        if (c.blocked >= 0) t.layers[StageText::At(c.blocked, 3)] = Layer("Ice_Cage");
        LoadField(t.Json());
        ASSERT_TRUE(Settle());
        Item* donor = At(c.donorX, 3)->m_item;
        At(4, 4)->Side_Dir = c.side;
        Empty(4, 4);
        Frames(1);
        EXPECT_EQ(At(4, 4)->m_item, donor) << "side " << int(c.side) << " blocked " << c.blocked;
        EXPECT_EQ(At(4, 4)->Side_Dir, c.after);
        ASSERT_TRUE(Settle());
    }
}

TEST_F(GravityTest, APieceOnAWarpEntranceReappearsAtItsExit) {
    StageText t;
    t.layers[StageText::At(2, 4)] = Layer("Warp_In", 0, 1);
    t.layers[StageText::At(6, 2)] = Layer("Warp_Out", 0, 1);
    LoadField(t.Json());
    ASSERT_TRUE(Settle());
    Item* entering = At(2, 4)->m_item;
    ASSERT_NE(entering, nullptr);
    const ColorType color = entering->m_Color;
    Empty(6, 2);
    Frames(1);
    ASSERT_NE(At(6, 2)->m_item, nullptr);
    EXPECT_EQ(At(6, 2)->m_item->m_Color, color);
    EXPECT_EQ(At(6, 2)->m_item->m_WarpPassCount, 1);
    EXPECT_NE(At(2, 4)->m_item, entering);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Grid().find('.'), std::string::npos) << Grid();
}

TEST_F(GravityTest, ClosedLoopsOfWarpsAndHolesEndTheWalk) {
    StageText t;
    // Two warps that feed each other: (6,3) takes from (2,3), whose feeder (2,2) takes from
    // (6,2), which is fed from below by (6,3).
    t.useGravity = true;
    t.layers[StageText::At(2, 3)] = Layer("Warp_In", 0, 1);
    t.layers[StageText::At(6, 3)] = Layer("Warp_Out", 0, 1);
    t.layers[StageText::At(6, 2)] = Layer("Warp_In", 0, 2);
    t.layers[StageText::At(2, 2)] = Layer("Warp_Out", 0, 2);
    t.dropDirs[StageText::At(6, 2)] = R"(["D"])";
    // Two holes that feed each other, over (3,6).
    t.noFloor[StageText::At(3, 5)] = Hole();
    t.noFloor[StageText::At(4, 5)] = Hole();
    t.items[StageText::At(3, 5)] = "None";
    t.items[StageText::At(4, 5)] = "None";
    t.dropDirs[StageText::At(3, 5)] = R"(["R"])";
    t.dropDirs[StageText::At(4, 5)] = R"(["L"])";
    t.extra = R"(,"defaultSpawnLineY":[true,true,true,true,true,true,true,true,true])";
    LoadField(t.Json());
    EXPECT_EQ(Board::WarpCount, 2);
    ASSERT_TRUE(Settle());
    for (int i = 0; i < 5; ++i) {
        Empty(6, 3);
        Empty(3, 6);
        Empty(2, 2);
        ASSERT_TRUE(Settle()) << Grid();
    }
    for (Board* b : match->m_ListBoard)
        if (b->m_item) {
            EXPECT_LE(b->m_item->m_WarpPassCount, Board::WarpCount);
        }
}

TEST_F(GravityTest, ACellUnderAnEmptyCreatorSpawnsAsIfAtTheTop) {
    StageText t;
    t.layers[StageText::At(4, 4)] = Layer("Creator_Empty", 0);
    t.items[StageText::At(4, 4)] = "None";
    LoadField(t.Json());
    ASSERT_TRUE(Settle());
    bool head = false;
    for (Board* h : match->m_ListDropHead) head = head || h == At(4, 5);
    EXPECT_TRUE(head);
    for (int y = 5; y < 9; ++y) Empty(4, y);
    ASSERT_TRUE(Settle());
    for (int y = 5; y < 9; ++y) EXPECT_NE(At(4, y)->m_item, nullptr) << y;
}

TEST_F(GravityTest, TopSpawnsFollowTheirPriorities) {
    const std::string all = "[true,true,true,true,true,true,true,true,true]";
    struct Case {
        const char* name;
        std::string extra;
        ItemType first;
    } cases[] = {
        {"plain", "", ItemType::Normal},
        {"spiral", ",\"SpiralSpawnLine\":" + all + ",\"Spiral_MinExist\":1,\"Spiral_MaxExist\":1", ItemType::Spiral},
        {"donut", ",\"DonutSpawnLine\":" + all + ",\"Donut_MinExist\":1,\"Donut_MaxExist\":1", ItemType::Donut},
        {"spiral before donut",
         ",\"SpiralSpawnLine\":" + all + ",\"Spiral_MinExist\":1,\"Spiral_MaxExist\":1,\"DonutSpawnLine\":" + all +
             ",\"Donut_MinExist\":1,\"Donut_MaxExist\":1",
         ItemType::Spiral},
        {"time bomb", ",\"TimeBombSpawnLine\":" + all + ",\"TimeBomb_MinExist\":1,\"TimeBomb_MaxExist\":1",
         ItemType::TimeBomb},
        {"spawn line elsewhere",
         ",\"SpiralSpawnLine\":[true,false,false,false,false,false,false,false,false],\"Spiral_MinExist\":1,"
         "\"Spiral_MaxExist\":1",
         ItemType::Normal},
    };
    for (const Case& c : cases) {
        StageText t;
        t.extra = c.extra;
        LoadField(t.Json());
        ASSERT_TRUE(Settle()) << c.name;
        Empty(4, 0);
        Frames(1);
        ASSERT_NE(At(4, 0)->m_item, nullptr) << c.name;
        EXPECT_EQ(At(4, 0)->m_item->m_ItemType, c.first) << c.name;
        ASSERT_TRUE(Settle()) << c.name;
    }
}

TEST_F(GravityTest, CreatorsMakeTheirKindOrAPlainPiece) {
    const std::string all = "[true,true,true,true,true,true,true,true,true]";
    struct Case {
        const char* creator;
        std::string extra;
        ItemType made;
    } cases[] = {
        {"Creator_Sprial_TimeBomb", "", ItemType::Normal},
        {"Creator_Sprial_TimeBomb", ",\"Spiral_MinExist\":1,\"Spiral_MaxExist\":1", ItemType::Spiral},
        {"Creator_Sprial_TimeBomb", ",\"TimeBomb_MinExist\":1,\"TimeBomb_MaxExist\":1", ItemType::TimeBomb},
        {"Creator_TimeBomb", ",\"Spiral_MinExist\":1,\"Spiral_MaxExist\":1", ItemType::Normal},
    };
    for (const Case& c : cases) {
        StageText t;
        t.layers[StageText::At(4, 3)] = Layer(c.creator, 0);
        t.items[StageText::At(4, 3)] = "None";
        t.spawnLine[4] = false;  // a creator ignores the spawn lines
        t.extra = c.extra;
        LoadField(t.Json());
        ASSERT_TRUE(Settle()) << c.creator;
        Empty(4, 8);
        Frames(1);
        ASSERT_NE(At(4, 4)->m_item, nullptr) << c.creator;
        EXPECT_EQ(At(4, 4)->m_item->m_ItemType, c.made) << c.creator << c.extra;
        if (c.made == ItemType::Normal) {
            EXPECT_NE(At(4, 4)->m_item->m_Color, ColorType::Rnd);
        }
        ASSERT_TRUE(Settle()) << c.creator;
    }
}

TEST_F(GravityTest, TutorialSeedsColourTheNextTopSpawnsInOrder) {
    LoadField(StageText{}.Json());
    ASSERT_TRUE(Settle());
    Board::ListSeed = {ColorType::BLUE, ColorType::RED, ColorType::GREEN};
    Board::IsTutorialSeed = true;
    Empty(4, 0);
    Empty(4, 1);
    Empty(4, 2);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(At(4, 2)->m_item->m_Color, ColorType::BLUE);
    EXPECT_EQ(At(4, 1)->m_item->m_Color, ColorType::RED);
    EXPECT_EQ(At(4, 0)->m_item->m_Color, ColorType::GREEN);
    EXPECT_FALSE(Board::IsTutorialSeed);
    EXPECT_TRUE(Board::ListSeed.empty());

    // A seed flag left on with no seeds spawns a random piece and clears the flag.
    Board::IsTutorialSeed = true;
    Empty(4, 0);
    ASSERT_TRUE(Settle());
    EXPECT_NE(At(4, 0)->m_item, nullptr);
    EXPECT_FALSE(Board::IsTutorialSeed);
}

TEST_F(GravityTest, AFieldRefillingFromEmptySettlesFull) {
    LoadField(StageText{}.Json(), false);
    EXPECT_EQ(Grid(), std::string(9, '.') + "\n" + [] {
        std::string s;
        for (int i = 0; i < 8; ++i) s += std::string(9, '.') + "\n";
        return s;
    }());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Grid().find('.'), std::string::npos) << Grid();
    Frames(10);  // the last pieces finish growing
    for (Board* b : match->m_ListBoard) {
        EXPECT_NEAR(engine::Vec3::Distance(b->m_item->transform()->position(), b->GetBoardPos()), 0.0f, 1e-4f);
        EXPECT_NEAR(b->m_item->transform()->localScale().x, 1.0f, 1e-5f);
        ASSERT_NE(b->m_item->m_SpriteRender, nullptr);
        EXPECT_FALSE(b->m_item->m_SpriteRender->sprite().empty()) << b->X << "," << b->Y;
    }
}

// A frame over a board where every cell that can hold a piece holds one leaves the walk out.
// Each field is refilled twice from the same seed, once walking every frame and once with the
// frames over a full board left out: every frame's board and the logic stream's next draw must
// be the same, so a cell the test for emptiness missed (a side drawn on an empty cell fed from
// two sides, a warp exit, a cell beside a hole) shows as a different fall or a different draw.
TEST_F(GravityTest, LeavingTheWalkOutOverAFullBoardChangesNoFall) {
    struct Case {
        const char* what;
        StageText field;
        std::vector<std::pair<int, int>> emptied;
    };
    std::vector<Case> cases;
    cases.push_back({"an open field", StageText{}, {{4, 8}, {4, 7}, {0, 0}, {8, 3}}});
    {
        StageText t;
        t.useGravity = true;
        t.dropDirs[StageText::At(4, 6)] = R"(["U","L"])";
        t.dropDirs[StageText::At(3, 6)] = R"(["U"])";
        cases.push_back({"a cell fed from two sides", t, {{4, 6}, {4, 7}, {3, 6}}});
    }
    {
        StageText t;
        t.noFloor[StageText::At(4, 4)] = Hole();
        t.items[StageText::At(4, 4)] = "None";
        t.layers[StageText::At(2, 3)] = Layer("Fixed_Block");
        t.items[StageText::At(2, 3)] = "None";
        cases.push_back({"a hole and a fixed block", t, {{4, 5}, {4, 6}, {2, 4}, {2, 5}}});
    }
    {
        StageText t;
        t.layers[StageText::At(2, 4)] = Layer("Warp_In", 0, 1);
        t.layers[StageText::At(6, 2)] = Layer("Warp_Out", 0, 1);
        cases.push_back({"a warp", t, {{6, 2}, {6, 3}, {2, 5}}});
    }
    int fullFrames = 0, emptyFrames = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> traces[2];
        for (int mode = 0; mode < 2; ++mode) {
            MatchManager::AlwaysWalkGravity = mode == 0;
            engine::Random::SeedAll(11);
            LoadField(c.field.Json());
            ASSERT_TRUE(Settle()) << Grid();
            for (int round = 0; round < 2; ++round) {
                for (auto [x, y] : c.emptied) Empty(x, y);
                for (int f = 0; f < 150; ++f) {
                    if (mode == 1) (match->AnyCellEmpty() ? emptyFrames : fullFrames) += 1;
                    Frames(1);
                    traces[mode].push_back(Grid());
                }
                traces[mode].push_back("next draw " + std::to_string(engine::Random::Logic().Next()));
            }
        }
        MatchManager::AlwaysWalkGravity = false;
        ASSERT_EQ(traces[0].size(), traces[1].size());
        for (size_t i = 0; i < traces[0].size(); ++i)
            ASSERT_EQ(traces[1][i], traces[0][i]) << "frame " << i << " of the refill";
    }
    // Both kinds of frame were played, so the comparison held the shortcut to the full walk.
    EXPECT_GT(fullFrames, 0);
    EXPECT_GT(emptyFrames, 0);
}

// The walks left out are worked out from the level's drop graph, so they must follow a new
// level's feeding sides even where its drop starts are the same cells: here both levels name the
// bottom row as their starts, and the second feeds (4, 6) and (3, 7) from the left, so that the
// upper part of column 3 is fed only by the walk from (4, 8). Both levels are played in one
// scene, once walking every frame and once leaving walks out; every frame's board must be the
// same (walks worked out for the first level would leave column 3 empty).
TEST_F(GravityTest, TheWalksLeftOutFollowANewLevelsFeedingSides) {
    StageText first;
    first.useGravity = true;
    for (int x = 0; x < 9; ++x) first.dropDirs[StageText::At(x, 8)] = R"(["U","List"])";
    StageText second = first;
    second.dropDirs[StageText::At(4, 6)] = R"(["L"])";
    second.dropDirs[StageText::At(3, 7)] = R"(["L"])";
    std::vector<std::string> traces[2];
    for (int mode = 0; mode < 2; ++mode) {
        MatchManager::AlwaysWalkGravity = mode == 0;
        engine::Random::SeedAll(5);
        LoadField(first.Json());
        ASSERT_TRUE(Settle()) << Grid();
        const std::vector<Board*> starts = match->m_ListDropStart;
        Empty(3, 5);
        Frames(60);
        LoadField(second.Json());
        ASSERT_EQ(match->m_ListDropStart, starts) << "the same starts, so only the feeding sides tell the levels apart";
        ASSERT_TRUE(Settle()) << Grid();
        for (int round = 0; round < 3; ++round) {
            Empty(3, 4);
            Empty(3, 5);
            for (int f = 0; f < 90; ++f) {
                Frames(1);
                traces[mode].push_back(Grid());
            }
        }
    }
    MatchManager::AlwaysWalkGravity = false;
    ASSERT_EQ(traces[0].size(), traces[1].size());
    for (size_t i = 0; i < traces[0].size(); ++i)
        ASSERT_EQ(traces[1][i], traces[0][i]) << "frame " << i << " of the second level";
}

// A tap on a piece hides every drop arrow: the ones that show fade out over 0.3 s, the hidden
// ones (most of the field) start no fade at all.
TEST_F(GravityTest, ATapFadesTheArrowsThatShowAndLeavesTheHiddenOnesAlone) {
    LoadField(StageText{}.Json());
    ASSERT_TRUE(Settle());
    At(4, 0)->m_GravityDisplayer->Play();
    Frames(20);  // the wave is a few cells down the column
    auto showing = [&] {
        int n = 0;
        for (Board* b : match->m_ListBoard) n += b->m_GravityDisplayer->m_target->alpha() > 0;
        return n;
    };
    const int shown = showing();
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, 81);
    const int before = engine::TweenEngine::Instance().LiveTweens();
    Item::RaiseOnClickItem(At(0, 8)->m_item);
    EXPECT_EQ(engine::TweenEngine::Instance().LiveTweens() - before, shown);
    Frames(10);
    EXPECT_EQ(showing(), shown) << "the fade takes 0.3 s";
    Frames(9);
    EXPECT_EQ(showing(), 0);
}

}  // namespace
