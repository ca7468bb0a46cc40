// What a move's obstacle steps do to the board: a time bomb counts down, a chameleon and a
// piece on a magic-colour panel change colour, ice cream spreads onto a neighbour every so
// many moves; pieces away from them stay as they were.
#include "game/board/panels/LayeredPanels.h"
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
    auto* bomb = dynamic_cast<TimeBombItem*>(Put(8, 0, ItemType::TimeBomb, ColorType::YELLOW));
    ASSERT_NE(bomb, nullptr);
    bomb->Set_TimeBombCnt(5);
    Item* chameleon = Put(4, 2, ItemType::Chameleon, ColorType::BLUE);
    ASSERT_NE(chameleon, nullptr);
    Item* onMagic = At(6, 2)->m_item;
    ASSERT_NE(onMagic, nullptr);
    const ColorType magicBefore = onMagic->m_Color;
    Item* bystander = At(8, 2)->m_item;
    const ColorType bystanderBefore = bystander->m_Color;

    RedThree();
    ASSERT_TRUE(RunUntilWait());

    EXPECT_EQ(bomb->m_TimeBombCnt(), 4) << "a time bomb loses one turn per move";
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
    EXPECT_EQ(bomb->m_TimeBombCnt(), 4);
    EXPECT_EQ(chameleon->m_Color, chameleonNow);
}

// Ice cream spreads after every `IceCream_Interval` moves that did not hit it: one plain piece
// beside it becomes an ice-cream block of the same defence, and the ice-cream goal grows by it.
TEST_F(ObstacleStepTest, IceCreamSpreadsEverySecondMoveOntoANeighbour) {
    StageText t;
    t.layers[StageText::At(6, 2)] = R"({"paneltype":"IceCream_Block","defence":2,"value":0})";
    t.items[StageText::At(6, 2)] = "None";
    t.colorsAt[StageText::At(6, 2)] = "None";
    t.extra = R"(,"isIceCreamMission":true,"IceCream_Interval":2,"IceCreamCreator_Interval":99,)"
              R"("missionInfo":[{"type":"IceCream","kind":"IceCream","count":1}])";
    ASSERT_TRUE(Play(t.Json()));
    auto iceCells = [&] {
        std::vector<int> out;
        for (Board* b : match->m_ListBoard)
            if (b->GetPanel<IceCreamPanel>()) out.push_back(b->Index());
        return out;
    };
    ASSERT_EQ(iceCells(), std::vector<int>{StageText::At(6, 2)});
    ASSERT_EQ(missions->List_MsInfo_PC.size(), 1u);
    EXPECT_EQ(missions->List_MsInfo_PC[0].count, 2) << "the goal is the blocks' defence";

    RedThree();
    ASSERT_TRUE(RunUntilWait());
    EXPECT_EQ(iceCells().size(), 1u) << "one move is not yet enough";
    EXPECT_EQ(missions->List_MsInfo_PC[0].count, 2);

    RedThree();
    ASSERT_TRUE(RunUntilWait());
    const std::vector<int> ice = iceCells();
    ASSERT_EQ(ice.size(), 2u) << "the second move spreads it";
    const int grown = ice[0] == StageText::At(6, 2) ? ice[1] : ice[0];
    const std::vector<int> neighbours = {StageText::At(6, 1), StageText::At(6, 3), StageText::At(5, 2),
                                         StageText::At(7, 2)};
    EXPECT_NE(std::find(neighbours.begin(), neighbours.end(), grown), neighbours.end()) << "cell " << grown;
    Board* g = match->m_ListBoard[size_t(grown)];
    EXPECT_EQ(g->m_item, nullptr) << "the piece it grew over is gone";
    EXPECT_EQ(g->GetPanel<IceCreamPanel>()->Defence, 2);
    EXPECT_EQ(missions->List_MsInfo_PC[0].count, 4) << "the goal grows by the new block's defence";
}

}  // namespace
