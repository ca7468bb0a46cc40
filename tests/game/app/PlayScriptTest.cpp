// The play script drives the game as a player does: it parses its commands strictly, runs the
// game from its normal start-up, and its dumps and screenshots show what the player sees.
// Most cases run the real executable on a temporary data folder.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/res/TestTempDir.h"
#include "game/app/PlayScript.h"
#include "support/ScriptRun.h"

namespace {

using nlohmann::json;
using testsupport::TestTempDir;

// --- parsing --------------------------------------------------------------------------------

TEST(PlayScriptParse, AcceptsEveryCommandWithCommentsAndBlankLines) {
    const std::string text =
        "# a comment line\n"
        "\n"
        "wait 3\n"
        "wait-screen WorldMap 600   # trailing comment\n"
        "wait-window pause_window\n"
        "wait-idle\n"
        "tap 270 480\n"
        "drag 10 20 30 40 5\n"
        "swap 3 4 4 4\n"
        "tap-text  Play now \n"
        "tap-name start_button\n"
        "key back\n"
        "shot out dir/a b.png\n"
        "dump state.json\n"
        "quit\n";
    std::vector<crumbfall::ScriptLine> lines;
    std::string error;
    ASSERT_TRUE(crumbfall::ParsePlayScript(text, lines, error)) << error;
    // Fifteen lines of text less the comment and the blank one. This is an ASSERT because the
    // checks below index up to lines[12].
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0].number, 3);
    // The trailing comment is gone and leaves no argument behind.
    EXPECT_EQ(lines[1].args, (std::vector<std::string>{"WorldMap", "600"}));
    // The text after tap-text stays one argument with its inner space, where other commands split
    // at spaces. File names for shot work the same way.
    EXPECT_EQ(lines[7].args, (std::vector<std::string>{"Play now"}));  // the rest of the line, trimmed
    EXPECT_EQ(lines[10].args, (std::vector<std::string>{"out dir/a b.png"}));
    EXPECT_EQ(lines[12].verb, "quit");
}

