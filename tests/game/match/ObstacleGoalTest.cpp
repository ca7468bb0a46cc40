// Every obstacle and goal piece of the level format, one row each: it takes its hits, shows its
// layers, reports its goal, and a stage whose only goal it is ends in the result window.
//
// The obstacle sits in the top row and no column spawns, so a hit never brings new pieces in and
// nothing but the test's own hits touches it.
#include "engine/render/SpriteRenderer.h"
#include "game/board/panels/LayeredPanels.h"
#include "game/board/panels/MultiCellPanels.h"
#include "support/Harness.h"

namespace {

using testsupport::MatchHarness;
using testsupport::StageText;

class ObstacleGoalTest : public MatchHarness {};

std::string Layer(const char* type, int def, int value = 0) {
    return std::string(R"({"paneltype":")") + type + R"(","defence":)" + std::to_string(def) + R"(,"value":)" +
           std::to_string(value) + "}";
}

struct Row {
    const char* name;
    std::map<int, std::string> layers;  // extra layers by cell
    std::map<int, std::string> items;   // pieces by cell
    const char* flag;                   // the goal type's stage flag
    const char* goal;                   // the goal (its count is recounted from the level where it is)
    std::vector<int> hits;              // cells hit, in order
    PanelType panel;                    // the layer watched (Default_Full: none)
    int goalAtStart;
};

TEST_F(ObstacleGoalTest, EachKindTakesItsHitsReportsItsGoalAndItsStageCanBeWon) {
    const int c = StageText::At(4, 0), d = StageText::At(5, 0);
    // clang-format off
    const Row rows[] = {
        {"ice cage",   {{c, Layer("Ice_Cage", 2)}},       {}, "isOrderNMission", R"({"type":"OrderN","kind":"IceCage","count":0})",   {c, c},    PanelType::Ice_Cage, 2},
        {"lolly cage", {{c, Layer("Lolly_Cage", 2)}},     {}, "isOrderNMission", R"({"type":"OrderN","kind":"LollyCage","count":0})", {c, c},    PanelType::Lolly_Cage, 2},
        {"bread",      {{c, Layer("Bread_Block", 3)}},    {{c, "None"}}, "isOrderNMission", R"({"type":"OrderN","kind":"Bread","count":0})", {c, c, c}, PanelType::Bread_Block, 3},
        {"ice cream",  {{c, Layer("IceCream_Block", 1)}}, {{c, "None"}}, "isIceCreamMission", R"({"type":"IceCream","kind":"IceCream","count":0})", {c}, PanelType::IceCream_Block, 1},
        {"tree",       {{c, Layer("S_Tree", 2)}},         {{c, "None"}}, "isOrderNMission", R"({"type":"OrderN","kind":"S_Tree","count":0})", {c, c}, PanelType::S_Tree, 2},
        {"wafer",      {{c, Layer("Wafer_floor", 2)}},    {}, "isWaferMission", R"({"type":"Wafer","kind":"Wafer","count":0})",       {c, c},    PanelType::Wafer_floor, 2},
        {"cracker",    {{c, Layer("Cracker", 3)}},        {{c, "None"}}, "isOrderNMission", R"({"type":"OrderN","kind":"Cracker","count":0})", {c}, PanelType::Cracker, 1},
        {"stele",      {{c, Layer("Stele", 1, c) + "," + Layer("Stele_Hide", 1)}, {d, Layer("Stele", 1, c) + "," + Layer("Stele_Hide", 1)}},
                       {}, "isOrderNMission", R"({"type":"OrderN","kind":"Red","count":0})", {c, d}, PanelType::Stele_Hide, 1},
        {"donut",      {}, {{c, "Donut"}},     "isOrderNMission", R"({"type":"OrderN","kind":"Donut","count":1})",    {c}, PanelType::Default_Full, 1},
        {"spiral",     {}, {{c, "Spiral"}},    "isOrderNMission", R"({"type":"OrderN","kind":"Spiral","count":1})",   {c}, PanelType::Default_Full, 1},
        {"time bomb",  {}, {{c, "TimeBomb"}},  "isOrderSMission", R"({"type":"OrderS","kind":"TimeBomb","count":0})", {c}, PanelType::Default_Full, 1},
        {"jelly bear", {}, {{c, "JellyBear"}}, "isBearMission",   R"({"type":"Bear","kind":"Bear","count":1})",        {c}, PanelType::Default_Full, 1},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        StageText t;
        t.colors = 6;
        t.spawnLine = std::vector<bool>(9, false);
        t.layers = r.layers;
        t.items = r.items;
        t.extra = std::string(",\"") + r.flag + "\":true,\"missionInfo\":[" + r.goal +
                  "],\"scoreStar1\":10,\"scoreStar2\":20,\"scoreStar3\":30";
        windows->CloseAll();
        ASSERT_TRUE(Play(t.Json()));
        ASSERT_FALSE(missions->List_MsInfo_PC.empty());
        MissionInfo& goal = missions->List_MsInfo_PC.front();
        EXPECT_EQ(goal.count, r.goalAtStart);
        for (size_t h = 0; h < r.hits.size(); ++h) {
            SCOPED_TRACE("hit " + std::to_string(h + 1));
            Board* b = At(r.hits[h] % 9, r.hits[h] / 9);
            Panel* layer = r.panel == PanelType::Default_Full ? nullptr : b->GetPanel(r.panel);
            const int before = layer ? layer->Defence : 0;
            const int left = goal.count;
            b->Brust(false, 0, true, false);
            if (h + 1 < r.hits.size()) {
                ASSERT_TRUE(RunUntil([&] { return AllIdle() && Waiting(); }));
            } else {
                RunUntil([&] { return ResultWindow() != nullptr; }, 1200);
            }
            if (r.panel == PanelType::Stele_Hide) {
                // The covers report nothing; the stele counts when the last one goes.
                EXPECT_EQ(goal.count, h + 1 < r.hits.size() ? left : left - 1);
            } else {
                EXPECT_EQ(goal.count, left - 1);
            }
            if (layer && before > 1 && r.panel != PanelType::Cracker) {
                ASSERT_EQ(b->GetPanel(r.panel), layer) << "the layer went early";
                EXPECT_EQ(layer->Defence, before - 1);
                // The picture of the layers left.
                EXPECT_EQ(layer->m_SpriteRender->sprite(), layer->List_Sprite[size_t(layer->Defence - 1)]);
            } else if (layer) {
                EXPECT_EQ(b->GetPanel(r.panel), nullptr) << "the last layer stays";
            }
        }
        EXPECT_TRUE(missions->CheckMissionClear());
        EXPECT_NE(ResultWindow(), nullptr) << "the stage was not won";
        if (HasFatalFailure()) return;
    }
}

}  // namespace
