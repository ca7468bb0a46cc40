// Conveyor belts, the jam tiling, the jewel tree, the last stele's covers and the field's outline
// band, on small fields.
#include <cmath>

#include "engine/app/Time.h"
#include "engine/render/SpriteRenderer.h"
#include "game/board/Border.h"
#include "game/board/panels/ConveyerBeltPanel.h"
#include "game/board/panels/LayeredPanels.h"
#include "game/board/panels/MultiCellPanels.h"
#include "support/Harness.h"

namespace {

using testsupport::MatchHarness;
using testsupport::StageText;

std::string Belt(const char* type, const char* in, const char* out, int start) {
    return std::string(R"({"paneltype":"ConveyerBelt","defence":0,"value":0,"addData":"{\"Type\":\")") + type +
           R"(\",\"Dir_In\":\")" + in + R"(\",\"Dir_Out\":\")" + out + R"(\",\"WaropIndex\":)" +
           std::to_string(start) + R"(}"})";
}

// A goal that is never met, so the level waits after every move.
constexpr const char* kGoal =
    R"(,"isOrderNMission":true,"missionInfo":[{"type":"OrderN","kind":"Red","count":999}],"scoreStar1":1,"scoreStar2":2,"scoreStar3":3)";

class ConveyorTest : public MatchHarness {
protected:
    // Recoloured pieces that cannot match where they stand: the belt cells get the letters given.
    void Paint(const std::map<std::pair<int, int>, ColorType>& at) {
        ScriptBoard({});
        for (auto& [xy, c] : at) At(xy.first, xy.second)->m_item->SetColor(c);
    }
};

TEST_F(ConveyorTest, AnOpenBeltCarriesEachPieceOneCellAndRecyclesTheOneRunningOff) {
    StageText t;
    const int s = StageText::At(3, 4);
    t.layers[s] = Belt("Start", "Left", "Right", s);
    t.layers[s + 1] = Belt("Mid", "Left", "Right", s);
    t.layers[s + 2] = Belt("End", "Left", "Right", s);
    t.extra = kGoal;
    ASSERT_TRUE(Play(t.Json()));
    Paint({{{3, 4}, ColorType::RED}, {{4, 4}, ColorType::GREEN}, {{5, 4}, ColorType::BLUE}});
    Item* a = At(3, 4)->m_item;
    Item* b = At(4, 4)->m_item;
    Item* c = At(5, 4)->m_item;
    const int goalBefore = missions->List_MsInfo_PC[0].count;
    match->BookMove(nullptr, nullptr, false);
    // Every slide of the move ends in one frame.
    std::vector<int64_t> arrivals;
    ASSERT_TRUE(RunUntil([&] { return match->m_StepType == StepType::ConveyerBelt; }, 120));
    const int64_t begin = engine::Time::frameCount();
    ASSERT_TRUE(RunUntil([&] { return match->m_StepType != StepType::ConveyerBelt; }, 120));
    EXPECT_EQ(engine::Time::frameCount() - begin, 36 + 1) << "one cell in 0.6 s, then the step moves on";
    EXPECT_EQ(At(4, 4)->m_item, a);
    EXPECT_EQ(At(5, 4)->m_item, b);
    ASSERT_NE(At(3, 4)->m_item, nullptr);
    EXPECT_EQ(At(3, 4)->m_item->m_Color, ColorType::BLUE) << "the start takes a copy of the piece that ran off";
    EXPECT_FALSE(c->gameObject()->activeSelf()) << "the piece that ran off went back to the pool";
    for (Board* bd : {At(3, 4), At(4, 4), At(5, 4)}) {
        engine::Vec3 p = bd->m_item->transform()->position(), want = bd->GetBoardPos();
        EXPECT_NEAR(p.x, want.x, 1e-4f);
        EXPECT_NEAR(p.y, want.y, 1e-4f);
    }
    for (ConveyerBeltPanel* belt : Board::ListConveyerBeltPanel) EXPECT_FALSE(belt->m_ArrowOn);
    ASSERT_TRUE(RunUntilWait());
    EXPECT_EQ(missions->List_MsInfo_PC[0].count, goalBefore);  // nothing counted for a goal
}

