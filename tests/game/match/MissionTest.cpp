// Goal set-up and counting: the automatic stele goal, the four-goal limit, the order in which
// reports lower goals, type flags, and the colour pool of a stage failed again and again.
#include <memory>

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

// One row per goal kind of the level format: the count it plays with after set-up, whether the
// file gives it or the level's own pieces and panels are counted.
struct GoalSetupCase {
    const char* what;
    const char* flag;  // the stage's flag for the goal's group ("" for none)
    const char* goal;
    std::map<int, std::string> layers;  // cell -> extra layers
    std::map<int, std::string> items;   // cell -> piece type
    std::map<int, std::string> noFloor; // cell -> its only layer
    int count;                          // the goal's count in play
};

std::string L(const char* type, int defence, int value = 0) {
    return std::string(R"({"paneltype":")") + type + R"(","defence":)" + std::to_string(defence) +
           R"(,"value":)" + std::to_string(value) + "}";
}

TEST_F(MissionTest, EachGoalKindStartsWithTheCountOfItsLevel) {
    // clang-format off
    const GoalSetupCase cases[] = {
        {"a colour, from the file", "isOrderNMission", R"({"type":"OrderN","kind":"Red","count":7})", {}, {}, {}, 7},
        {"donuts, from the file", "isOrderNMission", R"({"type":"OrderN","kind":"Donut","count":4})", {}, {}, {}, 4},
        {"bread sums its defences", "isOrderNMission", R"({"type":"OrderN","kind":"Bread","count":1})",
         {{0, L("Bread_Block", 3)}, {1, L("Bread_Block", 2)}, {2, L("Cracker", 3)}}, {}, {}, 5},
        {"lolly cages sum theirs", "isOrderNMission", R"({"type":"OrderN","kind":"LollyCage","count":1})",
         {{0, L("Lolly_Cage", 2)}, {40, L("Lolly_Cage", 1)}, {41, L("Ice_Cage", 2)}}, {}, {}, 3},
        {"ice cages sum theirs", "isOrderNMission", R"({"type":"OrderN","kind":"IceCage","count":1})",
         {{0, L("Ice_Cage", 2)}, {40, L("Ice_Cage", 2)}, {41, L("Lolly_Cage", 1)}}, {}, {}, 4},
        {"crackers count panels, not defences", "isOrderNMission", R"({"type":"OrderN","kind":"Cracker","count":9})",
         {{2, L("Cracker", 3)}, {3, L("Cracker", 1)}, {4, L("Bread_Block", 2)}}, {}, {}, 2},
        {"bottle cages sum theirs", "isOrderNMission", R"({"type":"OrderN","kind":"Bottle","count":1})",
         {{10, L("Bottle_Cage", 1)}, {11, L("Bottle_Cage", 2)}}, {}, {}, 3},
        {"trees sum theirs", "isOrderNMission", R"({"type":"OrderN","kind":"S_Tree","count":1})",
         {{20, L("S_Tree", 3)}, {21, L("S_Tree", 1)}}, {{20, "None"}, {21, "None"}}, {}, 4},
        {"a panel goal off its flag keeps the file's count", "isOrderSMission",
         R"({"type":"OrderN","kind":"Bread","count":9})", {{0, L("Bread_Block", 3)}}, {}, {}, 9},
        {"time bombs count the level's time bombs", "isOrderSMission", R"({"type":"OrderS","kind":"TimeBomb","count":9})",
         {}, {{5, "TimeBomb"}, {6, "TimeBomb"}, {7, "TimeBomb"}}, {}, 3},
        {"special pieces, from the file", "isOrderSMission", R"({"type":"OrderS","kind":"Bomb","count":2})", {}, {}, {}, 2},
        {"wafers sum their floors", "isWaferMission", R"({"type":"Wafer","kind":"Wafer","count":1})",
         {{30, L("Wafer_floor", 2)}, {31, L("Wafer_floor", 1)}, {32, L("Wafer_floor", 2)}}, {}, {}, 5},
        {"food, from the file", "isFoodMission", R"({"type":"Food","kind":"Parfait","count":3})", {}, {}, {}, 3},
        {"bears, from the file", "isBearMission", R"({"type":"Bear","kind":"Bear","count":6})", {}, {}, {}, 6},
        {"ice cream sums its blocks", "isIceCreamMission", R"({"type":"IceCream","kind":"IceCream","count":1})",
         {{50, L("IceCream_Block", 2)}, {51, L("IceCream_Block", 3)}}, {{50, "None"}, {51, "None"}}, {}, 5},
        // 81 cells less the jammed ones, the fixed block and the hole.
        {"jam counts the cells it can still cover", "isJamMission", R"({"type":"Jam","kind":"Jam","count":1})",
         {{60, L("Jam", 1)}, {61, L("Jam", 1)}, {62, L("Fixed_Block", -1)}}, {{62, "None"}, {63, "None"}},
         {{63, L("Default_Empty", -1)}}, 77},
        {"a stele goal in the file keeps its count", "", R"({"type":"Stele","kind":"Stele","count":5})",
         {{10, L("Stele", 1, 10) + "," + L("Stele_Hide", 1)}, {11, L("Stele", 1, 10)}}, {}, {}, 5},
    };
    // clang-format on
    std::vector<std::unique_ptr<Stage>> keep;  // the manager keeps the stage it set up
    for (const GoalSetupCase& c : cases) {
        SCOPED_TRACE(c.what);
        StageText t;
        t.layers = c.layers;
        t.items = c.items;
        t.noFloor = c.noFloor;
        for (auto& [cell, type] : c.items) t.colorsAt[cell] = "None";
        t.extra = std::string(",") + (*c.flag ? std::string("\"") + c.flag + "\":true," : "") +
                  "\"missionInfo\":[" + c.goal + "]";
        keep.push_back(std::make_unique<Stage>(ParseStage(t.Json())));
        missions->MissionSetting(*keep.back());
        ASSERT_EQ(missions->List_MsInfo_PC.size(), 1u);
        EXPECT_EQ(missions->List_MsInfo_PC[0].count, c.count);
        EXPECT_EQ(missions->List_MsInfo_UI[0].count, c.count) << "the shown goal starts equal";
    }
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
                      CrazyCase{11, 5, {C::RED, C::YELLOW, C::GREEN, C::BLUE}, 10}),
    [](const auto& i) {
        return std::to_string(i.param.fails) + "_fails_" + std::to_string(i.param.colors) + "_colours";
    });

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