TEST(PlayScriptParse, ABadLineIsNamedWithItsNumberAndWhy) {
    struct Case {
        const char* line;
        const char* why;  // a part of the message
    };
    // clang-format off
    const Case cases[] = {
        {"jump 3",                   "unknown command 'jump'"},
        {"wait",                     "wait takes a number of frames"},
        {"wait ten",                 "'ten' is not a number of frames"},
        {"wait -1",                  "'-1' is not a number of frames"},
        {"wait-screen Shop",         "unknown screen 'Shop'"},
        {"wait-screen Main x",       "'x' is not a number of frames"},
        {"wait-window secret_window", "unknown window 'secret_window'"},
        {"wait-idle 1 2",            "wait-idle takes"},
        {"tap 10",                   "tap takes X Y"},
        {"tap 10 north",             "'north' is not a pixel position"},
        {"drag 1 2 3 4 0",           "'0' is not a number of frames"},
        {"swap 0 0 9 0",             "'9' is not a board column or row"},
        {"swap 0 0 1",               "swap takes"},
        {"tap-text",                 "tap-text needs a text"},
        {"dump",                     "dump needs a file name"},
        {"key home",                 "key takes 'back' or 'enter'"},
        {"quit now",                 "quit takes nothing"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<crumbfall::ScriptLine> lines;
        std::string error;
        EXPECT_FALSE(
            crumbfall::ParsePlayScript(std::string("wait 1\n# fine\n") + c.line + "\n", lines, error));
        // rfind with position 0 can match only at the very start, so this tests the prefix of the
        // message.
        EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

// --- running the game -----------------------------------------------------------------------

using testsupport::GameRun;
using testsupport::ReadJson;

// Runs crumbfall headless with the script text and the extra options, in `dir`'s data folder.
GameRun RunScript(const TestTempDir& dir, const std::string& script, const std::string& options) {
    // Calls with the same `dir` share one data folder, so a second call is a later launch that
    // finds what the first one saved. A test that needs a first launch has to bring a new `dir`.
    return testsupport::RunScript(dir / "data", script, options);
}

// Pieces still to collect for the first goal of this kind, or -1 when the dump lists no such goal.
int GoalLeft(const json& dump, const std::string& kind) {
    for (const json& g : dump.at("goals"))
        if (g.at("kind") == kind) return g.at("left").get<int>();
    return -1;
}

// A swap of two neighbouring plain pieces that lines up three of a colour, from a dumped board.
bool FindLineSwap(const std::vector<std::string>& rows, int& x1, int& y1, int& x2, int& y2) {
    // Only these six letters count as plain pieces; any other character in a row is neither
    // swapped nor lined up.
    auto plain = [](char c) { return std::string("RYGBPO").find(c) != std::string::npos; };
    // Tells whether the piece at (x, y) is part of a row or column of three or more of its colour.
    auto lineAt = [&](const std::vector<std::string>& g, int x, int y) {
        const char c = g[size_t(y)][size_t(x)];
        // Counts equal neighbours in one direction, without the cell itself, and stops at the
        // board's edge or the first different piece.
        auto run = [&](int dx, int dy) {
            int n = 0;
            for (int i = x + dx, j = y + dy;
                 i >= 0 && i < 9 && j >= 0 && j < 9 && g[size_t(j)][size_t(i)] == c; i += dx, j += dy)
                ++n;
            return n;
        };
        // Two equal neighbours along one axis plus the cell make three. In R R B R with a red
        // swapped in at column 2, the left run is 2 and the right run 1, so it is a line. One
        // neighbour to the side and one below do not add up.
        return plain(c) && (run(-1, 0) + run(1, 0) >= 2 || run(0, -1) + run(0, 1) >= 2);
    };
    // Trying only the right and lower neighbour covers each pair once, since a left or upper one
    // was already tried from the other cell. The scan goes row by row from the top, so the same
    // board gives the same swap.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            for (auto [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
                const int X = x + dx, Y = y + dy;
                // The edge test comes first, so the short circuit keeps X or Y of 9 from indexing
                // past the board.
                if (X > 8 || Y > 8 || !plain(rows[size_t(y)][size_t(x)]) ||
                    !plain(rows[size_t(Y)][size_t(X)]))
                    continue;
                // A new copy for each try, so one swap does not carry over into the next.
                std::vector<std::string> g = rows;
                std::swap(g[size_t(y)][size_t(x)], g[size_t(Y)][size_t(X)]);
                // Either of the two moved pieces may be the one that completes the line.
                if (lineAt(g, x, y) || lineAt(g, X, Y)) {
                    x1 = x, y1 = y, x2 = X, y2 = Y;
                    return true;
                }
            }
    // No swap found: the four outputs are left as they were, so a caller may read them only after
    // true.
    return false;
}

// Works in two steps: a first run only looks at the starting board so that a scoring swap can be
// worked out from it, then two more runs replay the same start with that swap. This holds only
// because the seed fixes the board.
TEST(PlayScriptRun, AFirstLaunchOpensStageOneWhereASwapTakesOneMoveTheSameWayEveryTime) {
    TestTempDir look;
    // Stage 1 opens on its tutorial page, which the back key skips.
    const std::string start = "wait-window agreement_window 300\ntap-name accept\nwait-screen ThreeMatch 900\nwait-idle "
                              "1800\nkey back\nwait 20\ndump " +
                              (look / "a.json").string() + "\n";
    GameRun r = RunScript(look, start, "--seed 6");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("stage 1: play starts"), std::string::npos) << r.output;
    const json a = ReadJson(look / "a.json");
    EXPECT_EQ(a.at("screen"), "ThreeMatch");
    EXPECT_EQ(a.at("stage"), 1);
    EXPECT_TRUE(a.at("windows").empty());
    EXPECT_EQ(a.at("match_state"), "Playing");
    EXPECT_EQ(a.at("step"), "Wait");
    EXPECT_EQ(a.at("input_locked"), false);
    EXPECT_EQ(a.at("score"), 0);
    EXPECT_EQ(a.at("tutorial"), false);
    ASSERT_EQ(a.at("board").size(), 9u);
    const auto rows = a.at("board").get<std::vector<std::string>>();
    for (const std::string& row : rows) EXPECT_EQ(row.size(), 9u);
    const int moves = a.at("moves_left").get<int>();
    EXPECT_GT(moves, 1);
    ASSERT_FALSE(a.at("goals").empty());

    // Left uninitialised because FindLineSwap sets them on success, and the ASSERT ends the test
    // otherwise.
    int x1, y1, x2, y2;
    ASSERT_TRUE(FindLineSwap(rows, x1, y1, x2, y2)) << a.dump();
    std::ostringstream play;
    play << start << "swap " << x1 << ' ' << y1 << ' ' << x2 << ' ' << y2 << "\nwait-idle 3000\n";
    std::vector<std::string> dumps;
    for (int run = 0; run < 2; ++run) {
        // A new folder for each run makes both of them first launches, with the terms window the
        // script waits for.
        TestTempDir dir;
        std::string script = play.str() + "dump " + (dir / "b.json").string() + "\n";
        // The first dump of this run goes to this folder too.
        const std::string from = (look / "a.json").string(), to = (dir / "a.json").string();
        // The start text still carries the first run's path. Without this replacement each run
        // would write over look/a.json and the read of a.json below would find no file.
        script.replace(script.find(from), from.size(), to);
        GameRun p = RunScript(dir, script, "--seed 6");
        ASSERT_EQ(p.status, 0) << p.output;
        EXPECT_EQ(ReadJson(dir / "a.json").at("board"), a.at("board"))
            << "the same seed starts on the same board";
        const json b = ReadJson(dir / "b.json");
        EXPECT_EQ(b.at("moves_left"), moves - 1);
        EXPECT_NE(b.at("board"), a.at("board"));
        EXPECT_GT(b.at("score").get<int>(), 0);
        const std::string kind = a.at("goals")[0].at("kind");
        // Not strictly less: the swap lines up whatever colour was found first, which need not be
        // the goal's kind.
        EXPECT_LE(GoalLeft(b, kind), GoalLeft(a, kind));
        // The frame counter is left out of the comparison; everything else in the dump has to be
        // equal.
        json stable = b;
        stable.erase("frame");
        dumps.push_back(stable.dump());
    }
    EXPECT_EQ(dumps[0], dumps[1]) << "the same script, seed and data folder give the same dump";
}

TEST(PlayScriptRun, ALaterLaunchOpensTheWorldMapWithoutAStageInPlay) {
    TestTempDir dir;
    // This launch is only preparation: it accepts the terms and reaches stage 1, so the next one
    // on the same folder counts as a later launch.
    ASSERT_EQ(RunScript(dir, "wait-window agreement_window 300\ntap-name accept\nwait-screen ThreeMatch 900\n", "--seed 2").status, 0);
    GameRun r =
        RunScript(dir, "wait-screen WorldMap 900\ndump " + (dir / "map.json").string() + "\n", "--seed 2");
    ASSERT_EQ(r.status, 0) << r.output;
    const json m = ReadJson(dir / "map.json");
    EXPECT_EQ(m.at("screen"), "WorldMap");
    // The fields of a stage in play have to be missing altogether, not present with a zero or an
    // empty board.
    EXPECT_FALSE(m.contains("moves_left"));
    EXPECT_FALSE(m.contains("board"));
    EXPECT_TRUE(m.contains("coins"));
}

TEST(PlayScriptRun, TheBackKeyReachesTheGameThroughTheInputPath) {
    // On the map with no window open the back key asks before quitting; quitting there ends
    // the game, and a line after that cannot be carried out.
    TestTempDir dir;
    // Gets the first launch out of the way, as the test needs the world map.
    ASSERT_EQ(RunScript(dir, "wait-window agreement_window 300\ntap-name accept\nwait-screen ThreeMatch 900\n", "--seed 1").status, 0);
    GameRun r = RunScript(dir, "wait-screen WorldMap 900\nkey back\nwait-window game_quit_window 60\ntap-name quit\nwait 5\n",
                          "--seed 1");
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("line 5: the game has quit"), std::string::npos) << r.output;
}