TEST_F(ConveyorTest, AClosedLoopRotatesItsPiecesAndTheTurningCellsAreDrawnAsTurns) {
    StageText t;
    // (2,2) -> (3,2) -> (3,3) -> (2,3) -> back to (2,2), clockwise.
    const int tl = StageText::At(2, 2), tr = StageText::At(3, 2), br = StageText::At(3, 3), bl = StageText::At(2, 3);
    t.layers[tl] = Belt("Mid", "Bottom", "Right", tl);
    t.layers[tr] = Belt("Mid", "Left", "Bottom", tl);
    t.layers[br] = Belt("Mid", "Top", "Left", tl);
    t.layers[bl] = Belt("Mid", "Right", "Top", tl);
    t.extra = kGoal;
    ASSERT_TRUE(Play(t.Json()));
    Paint({{{2, 2}, ColorType::RED}, {{3, 2}, ColorType::YELLOW}, {{3, 3}, ColorType::RED}, {{2, 3}, ColorType::YELLOW}});
    Item* p[4] = {At(2, 2)->m_item, At(3, 2)->m_item, At(3, 3)->m_item, At(2, 3)->m_item};
    match->BookMove(nullptr, nullptr, false);
    ASSERT_TRUE(RunUntilWait());
    EXPECT_EQ(At(3, 2)->m_item, p[0]);
    EXPECT_EQ(At(3, 3)->m_item, p[1]);
    EXPECT_EQ(At(2, 3)->m_item, p[2]);
    EXPECT_EQ(At(2, 2)->m_item, p[3]);
    // A turn entered from the top and left through the left side is the turning picture at -90;
    // entered from the left and left through the top it is the mirrored one.
    auto* turn = At(3, 3)->GetConveyerBeltPanel();
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(turn->m_SpriteRender->sprite(), turn->List_Sprite[1]);
    EXPECT_FLOAT_EQ(turn->m_SpriteRender->transform()->localRotationZ(), -90.0f);
    EXPECT_FALSE(turn->m_SpriteRender->flipY());
}

TEST_F(ConveyorTest, AnEmptyEndLeavesTheStartEmptyForTheRefill) {
    StageText t;
    const int s = StageText::At(3, 6);
    t.layers[s] = Belt("Start", "Left", "Right", s);
    t.layers[s + 1] = Belt("Mid", "Left", "Right", s);
    t.layers[s + 2] = Belt("End", "Left", "Right", s);
    t.extra = kGoal;
    ASSERT_TRUE(Play(t.Json()));
    // Empty the end by hand between moves (its refill would come only at the next cascade).
    Board* end = At(5, 6);
    end->ItemDestroy();
    Item* a = At(3, 6)->m_item;
    for (ConveyerBeltPanel* belt : Board::ListConveyerBeltPanel) belt->ConveyerBeltInItSetting();
    int done = 0;
    for (ConveyerBeltPanel* belt : Board::ListConveyerBeltPanel) belt->ConveyerBeltMove([&done] { ++done; });
    EXPECT_EQ(At(3, 6)->m_item, nullptr) << "the start has nothing to recycle";
    RunUntil([&] { return done == 3; }, 120);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(At(4, 6)->m_item, a);
}

class JamTilingTest : public MatchHarness {};

TEST_F(JamTilingTest, TheTileAndItsCornersFollowTheJamNeighbours) {
    StageText t;
    t.extra = kGoal;
    ASSERT_TRUE(Play(t.Json()));
    auto jam = [&](int x, int y) {
        At(x, y)->JamPanelCreate(0);
        Frames(1);
    };
    jam(4, 4);
    auto* p = At(4, 4)->GetPanel<JamPanel>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_tile, 0);
    jam(5, 4);  // right
    EXPECT_EQ(p->m_tile, 1);
    EXPECT_FLOAT_EQ(p->m_tileRot, -270.0f);
    jam(4, 5);  // right and below, nothing below-right: the corner tile with its inner corner
    EXPECT_EQ(p->m_tile, 2);
    EXPECT_FLOAT_EQ(p->m_tileRot, 0.0f);
    ASSERT_EQ(p->List_SpriteEdge.size(), 4u);
    EXPECT_TRUE(p->List_SpriteEdge[2]->activeSelf());
    EXPECT_FALSE(p->List_SpriteEdge[0]->activeSelf());
    jam(5, 5);  // the diagonal fills: the inner corner goes in the next frame
    EXPECT_FALSE(p->List_SpriteEdge[2]->activeSelf());
    jam(4, 3);
    jam(3, 4);
    EXPECT_EQ(p->m_tile, 5);
    EXPECT_EQ(p->m_SpriteRender->sprite(), p->List_Sprite[5]);
    // Each jam laid counted for a jam goal once (the stage has none: nothing to count).
    EXPECT_EQ(missions->List_MsInfo_PC[0].count, 999);
}

