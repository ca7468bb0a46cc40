// What the obstacle steps after a move do to the board: a chameleon and a piece on a
// magic-colour panel change colour; pieces away from them stay as they were.
#include "support/Harness.h"

namespace {

using testsupport::MatchHarness;
using testsupport::StageText;

class ObstacleStepTest : public MatchHarness {
protected:
    // The level of the flow tests with a magic-colour panel under (6, 2).
    bool PlayWithMagicColour() {
        StageText t;
        t.layers[StageText::At(6, 2)] = R"({"paneltype":"MagicColor","defence":1,"value":0})";
        t.extra = R"(,"isOrderNMission":true,"missionInfo":[{"type":"OrderN","kind":"Red","count":99}])"
                  R"(,"scoreStar1":100,"scoreStar2":2000,"scoreStar3":4000)";
        return Play(t.Json());
    }
    // A swap that makes a plain red three at the bottom left, away from the obstacles.
    void RedThree() {
        ScriptBoard({".........", ".........", ".........", ".........", ".........", ".........",
                     "..R......", "RR.......", "........."});
        Swap(2, 6, 2, 7);
    }
};

TEST_F(ObstacleStepTest, AfterAMoveTheObstaclesChangeTheirCellsAndNothingElse) {
    ASSERT_TRUE(PlayWithMagicColour());
    ScriptBoard({});
    Item* chameleon = Put(4, 2, ItemType::Chameleon, ColorType::BLUE);
    ASSERT_NE(chameleon, nullptr);
    Item* onMagic = At(6, 2)->m_item;
    ASSERT_NE(onMagic, nullptr);
    const ColorType magicBefore = onMagic->m_Color;
    Item* bystander = At(8, 2)->m_item;
    const ColorType bystanderBefore = bystander->m_Color;

    RedThree();
    ASSERT_TRUE(RunUntilWait());

    ASSERT_EQ(At(4, 2)->m_item, chameleon) << "the chameleon stays in its cell";
    EXPECT_NE(chameleon->m_Color, ColorType::BLUE) << "and takes another colour";
    EXPECT_NE(chameleon->m_Color, ColorType::None);
    ASSERT_EQ(At(6, 2)->m_item, onMagic);
    EXPECT_NE(onMagic->m_Color, magicBefore) << "the piece on the magic-colour panel changes colour";
    EXPECT_FLOAT_EQ(onMagic->transform()->localScale().x, 1.0f) << "and is back to its size";
    ASSERT_EQ(At(8, 2)->m_item, bystander);
    EXPECT_EQ(bystander->m_Color, bystanderBefore) << "a piece beside them keeps its colour";

    // A swing-back is not a move: nothing changes.
    const ColorType chameleonNow = chameleon->m_Color;
    Swap(0, 0, 1, 0);
    ASSERT_TRUE(RunUntilWait());
    EXPECT_EQ(chameleon->m_Color, chameleonNow);
}

}  // namespace