TEST(PlayScriptRun, ALineThatCannotBeCarriedOutEndsWithStatusThreeAndAnUnreadableFileWithTwo) {
    struct Case {
        const char* name;
        const char* script;
        int status;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"bad command",      "wait 2\nfly away\n",                         3, "line 2: unknown command 'fly'"},
        {"nothing to tap",   "wait-screen ThreeMatch 900\ntap-text No Such Button\n", 3, "line 2: no button"},
        {"wait too long",    "wait-window pause_window 20\n",              3, "line 1: the top window is still"},
        {"unwritable dump",  "dump /nonexistent-folder/x.json\n",           3, "line 1: cannot write the dump"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTempDir dir;
        // --stage 1 starts in the stage, so no case has to pass the terms window. A line that does
        // not parse ends with the same status 3 as one that fails while running.
        GameRun r = RunScript(dir, c.script, "--stage 1 --seed 1");
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    // One path does not exist; the other exists but is a folder, which cannot be read as a script
    // either.
    for (const char* path : {"/nonexistent/script.txt", "/tmp"}) {
        SCOPED_TRACE(path);
        TestTempDir dir;
        // Calls the executable directly, because RunScript takes the script's text and here the
        // path itself is under test.
        const GameRun r = testsupport::RunCrumbfall("--data-dir '" + (dir / "data").string() + "' --script " + path);
        const std::string& out = r.output;
        EXPECT_EQ(r.status, 2) << out;
        EXPECT_NE(out.find("cannot be read"), std::string::npos) << out;
    }
}

// --- the UI kit's demo, driven by the script ------------------------------------------------

using testsupport::Png;

// Reads three colour bytes and ignores the top one. Each has to be above 235, so 0xFFF0F0F0 (240
// three times) passes and a single byte of exactly 235 fails.
bool NearWhite(uint32_t px) {
    return ((px >> 16) & 255) > 235 && ((px >> 8) & 255) > 235 && (px & 255) > 235;
}

TEST(PlayScriptRun, TheDemoBurstButtonDrawsParticlesAndTheListFrameStaysWhileTheRowsScroll) {
    TestTempDir dir;
    auto p = [&](const char* f) { return (dir / f).string(); };
    // The same frames twice over the burst button: once tapped, once only waited.
    const std::string script = "wait 10\ndump " + p("ui.json") + "\nwait 2\nwait 6\nshot " + p("still.png") +
                               "\ntap-text Burst\nwait 6\nshot " + p("burst.png") + "\n";
    GameRun r = RunScript(dir, script, "--ui-demo");
    ASSERT_EQ(r.status, 0) << r.output;
    const json ui = ReadJson(dir / "ui.json");
    json burst;
    // Looks the button up by its text, so the test follows it if the layout moves; `burst` stays
    // null if no button has that text.
    for (const json& b : ui.at("buttons"))
        if (b.at("text") == "Burst") burst = b;
    ASSERT_FALSE(burst.is_null()) << ui.dump();
    Png still(dir / "still.png"), tapped(dir / "burst.png");
    ASSERT_TRUE(still.s && tapped.s);
    // Counts pixels that are white after the tap and were not before, so white lettering already
    // on the button adds nothing. The loops leave out 8 pixels on each side: a button of 100 by 50
    // would be searched over 84 by 34.
    int sparks = 0;
    const int x0 = burst.at("x"), y0 = burst.at("y"), w = burst.at("w"), h = burst.at("h");
    for (int y = y0 + 8; y < y0 + h - 8; ++y)
        for (int x = x0 + 8; x < x0 + w - 8; ++x)
            sparks += NearWhite(tapped.At(x, y)) && !NearWhite(still.At(x, y));
    EXPECT_GT(sparks, 30) << "the burst shows white particles over the button";

    // Drag the list up: its rows move, its frame does not.
    const std::string scroll = "wait 10\ndump " + p("before.json") + "\nshot " + p("before.png") +
                               "\ndrag 270 800 270 560 12\nwait 40\ndump " + p("after.json") + "\nshot " +
                               p("after.png") + "\n";
    ASSERT_EQ(RunScript(dir, scroll, "--ui-demo").status, 0);
    // The label's y, or -1 if it is not in the dump; the ASSERT on y1 catches a label missing
    // before the drag.
    auto labelY = [](const json& d, const std::string& text) {
        for (const json& l : d.at("labels"))
            if (l.at("text") == text) return l.at("y").get<int>();
        return -1;
    };
    const json before = ReadJson(dir / "before.json"), after = ReadJson(dir / "after.json");
    const int y1 = labelY(before, "Stage 3");
    ASSERT_GT(y1, 0) << before.dump();
    EXPECT_LT(labelY(after, "Stage 3"), y1 - 100) << "the rows scrolled up";
    Png a(dir / "before.png"), b(dir / "after.png");
    ASSERT_TRUE(a.s && b.s);
    // The frame's left and bottom borders, below the rows' reach.
    int same = 0, checked = 0;
    // Thirty samples down column 42, from y 600 to 890, each of which has to match exactly.
    // `checked` advances in the loop header, so it equals the number of samples if the range is
    // changed.
    for (int y = 600; y < 900; y += 10, ++checked) same += a.At(42, y) == b.At(42, y);
    EXPECT_EQ(same, checked) << "the list frame stays where it is";
}

}  // namespace
