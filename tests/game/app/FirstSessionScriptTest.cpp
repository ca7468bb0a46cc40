// A player's whole first session through the play script: the first launch asks for the terms,
// goes straight into stage 1, and stages 1 to 5 are each played through their goal window,
// their moves and their result window, the next stage following from the result; after the
// fifth the map shows the five stages cleared with their stars and the sixth as the current one.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "support/ScriptRun.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::ReadJson;

class FirstSessionScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("crumbfall-first-session-" + std::to_string(std::random_device{}()));
        fs::remove_all(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

// The goal window, the bot's swaps until the level ends, the result window read back. Stages
// 1 and 3 open on a tutorial page, which the player skips with the back key.
std::string PlayStage(int stage) {
    const std::string n = std::to_string(stage);
    const bool tutorial = stage == 1 || stage == 3;
    return "wait-window mission_window\n"
           "dump goals-" + n + ".json\n"
           "tap-name start\n"
           "wait-idle\n" +
           std::string(tutorial ? "wait 60\ndump tutorial-" + n + ".json\nkey back\nwait 30\n" : "") +
           "play\n"
           "wait-window game_result_window 900\n"
           "wait 120\n"
           "dump result-" + n + ".json\n";
}

TEST_F(FirstSessionScriptTest, AFirstLaunchPlaysStagesOneToFiveAndTheMapShowsThem) {
    std::string script =
        "wait-window agreement_window 1200\n"
        "dump agreement.json\n"
        "tap-name accept\n"
        "wait-screen ThreeMatch\n";
    for (int stage = 1; stage <= 5; ++stage) {
        script += PlayStage(stage);
        // The result's next button starts the next stage; after the fifth, the map.
        script += stage < 5 ? "tap-name next\n" : "shot result-5.png\ntap-name map\nwait-screen WorldMap\nwait 90\n";
    }
    script += "dump map.json\nshot map.png\n";
    const testsupport::GameRun run = testsupport::RunScript(dir, script, "--seed 2");
    ASSERT_EQ(run.status, 0) << run.output;

    const json agreement = ReadJson(dir / "agreement.json");
    EXPECT_EQ(agreement.at("windows").at(0), "agreement_window");

    for (int stage = 1; stage <= 5; ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        const json goals = ReadJson(dir / ("goals-" + std::to_string(stage) + ".json"));
        EXPECT_EQ(goals.at("screen"), "ThreeMatch");
        EXPECT_EQ(goals.at("stage"), stage);
        EXPECT_FALSE(goals.at("goals").empty());
        if (stage == 1 || stage == 3) {
            EXPECT_TRUE(ReadJson(dir / ("tutorial-" + std::to_string(stage) + ".json")).at("tutorial")) << "a page shows";
        }
        const json result = ReadJson(dir / ("result-" + std::to_string(stage) + ".json"));
        EXPECT_EQ(result.at("windows").at(0), "game_result_window");
        EXPECT_EQ(result.at("stage"), stage);
        for (const json& g : result.at("goals")) EXPECT_EQ(g.at("left").get<int>(), 0) << g.dump();
    }

    // The map: five stages cleared and showing stars, the sixth the current one.
    const json map = ReadJson(dir / "map.json");
    EXPECT_EQ(map.at("screen"), "WorldMap");
    EXPECT_TRUE(map.at("windows").empty()) << map.at("windows").dump();
    EXPECT_GE(map.at("stars_wallet").get<int>(), 5) << "every cleared stage earned one star at least";
    EXPECT_TRUE(testsupport::HasLabel(map, "Level 6")) << "the Play button offers the sixth stage";
    // Stage 1's button (top left) shows gold stars; stage 7's (second row) a lock instead.
    testsupport::Png shot(dir / "map.png");
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot.w(), 540);
    auto gold = [&](int x, int y) { return shot.R(x, y) > 200 && shot.G(x, y) > 140 && shot.B(x, y) < 110; };
    int goldOnStage1 = 0, goldOnStage7 = 0;
    for (int y = 300; y < 335; ++y)
        for (int x = 30; x < 130; ++x) goldOnStage1 += gold(x, y);
    for (int y = 445; y < 480; ++y)
        for (int x = 285; x < 385; ++x) goldOnStage7 += gold(x, y);
    EXPECT_GT(goldOnStage1, 200) << "no stars under stage 1";
    EXPECT_LT(goldOnStage7, 50) << "stars under a locked stage";
    testsupport::KeepArtifact(dir / "map.png", "first-session", "map.png");
    testsupport::KeepArtifact(dir / "result-5.png", "first-session", "result-5.png");
}

}  // namespace