class MultiCellTest : public MatchHarness {};

TEST_F(MultiCellTest, TheLastSteleTakesEveryCoverLeftWithIt) {
    StageText t;
    const int a = StageText::At(1, 1);
    const std::string stele = R"({"paneltype":"Stele","defence":1,"value":)" + std::to_string(a) + "}";
    t.layers[a] = stele + R"(,{"paneltype":"Stele_Hide","defence":1,"value":0})";
    t.layers[a + 1] = stele;  // a cell of the shape without a cover does not hold it back
    t.layers[StageText::At(6, 6)] = R"({"paneltype":"Stele_Hide","defence":2,"value":0})";
    t.extra = kGoal;
    ASSERT_TRUE(Play(t.Json()));
    ASSERT_EQ(missions->List_MsInfo_PC[0].kind, MissionKind::Stele);
    const int scoreBefore = match->GameScore;
    At(1, 1)->Brust(false, 0, true, false);
    ASSERT_TRUE(RunUntil([&] { return AllIdle() && Waiting(); }));
    EXPECT_EQ(missions->List_MsInfo_PC[0].count, 0);
    EXPECT_EQ(At(1, 1)->GetPanel(PanelType::Stele), nullptr);
    EXPECT_EQ(At(2, 1)->GetPanel(PanelType::Stele), nullptr);
    EXPECT_EQ(At(6, 6)->GetPanel(PanelType::Stele_Hide), nullptr) << "the other cover stays";
    EXPECT_FALSE(At(6, 6)->IsSteleHide);
    EXPECT_GE(match->GameScore - scoreBefore, 1000);  // the stele's own score
}

TEST_F(MultiCellTest, AJewelTreeLightsOneJewelPerHitAndTheFourthHandsOutItsPieces) {
    StageText t;
    const int a = StageText::At(3, 3);
    t.layers[a] = R"({"paneltype":"JewelTree_A","defence":1,"value":0})";
    t.layers[a + 1] = R"({"paneltype":"JewelTree_B","defence":0,"value":0})";
    t.layers[a + 9] = R"({"paneltype":"JewelTree_C","defence":0,"value":0})";
    t.layers[a + 10] = R"({"paneltype":"JewelTree_D","defence":0,"value":0})";
    for (int c : {a, a + 1, a + 9, a + 10}) t.items[c] = "None";
    t.extra = std::string(kGoal) +
              R"(,"JewelTreeItem":["Bomb","Bomb","Line_C","Line_C"],"JewelTreeItemColor":["RED","RED","BLUE","BLUE"])";
    ASSERT_TRUE(Play(t.Json()));
    auto* tree = At(3, 3)->GetPanel<JewelTreePanel>();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->m_ListJewel.size(), 4u);
    EXPECT_EQ(At(4, 4)->GetPanel<JewelTreePanel>(), tree);
    for (int hit = 1; hit <= 3; ++hit) {
        At(hit % 2 ? 4 : 3, 4)->Brust(false, 0, true, false);
        ASSERT_TRUE(RunUntil([&] { return AllIdle() && Waiting(); }));
        EXPECT_EQ(tree->JewelCnt, hit);
    }
    const int bombsBefore = Count(ItemType::Bomb), crossesBefore = Count(ItemType::Line_C);
    At(3, 3)->Brust(false, 0, true, false);
    ASSERT_TRUE(RunUntil([&] { return tree->IsProcess; }, 10));
    ASSERT_TRUE(RunUntil([&] { return !tree->IsProcess; }, 600));
    EXPECT_EQ(tree->JewelCnt, 0);
    // The four prepared pieces have just replaced four plain pieces of the board.
    EXPECT_EQ(Count(ItemType::Bomb) - bombsBefore, 2);
    EXPECT_EQ(Count(ItemType::Line_C) - crossesBefore, 2);
    ASSERT_TRUE(RunUntil([&] { return AllIdle() && Waiting(); }));
    EXPECT_EQ(At(3, 3)->GetPanel<JewelTreePanel>(), tree) << "the tree stays for the whole level";
}

// ---- the outline band ---------------------------------------------------------------------------

using P = Border::Point;

std::vector<P> Field(const std::vector<std::string>& rows) {
    std::vector<P> out;
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; x < int(rows[size_t(y)].size()); ++x)
            if (rows[size_t(y)][size_t(x)] == '#') out.push_back({x, y});
    return out;
}

