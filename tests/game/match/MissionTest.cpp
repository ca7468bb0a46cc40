// Goal set-up and counting: the automatic stele goal, the four-goal limit, the order in which
// reports lower goals, type flags, and the colour pool of a stage failed again and again.
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "support/Harness.h"

namespace {

using testsupport::MatchHarness;
using testsupport::StageText;

class MissionTest : public MatchHarness {
protected:
    void Report(MissionType t, MissionKind k, int n = 1) {
        for (int i = 0; i < n; ++i) missions->MissionApply(nullptr, t, k);
    }
};

TEST_F(MissionTest, ReportsLowerTheFirstOpenGoalOfTheirKindAndTheShownCountLags) {
    ASSERT_TRUE(Play(LevelJson(
        5, 20,
        R"({"type":"OrderN","kind":"Red","count":2},{"type":"OrderN","kind":"Blue","count":1},{"type":"OrderN","kind":"Red","count":2})")));
    Report(MissionType::OrderN, MissionKind::Red, 3);
    EXPECT_EQ(missions->List_MsInfo_PC[0].count, 0);
    EXPECT_EQ(missions->List_MsInfo_PC[2].count, 1);
    EXPECT_EQ(missions->List_MsInfo_UI[0].count, 2);    // the icons are still flying
    Report(MissionType::OrderN, MissionKind::Blue, 2);  // the second Blue has no open goal
    EXPECT_EQ(missions->List_MsInfo_PC[1].count, 0);
    RunUntil([] { return false; }, 180);
    EXPECT_EQ(missions->List_MsInfo_UI[0].count, 0);
    EXPECT_EQ(missions->List_MsInfo_UI[1].count, 0);
    EXPECT_EQ(missions->List_MsInfo_UI[2].count, 1);
    EXPECT_EQ(screen3->m_missionSlots[2].count, 1);
    EXPECT_FALSE(missions->CheckMissionClear());
    Report(MissionType::OrderN, MissionKind::Red);
    EXPECT_TRUE(missions->CheckMissionClear());
}

TEST_F(MissionTest, AGoalWhoseTypeFlagIsOffNeverMoves) {
    StageText t;
    t.extra = R"(,"missionInfo":[{"type":"OrderN","kind":"Red","count":5}])";
    ASSERT_TRUE(Play(t.Json()));
    Report(MissionType::OrderN, MissionKind::Red, 3);
    EXPECT_EQ(missions->List_MsInfo_PC[0].count, 5);
}

TEST_F(MissionTest, StelesMakeTheirOwnFirstGoalAndOnlyFourGoalsArePlayed) {
    StageText t;
    // Two 2x1 steles anchored on cells 10 and 30 (value = the anchor's index).
    const std::string cover = R"(,{"paneltype":"Stele_Hide","defence":1,"value":0})";
    t.layers[10] = R"({"paneltype":"Stele","defence":1,"value":10})" + cover;
    t.layers[11] = R"({"paneltype":"Stele","defence":1,"value":10})";
    t.layers[30] = R"({"paneltype":"Stele","defence":1,"value":30})" + cover;
    t.layers[31] = R"({"paneltype":"Stele","defence":1,"value":30})";
    t.extra =
        R"(,"isOrderNMission":true,"missionInfo":[{"type":"OrderN","kind":"Red","count":5},{"type":"OrderN","kind":"Blue","count":5},{"type":"OrderN","kind":"Green","count":5},{"type":"OrderN","kind":"Yellow","count":5}])";
    StartLevel(t.Json());
    ASSERT_EQ(missions->List_MsInfo_PC.size(), 4u);
    EXPECT_EQ(missions->List_MsInfo_PC[0].kind, MissionKind::Stele);
    EXPECT_EQ(missions->List_MsInfo_PC[0].count, 2);
    EXPECT_EQ(missions->List_MsInfo_PC[3].kind, MissionKind::Green);
    EXPECT_EQ(screen3->m_missionSlots.size(), 4u);
}

TEST_F(MissionTest, PanelGoalsAreCountedFromTheLevel) {
    StageText t;
    t.layers[0] = R"({"paneltype":"Bread_Block","defence":3,"value":0})";
    t.layers[1] = R"({"paneltype":"Bread_Block","defence":2,"value":0})";
    t.layers[2] = R"({"paneltype":"Cracker","defence":3,"value":0})";
    t.layers[3] = R"({"paneltype":"Cracker","defence":1,"value":0})";
    t.extra =
        R"(,"isOrderNMission":true,"missionInfo":[{"type":"OrderN","kind":"Bread","count":1},{"type":"OrderN","kind":"Cracker","count":1}])";
    StartLevel(t.Json());
    ASSERT_EQ(missions->List_MsInfo_PC.size(), 2u);
    EXPECT_EQ(missions->List_MsInfo_PC[0].count, 5);
    EXPECT_EQ(missions->List_MsInfo_PC[1].count, 2);
}

// The colour pool of a stage by the failures in a row (no game data: set the record directly).
struct CrazyCase {
    int fails;
    int colors;
    std::vector<ColorType> pool;
    int prob;
};

class CrazyPoolTest : public MatchHarness, public ::testing::WithParamInterface<CrazyCase> {};

TEST_P(CrazyPoolTest, PoolAndRareColour) {
    const CrazyCase& c = GetParam();
    StageText t;
    t.colors = c.colors;
    // Orange is counted by an order goal, so it is never removed or made rare.
    t.extra = R"(,"isOrderNMission":true,"missionInfo":[{"type":"OrderN","kind":"Orange","count":5}])";
    match->m_CSD = ParseStage(t.Json());
    match->StageSetting();
    match->m_CrazyColorProb = 0;
    GameData data;
    data.SSD_GetData(match->m_StageIndex).m_failCnt = c.fails;
    // CrazyLevelSetting reads the record through the app shell's data; the object is never
    // started (no frame runs), so its start-up does not begin.
    GameManager* gm = engine::GameObject::Create("gm-data")->AddComponent<GameManager>();
    gm->m_GameData = std::make_unique<GameData>(data);
    match->CrazyLevelSetting();
    EXPECT_EQ(match->m_AppearColor, c.pool);
    EXPECT_EQ(match->m_CrazyColorProb, c.prob);
    if (c.prob >= 10) {
        for (int i = 0; i < 500; ++i) EXPECT_NE(match->GetRandomColor(), c.pool.back());
    }
}

using C = ColorType;
INSTANTIATE_TEST_SUITE_P(
    Fails, CrazyPoolTest,
    ::testing::Values(CrazyCase{3, 6, {C::RED, C::YELLOW, C::GREEN, C::BLUE, C::PURPLE, C::ORANGE}, 0},
                      CrazyCase{4, 6, {C::RED, C::YELLOW, C::GREEN, C::BLUE, C::ORANGE, C::PURPLE}, 3},
                      CrazyCase{9, 6, {C::RED, C::YELLOW, C::GREEN, C::ORANGE, C::BLUE}, 8},
                      CrazyCase{9, 4, {C::RED, C::YELLOW, C::GREEN, C::BLUE}, 8},
                      CrazyCase{11, 5, {C::RED, C::YELLOW, C::GREEN, C::BLUE}, 10}));

}  // namespace

namespace {

TEST_F(MissionTest, FoodsInTheFileUseTheBudgetAndNoFoodSpawnsOnceItIsSpent) {
    StageText t;
    t.items[4] = "Misson_Food1";
    t.colorsAt[4] = "None";
    t.extra = R"(,"isFoodMission":true,"food_MaxExist":5,"food_Interval":0,"food_SpawnCnt":5,)"
              R"("missionInfo":[{"type":"Food","kind":"StrawberryCake","count":2}])";
    StartLevel(t.Json());
    ASSERT_EQ(missions->List_MsInfo_Food.size(), 1u);
    EXPECT_EQ(missions->List_MsInfo_Food[0].count, 1);  // one of the two is on the board already
    Board* spawn = At(0, 0);
    spawn->ItemDestroy();
    EXPECT_TRUE(missions->CreatFoodItem(spawn, false));
    EXPECT_EQ(spawn->m_item ? spawn->m_item->m_ItemType : ItemType::None, ItemType::Misson_Food1);
    Board* other = At(8, 0);
    other->ItemDestroy();
    EXPECT_FALSE(missions->CreatFoodItem(other, false));
    EXPECT_EQ(missions->List_MsInfo_Food[0].count, 0);
}

}  // namespace
