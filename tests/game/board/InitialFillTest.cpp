// The first pieces of a level: the file's pieces and colours, random colours re-rolled out of
// every match, fixed colours kept, the same fill for the same seed.
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "support/BoardFixture.h"

namespace {

using testsupport::StageText;

class InitialFillTest : public testsupport::BoardFixture {
protected:
    int RandomCellsInAMatch(const Stage& st) {
        int n = 0;
        for (Board* b : match->m_ListBoard)
            if (st.colors[size_t(b->Index())] == ColorType::Rnd && b->m_item && !b->FindMatchesAround().empty()) ++n;
        return n;
    }
    // The fill as the level start runs it, up to the move check.
    void Fill(const StageText& t) {
        LoadField(t.Json(), false);
        Stage& st = *match->m_CSD;
        match->GenerateNewItems(st, false);
        for (int i = 0; i < 100 && match->MatchsCheckAndChange(st); ++i) {
        }
    }
};

TEST_F(InitialFillTest, RandomColoursNeverStartInAMatch) {
    for (int colors : {3, 4, 6}) {
        for (uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
            engine::Random::SeedAll(seed);
            StageText t;
            t.colors = colors;
            Fill(t);
            EXPECT_EQ(RandomCellsInAMatch(*match->m_CSD), 0) << colors << " colours, seed " << seed << "\n" << Grid();
            for (Board* b : match->m_ListBoard) {
                ASSERT_NE(b->m_item, nullptr);
                const int c = static_cast<int>(b->m_item->m_Color);
                EXPECT_TRUE(c >= 1 && c <= colors) << c;
            }
        }
    }
}

TEST_F(InitialFillTest, FixedColoursStayAndARandomPieceBesideThemIsReRolled) {
    StageText t;
    // Three fixed reds in a row stay a match.
    for (int x = 0; x < 3; ++x) t.colorsAt[StageText::At(x, 0)] = "RED";
    // Three fixed blues of a square: the random fourth cell may not complete it.
    t.colorsAt[StageText::At(5, 5)] = "BLUE";
    t.colorsAt[StageText::At(6, 5)] = "BLUE";
    t.colorsAt[StageText::At(5, 6)] = "BLUE";
    t.items[StageText::At(7, 7)] = "None";
    for (uint64_t seed : {11u, 12u, 13u, 14u}) {
        engine::Random::SeedAll(seed);
        Fill(t);
        for (int x = 0; x < 3; ++x) EXPECT_EQ(At(x, 0)->m_item->m_Color, ColorType::RED);
        EXPECT_NE(At(6, 6)->m_item->m_Color, ColorType::BLUE) << "seed " << seed;
        EXPECT_EQ(At(7, 7)->m_item, nullptr);
        EXPECT_EQ(RandomCellsInAMatch(*match->m_CSD), 0);
    }
}

TEST_F(InitialFillTest, TheFilesPiecesAreMadeWhereTheyStand) {
    StageText t;
    t.items[StageText::At(2, 2)] = "Line_X";
    t.colorsAt[StageText::At(2, 2)] = "GREEN";
    t.items[StageText::At(3, 3)] = "Spiral";
    t.colorsAt[StageText::At(3, 3)] = "None";
    t.layers[StageText::At(4, 4)] = R"({"paneltype":"Fixed_Block","defence":1,"value":0})";
    Fill(t);
    EXPECT_EQ(At(2, 2)->m_item->m_ItemType, ItemType::Line_X);
    EXPECT_EQ(At(2, 2)->m_item->m_Color, ColorType::GREEN);
    EXPECT_EQ(At(3, 3)->m_item->m_ItemType, ItemType::Spiral);
    EXPECT_EQ(At(4, 4)->m_item, nullptr);  // the file's Normal on a fixed cell makes nothing
    for (Board* b : match->m_ListBoard)
        if (b->m_item) {
            EXPECT_NEAR(engine::Vec3::Distance(b->m_item->transform()->position(), b->GetBoardPos()), 0, 1e-4f);
        }
    ASSERT_TRUE(Settle());
}

TEST_F(InitialFillTest, ASeededFillIsTheSameEveryRun) {
    auto fillWith = [&](uint64_t seed) {
        engine::Random::SeedAll(seed);
        Fill(StageText{});
        return Grid();
    };
    const std::string a = fillWith(77);
    const std::string b = fillWith(78);
    EXPECT_EQ(fillWith(77), a);
    EXPECT_NE(a, b);
}

TEST_F(InitialFillTest, OneColourInPlayEndsTheReRollAndARingsFeederIsReColoured) {
    StageText one;
    one.colors = 1;
    LoadField(one.Json(), false);
    Stage& st = *match->m_CSD;
    match->GenerateNewItems(st, false);
    EXPECT_FALSE(match->MatchsCheckAndChange(st));  // nothing else to draw: no change, no endless loop

    // The routine of the level start settles too and hands over to the move check.
    LoadField(one.Json(), false);
    match->StartRoutine(match->RegenMatches(*match->m_CSD, false));
    Frames(3);
    for (Board* b : match->m_ListBoard) EXPECT_EQ(b->m_item->m_Color, ColorType::RED);

    StageText ring;
    ring.layers[StageText::At(4, 5)] = R"({"paneltype":"Ring","defence":3,"value":0})";
    ring.items[StageText::At(4, 5)] = "None";
    ring.colorsAt[StageText::At(4, 4)] = "GREEN";
    Fill(ring);
    EXPECT_NE(At(4, 4)->m_item->m_Color, ColorType::GREEN);
}

}  // namespace