TEST(BorderTest, LoopsRoundIslandsAndEnclosedHolesOnly) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int loops;
    };
    // clang-format off
    const Case cases[] = {
        {"full field", {"#########", "#########", "#########", "#########", "#########", "#########", "#########", "#########", "#########"}, 1},
        {"one hole in the middle", {"#########", "#########", "#########", "#########", "####.####", "#########", "#########", "#########", "#########"}, 2},
        {"two blocks touching at a corner", {"##....", "##....", "..##..", "..##.."}, 1},
        {"two holes touching at a corner", {"######", "#.####", "##.###", "######"}, 3},
        {"a notch in the side", {"######", "...###", "######"}, 1},
        {"two islands", {"##...##", "##...##"}, 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int loops = 0;
        engine::Mesh m = Border::CreateBorderMesh(Field(c.rows), 0.72f, 0.07f, 0.15f, 3, &loops);
        EXPECT_EQ(loops, c.loops);
        EXPECT_FALSE(m.vertices.empty());
        EXPECT_EQ(m.vertices.size(), m.uv.size());
        for (int i : m.triangles) ASSERT_LT(size_t(i), m.vertices.size());
    }
}

TEST(BorderTest, CornersRoundIntoThreePointsAndStraightRunsKeepOne) {
    // A 2 x 1 block: its outline has four corners and two straight points on the long sides.
    const std::vector<engine::Vec3> loop = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    std::vector<engine::Vec3> r = Border::MakeRound(loop, 0.1f);
    EXPECT_EQ(r.size(), size_t(4 * 3 + 2 + 1));
    EXPECT_NEAR(r[0].y, 0.1f, 1e-5f);  // the first corner starts at radius before it, towards the last point
    EXPECT_NEAR(r[1].x, 0.03f, 1e-5f);
    EXPECT_NEAR(r[1].y, 0.03f, 1e-5f);
    EXPECT_NEAR(r[2].x, 0.1f, 1e-5f);
    EXPECT_EQ(r.back().x, r.front().x);
    EXPECT_EQ(r.back().y, r.front().y);
}

TEST(BorderTest, TheTextureRepeatsAWholeNumberOfTimesAndMitresKeepTheWidth) {
    // A loop of length 10.4 with three repeats per unit runs u from 0 to 30.
    const std::vector<engine::Vec3> loop = {{0, 0, 0}, {3.2f, 0, 0}, {3.2f, 2, 0}, {0, 2, 0}, {0, 0, 0}};
    engine::Mesh m = Border::CreateLineMesh(loop, 0.2f, 3, false, true, false, Border::LineOffset::Centered);
    ASSERT_EQ(m.vertices.size(), 10u);
    EXPECT_FLOAT_EQ(m.uv.front().x, 0.0f);
    EXPECT_NEAR(m.uv.back().x, 30.0f, 1e-4f);
    EXPECT_EQ(m.triangles.size(), size_t(6 * 4));
    // The right-angle corner gets a mitre of width / 2 * sqrt(2) each way.
    const engine::Vec3 d = m.vertices[3] - loop[1];
    EXPECT_NEAR(d.Length(), 0.1f * std::sqrt(2.0f), 1e-4f);
}

TEST(BorderTest, DegenerateInputNeverDividesByZeroNorWalksForEver) {
    // Points on top of each other, a turn back on itself, a single cell.
    const std::vector<engine::Vec3> same = {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}};
    engine::Mesh a = Border::CreateLineMesh(same, 0.2f, 3, false, true, false, Border::LineOffset::Centered);
    const std::vector<engine::Vec3> back = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    engine::Mesh b = Border::CreateLineMesh(back, 0.2f, 3, false, true, false, Border::LineOffset::Centered);
    for (const engine::Mesh* m : {&a, &b})
        for (size_t i = 0; i < m->vertices.size(); ++i) {
            EXPECT_TRUE(std::isfinite(m->vertices[i].x) && std::isfinite(m->vertices[i].y));
            EXPECT_TRUE(std::isfinite(m->uv[i].x));
        }
    int loops = 0;
    Border::CreateBorderMesh({{4, 4}}, 0.72f, 0.07f, 0.15f, 3, &loops);
    EXPECT_EQ(loops, 1);
    // The component's own settings draw along the cells of the field.
    Border defaults;
    EXPECT_FLOAT_EQ(defaults.BlockPixel * 0.01f, 0.72f);
    EXPECT_GT(defaults.lineWidth, 0);
}

}  // namespace
