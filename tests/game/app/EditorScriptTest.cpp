// The play script in the level editor: a designer's session run by the real executable paints
// a stage, saves it, plays one move of it in the game and comes back; the saved file is a stage
// the bot plays to its end.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/res/TestTempDir.h"
#include "game/app/PlayScript.h"
#include "support/ScriptRun.h"

namespace {

using nlohmann::json;
using testsupport::TestTempDir;

using testsupport::GameRun;
using testsupport::ReadJson;

// Checks the editor commands at two levels: the parser alone, fed good and bad lines from memory,
// and the whole game, launched through this helper. In the run, one script paints and saves a
// copied stage, plays a move and goes back, leaving a JSON dump at each stop. The test then
// compares the later dumps with the earlier ones. The stage file links the two launches: the bot
// plays what the editor saved, so the editor launch has to come first.
GameRun Crumbfall(const std::string& options) { return testsupport::RunCrumbfall(options); }

TEST(EditorScriptParse, TheEditorCommandsCheckTheirArguments) {
    std::vector<crumbfall::ScriptLine> lines;
    std::string error;
    ASSERT_TRUE(crumbfall::ParsePlayScript(
        "brush Normal 3\nbrush Belt\npaint 0 0 8 0\nerase 4 4\nwheel 2 3 -1 ctrl\nwait-scene EditorMode 60\nkey enter\n",
        lines, error))
        << error;
    EXPECT_EQ(lines.size(), 7u);
    struct Case {
        const char* line;
        const char* why;
    };
    // clang-format off
    const Case cases[] = {
        {"brush",               "brush takes"},
        {"brush Normal x",      "'x' is not a brush number"},
        {"paint 0 0 9 0",       "'9' is not an editor column or row"},
        {"paint 1 2 3",         "paint takes X1 Y1"},
        {"wheel 1 1 0",         "'0' is not a number of wheel steps"},
        {"wheel 1 1 2 shift",   "wheel takes 'ctrl' last"},
        {"wait-scene Map",      "unknown scene 'Map'"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Rows and columns run from 0 to 8, so the 9 in "paint 0 0 9 0" is one too many and has to
        // be named in the message.
        EXPECT_FALSE(crumbfall::ParsePlayScript(std::string(c.line) + "\n", lines, error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

TEST(EditorScriptRun, PaintSavePlayOneMoveAndComeBackThenTheBotPlaysTheFile) {
    TestTempDir dir;
    const auto stage = dir / "stages" / "A" / "30.txt";
    // copy_file does not create folders, so stages/A has to exist first.
    std::filesystem::create_directories(stage.parent_path());
    // The content is stage 1's but the name is 30, and the game is later expected to report stage
    // 30.
    std::filesystem::copy_file(std::filesystem::path(CRUMBFALL_SOURCE_DIR) / "assets/stages/A/1.txt", stage);
    const std::string d = dir.path().string() + "/";
    // Painting takes column then row. Row 5 starts R R B R with a red below the blue, so the later
    // swap of (2,5) and (2,6) makes its first four cells red.
    const std::string script =
        "brush Floor 1\n"       // the empty cell
        "paint 0 0 8 0\n"       // the top row becomes holes
        "brush Blocks 0\n"      // a fixed block
        "paint 4 8\n"
        "brush Normal 1\n"      // red pieces around a blue one: swapping (2,5) with (2,6) lines up red
        "paint 0 5 1 5\n"
        "paint 3 5\n"
        "paint 2 6\n"
        "brush Normal 4\n"
        "paint 2 5\n"
        "tap-text Save\n"
        "dump " + d + "saved.json\n"
        "shot " + d + "editor.png\n"
        "tap-text Play\n"
        "wait-screen ThreeMatch\n"
        "wait-idle\n"
        "dump " + d + "before.json\n"
        "swap 2 5 2 6\n"
        "wait-idle\n"
        "dump " + d + "after.json\n"
        "key back\n"
        "wait-scene EditorMode\n"
        "dump " + d + "back.json\n";
    TestTempDir::Write(dir / "script.txt", script);
    GameRun r = Crumbfall("--seed 4 --data-dir '" + (dir / "data").string() + "' --editor '" + stage.string() +
                      "' --script '" + (dir / "script.txt").string() + "'");
    ASSERT_EQ(r.status, 0) << r.output;

    const json saved = ReadJson(dir / "saved.json").at("editor");
    EXPECT_EQ(saved.at("message"), "saved " + stage.string());
    EXPECT_FALSE(saved.at("unsaved").get<bool>());
    // One string per row: the row is the first index and the column the second, so "paint 4 8"
    // shows up at pieces[8][4].
    const std::vector<std::string> pieces = saved.at("pieces");
    EXPECT_EQ(pieces[0], "#########");
    EXPECT_EQ(pieces[5].substr(0, 4), "RRBR");
    EXPECT_EQ(pieces[8][4], '#');

    const json before = ReadJson(dir / "before.json"), after = ReadJson(dir / "after.json");
    EXPECT_EQ(before.at("stage"), 30);
    EXPECT_EQ(before.at("board")[0], "#########") << "the game plays the painted stage";
    EXPECT_EQ(after.at("moves_left").get<int>(), before.at("moves_left").get<int>() - 1);

    const json back = ReadJson(dir / "back.json").at("editor");
    // The move changed the board in play; the editor must still hold the painted pieces, not what
    // the move left.
    EXPECT_EQ(back.at("pieces"), saved.at("pieces")) << "the editor comes back with the stage as it was";
    EXPECT_FALSE(back.at("unsaved").get<bool>());

    // A second data folder keeps the editor session's data away from the bot; only the stage file
    // is shared.
    GameRun bot = Crumbfall("--bot --seed 2 --data-dir '" + (dir / "data2").string() + "' --stage-file '" + stage.string() + "'");
    ASSERT_EQ(bot.status, 0) << bot.output;
    const size_t at = bot.output.find("{\"stage\"");  // the bot's one line among the log lines
    ASSERT_NE(at, std::string::npos) << bot.output;
    // Cuts from the brace to the end of that line; with no newline after it, substr stops at the
    // end of the output. Passing false makes bad JSON a discarded value, not an exception.
    const json result = json::parse(bot.output.substr(at, bot.output.find('\n', at) - at), nullptr, false);
    ASSERT_FALSE(result.is_discarded()) << bot.output;
    // Either ending will do: the painted stage has to be playable to an end, not winnable by the
    // bot.
    EXPECT_TRUE(result.at("result") == "clear" || result.at("result") == "fail") << bot.output;
}

}  // namespace
