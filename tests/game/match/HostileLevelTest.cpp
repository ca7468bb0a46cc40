// Level files that the loader accepts must play to an end: odd drop directions, food on its
// exit, a single colour and a huge move limit either are refused with a reason or play to a
// clear or a failure within a frame cap. Every case goes through the loader the --stage-file
// run uses.
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "game/app/GameApp.h"
#include "support/Harness.h"

namespace {

using testsupport::MatchHarness;
using testsupport::StageText;

struct HostileLevel {
    const char* name;
    std::function<std::string()> text;
    bool refused;  // the loader says no (with a reason naming the place)
    const char* reason = "";
};
void PrintTo(const HostileLevel& c, std::ostream* os) { *os << c.name; }

std::string WithGravityOff(std::string s) {
    const std::string on = "\"isUseGravity\":true";
    if (auto at = s.find(on); at != std::string::npos) s.replace(at, on.size(), "\"isUseGravity\":false");
    return s;
}

std::string Level(const std::map<int, std::string>& dirs, int colors = 5, int moves = 3) {
    StageText t;
    t.colors = colors;
    t.dropDirs = dirs;
    std::string s = t.Json();
    const std::string key = "\"limit_Move\":20";
    s.replace(s.find(key), key.size(), "\"limit_Move\":" + std::to_string(moves));
    return s;
}

// A food piece at (x, y) over a food exit at (ex, ey); food spawns in every column.
std::string FoodLevel(int x, int y, int ex, int ey) {
    StageText t;
    t.items[StageText::At(x, y)] = "Misson_Food1";
    t.colorsAt[StageText::At(x, y)] = "None";
    t.layers[StageText::At(ex, ey)] = R"({"paneltype":"FoodArrive","defence":-1,"value":0})";
    t.extra = R"(,"isFoodMission":true,"missionInfo":[{"type":"Food","kind":"StrawberryCake","count":2}])";
    std::string s = t.Json();
    const std::string key = "\"limit_Move\":20";
    s.replace(s.find(key), key.size(), "\"limit_Move\":3");
    return s;
}

class HostileLevelTest : public MatchHarness, public ::testing::WithParamInterface<HostileLevel> {
protected:
    std::optional<Stage> LoadThroughFile(const std::string& text, std::string& why) {
        const auto file = dataDir / "level.txt";
        std::ofstream(file, std::ios::binary) << text;
        return crumbfall::LoadStageFile(file.string(), why);
    }
    // Any counting swap the game's own search finds.
    bool AnyMove() {
        for (Board* b : match->m_ListBoard) {
            auto n = match->GetCanSwitching(b);
            if (!n.empty() && b->m_item && n.front()->m_item) {
                match->Switching(b->m_item, n.front()->m_item);
                return true;
            }
        }
        return false;
    }
};

TEST_P(HostileLevelTest, IsRefusedOrPlaysToAnEndWithinTheFrameCap) {
    const HostileLevel& c = GetParam();
    std::string why;
    std::optional<Stage> level = LoadThroughFile(c.text(), why);
    if (c.refused) {
        EXPECT_FALSE(level.has_value());
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        return;
    }
    ASSERT_TRUE(level.has_value()) << why;
    // The level's own watchdog would end a frozen board; here the board must not freeze.
    std::vector<std::string> errors;
    engine::Log::SetSink([&](engine::LogLevel l, std::string_view m) {
        if (l == engine::LogLevel::Error) errors.emplace_back(m);
    });
    watchdogSeconds = 1000;
    engine::Random::SeedAll(11);
    match->StartGame(*level);
    constexpr int kFrameCap = 60 * 60 * 4;
    // The first move starts with holes in the cells the odd sides feed, so that refills run
    // through them at once.
    ASSERT_TRUE(RunUntil([&] { return Waiting() || Ended(); }, 3000)) << "step " << int(match->m_StepType) << "\n" << Grid();
    for (int cell : {31, 32, 40, 41, 49, 50})
        if (Board* b = match->m_ListBoard[size_t(cell)]; b->m_item && !Ended()) b->ItemDestroy();
    int frames = 0;
    while (frames < kFrameCap && !Ended()) {
        if (Waiting() && !AnyMove()) break;
        Frames(1);
        ++frames;
        if (Ended()) break;
    }
    engine::Log::SetSink(nullptr);
    EXPECT_TRUE(Ended()) << "step " << int(match->m_StepType) << " after " << frames << " frames\n" << Grid();
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// clang-format off
const HostileLevel kLevels[] = {
    {"SideTwiceOnATwoCellLoop", [] { return Level({{40, R"(["D","D"])"}}); }, false},
    {"SideTwice", [] { return Level({{40, R"(["U","U"])"}, {41, R"(["L","L","U"])"}}); }, false},
    {"FourCellLoop", [] { return Level({{40, R"(["R"])"}, {41, R"(["D"])"}, {50, R"(["L"])"}, {49, R"(["U"])"}}); }, false},
    {"FourCellLoopWithAChoice", [] { return Level({{40, R"(["R"])"}, {41, R"(["D"])"}, {50, R"(["L","U"])"}, {49, R"(["U"])"}}); }, true, "cell 5,5 is fed in a closed loop"},
    {"TwoCellChoiceLoop", [] { return Level({{40, R"(["D","U"])"}}); }, true, "cell 4,4 is fed in a closed loop"},
    {"ChoiceWithoutALoop", [] { return Level({{40, R"(["U","L"])"}, {41, R"(["L","U","U"])"}}); }, false},
    {"SideLoop", [] { return Level({{40, R"(["R"])"}, {41, R"(["L"])"}}); }, false},
    {"SideTwiceWithoutGravity", [] { return WithGravityOff(Level({{40, R"(["D","D"])"}})); }, false},
    {"ListOnATwoCellLoop", [] { return Level({{40, R"(["List","D"])"}}); }, false},
    {"ListTwice", [] { return Level({{40, R"(["U","List","List"])"}}); }, false},
    {"ListTwiceWithoutGravity", [] { return WithGravityOff(Level({{40, R"(["U","List","List"])"}})); }, false},
    {"FoodOnItsExit", [] { return FoodLevel(4, 8, 4, 8); }, false},
    {"FoodExitMidColumn", [] { return FoodLevel(4, 2, 4, 4); }, false},
    {"OneColour", [] { return Level({}, 1); }, true, "two colours"},
    {"MoveLimitPastTheBound", [] { return Level({}, 5, 65535); }, true, "limit_Move"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Files, HostileLevelTest, ::testing::ValuesIn(kLevels),
                         [](const auto& i) { return std::string(i.param.name); });

// The board's own bound: whatever keeps a settle going, the level ends, logged with the cell.
class SettleWatchdogTest : public MatchHarness {
protected:
    void SetUp() override {
        MatchHarness::SetUp();
        engine::Log::SetSink([this](engine::LogLevel l, std::string_view m) {
            if (l == engine::LogLevel::Error) errors.emplace_back(m);
        });
        watchdogSeconds = 1000;
    }
    void TearDown() override {
        engine::Log::SetSink(nullptr);
        MatchManager::SettleWatchdogSeconds = 60.0f;
        MatchHarness::TearDown();
    }
    std::vector<std::string> errors;
};

TEST_F(SettleWatchdogTest, ACellThatStaysBusyEndsTheStageAsFailedNamingTheCell) {
    ASSERT_TRUE(Play(LevelJson(5, 20, R"({"type":"OrderN","kind":"Red","count":99})")));
    MatchManager::SettleWatchdogSeconds = 2.0f;
    ScriptBoard({".........", ".........", ".........", ".........", ".........", ".........", "..R......",
                 "RR.......", "........."});
    Swap(2, 6, 2, 7);
    // A fault that keeps one cell dropping for ever.
    Board* stuck = At(6, 2);
    int frames = 0;
    for (; frames < 60 * 5 && !Ended(); ++frames) {
        stuck->IsDropAnim = true;
        Frames(1);
    }
    stuck->IsDropAnim = false;
    EXPECT_EQ(match->m_MatchState, MatchState::GameFail);
    EXPECT_GE(frames, 2 * 60);
    EXPECT_NE(OverWindow(), nullptr);
    EXPECT_EQ(ContinueWindow(), nullptr);  // a continue would only freeze again
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cell 6,2 dropping"), std::string::npos) << errors[0];
}

TEST_F(SettleWatchdogTest, ABoardThatMatchesAfterEveryRefillIsStoppedAfterTheWaveCap) {
    // One colour in play cannot come from a file (the loader refuses it); the bound holds anyway.
    Stage level = ParseStage(LevelJson(2, 20, R"({"type":"OrderN","kind":"Red","count":9999})"));
    level.appearColor = {true, false, false, false, false, false};
    engine::Random::SeedAll(3);
    driver->run = false;
    match->StartGame(level);
    ASSERT_TRUE(RunUntilWait());
    Swap(4, 4, 4, 5);
    ASSERT_TRUE(RunUntil([&] { return Ended(); }, 60 * 60 * 10))
        << "state " << int(match->m_MatchState) << " step " << int(match->m_StepType) << " combo " << match->ComboCnt;
    EXPECT_EQ(match->m_MatchState, MatchState::GameFail);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("matched again"), std::string::npos) << errors.back();
    EXPECT_GT(match->GameScore, 0);
}

TEST_F(SettleWatchdogTest, BonusTimeTurnsHundredsOfMovesIntoPiecesWithinAMinute) {
    ASSERT_TRUE(Play(LevelJson(5, Stage::kMaxMoveLimit, R"({"type":"OrderN","kind":"Red","count":3})")));
    ScriptBoard({".....RR.R", ".........", ".........", ".........", ".........", ".........", "..R......",
                 "RR.......", "........."});
    Swap(2, 6, 2, 7);
    ASSERT_TRUE(RunUntil([&] { return match->m_MatchState == MatchState::BonusTime; }, 600));
    const int before = match->GameScore;
    ASSERT_TRUE(RunUntil([&] { return match->m_MatchState == MatchState::GameClear; }, 60 * 60));
    EXPECT_EQ(screen3->m_moveCount, 0);
    EXPECT_GT(match->GameScore, before);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(SettleWatchdogTest, ScoresCombosAndGoalCountsStopAtTheirBounds) {
    ASSERT_TRUE(Play(LevelJson(5, 20, R"({"type":"OrderN","kind":"Red","count":99})")));
    ASSERT_FALSE(missions->List_MsInfo_PC.empty());
    for (auto* list : {&missions->List_MsInfo_PC, &missions->List_MsInfo_UI})
        for (auto& m : *list) m.count = std::numeric_limits<int>::min();
    // A combo product past the int range (a plain piece scores its points times the combo).
    match->ComboCnt = std::numeric_limits<int>::max() / 2;
    ASSERT_TRUE(At(0, 0)->m_item);
    EXPECT_EQ(At(0, 0)->m_item->GetDestoryScore(true), std::numeric_limits<int>::max());
    match->ComboCnt = 1;
    match->GameScore = std::numeric_limits<int>::max() - 10;
    ScriptBoard({".........", ".........", ".........", ".........", ".........", ".........", "..R......",
                 "RR.......", "........."});
    Swap(2, 6, 2, 7);
    ASSERT_TRUE(RunUntil([&] { return Waiting() || Ended(); }, 6000));
    EXPECT_EQ(match->GameScore, std::numeric_limits<int>::max());
    for (const auto& m : missions->List_MsInfo_PC) EXPECT_EQ(m.count, std::numeric_limits<int>::min());
}

}  // namespace
