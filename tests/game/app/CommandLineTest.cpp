// The command line: options that cannot run are refused with a message and exit status 2, and
// a level file never leaves a record in the player's store.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/res/TestTempDir.h"
#include "engine/store/PlayerPrefs.h"
#include "game/app/Options.h"
#include "game/app/PlayScene.h"
#include "game/core/GameData.h"

namespace {

using testsupport::TestTempDir;

// Checks the command line on two levels. The parameterized cases call ParseOptions inside the test
// process and look at its return value and error text, while the CommandLineRun tests start the
// built game through a shell and judge its exit status and output. Refusals that depend on the
// stage list or the disk, such as stage 9999 or an unusable folder, are tried only the second way.
// RunGame serves the short runs; the level-file test builds its own command, because it needs a
// whole game and then opens the data folder itself.
struct Parse {
    const char* name;
    std::vector<std::string> args;
    bool ok;
    const char* says = "";
};
// GoogleTest finds this function by argument-dependent lookup and shows the arguments in place of
// the raw bytes of the struct.
void PrintTo(const Parse& p, std::ostream* os) {
    for (const auto& a : p.args) *os << a << ' ';
}

class ParseOptionsTest : public ::testing::TestWithParam<Parse> {};

TEST_P(ParseOptionsTest, AcceptsWhatCanRunAndNamesWhatCannot) {
    // Slot 0 is the program name, as in a real argv, so {"--lang", "ko"} arrives with a count of
    // 3.
    std::vector<std::string> args = {"crumbfall"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    // The pointers lead into the strings of args, so args must stay unchanged until ParseOptions
    // returns. No null pointer closes the list; the count alone marks its end.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    crumbfall::Options o;
    std::string error;
    EXPECT_EQ(crumbfall::ParseOptions(int(argv.size()), argv.data(), o, error), GetParam().ok) << error;
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Lines, ParseOptionsTest, ::testing::Values(
    Parse{"KnownLanguage", {"--lang", "ko"}, true},
    Parse{"LanguageAndStage", {"--lang", "zh_tw", "--stage", "3"}, true},
    Parse{"UnknownLanguage", {"--lang", "xx"}, false, "unknown language 'xx'"},
    Parse{"LanguageInTheWrongCase", {"--lang", "KO"}, false, "unknown language"},
    Parse{"EmptyDataDir", {"--data-dir", ""}, false, "--data-dir needs a folder"},
    Parse{"StageWithStageFile", {"--stage", "2", "--stage-file", "level.txt"}, false, "do not go together"},
    Parse{"BotWithDemo", {"--demo", "--bot", "--stage", "1"}, false, "--bot plays a stage"},
    Parse{"BotWithUiDemo", {"--ui-demo", "--bot", "--stage-file", "x.txt"}, false, "--bot plays a stage"},
    Parse{"StageWithTutorialAndWindowSize", {"--stage", "6", "--tutorial", "--window-size", "720x960"}, true},
    Parse{"WindowSizeWithoutHeight", {"--window-size", "720"}, false, "WIDTHxHEIGHT"},
    Parse{"WindowSizeTooSmall", {"--window-size", "100x960"}, false, "200 to 8192"}),
    [](const auto& i) { return std::string(i.param.name); });
// clang-format on

struct RunResult {
    // The exit status of the run, or -1 if the pipe could not be opened or the shell did not exit
    // normally.
    int status;
    std::string out;
};

// The shell splits args, so callers put paths in single quotes. Standard error is joined to the
// output, and a message is found whichever stream it went to.
RunResult RunGame(const std::string& args) {
    const std::string cmd = std::string(CRUMBFALL_BINARY) + " --headless --frames 1 --resources '" +
                            CRUMBFALL_RESOURCES_DIR + "' " + args + " 2>&1";
    RunResult r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return {-1, ""};
    // The output is read to its end before pclose, since a child blocked on a full pipe would
    // never finish.
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) r.out.append(buf, n);
    // pclose gives a wait status and not the exit code, so the code has to be unpacked before it
    // can be compared with 2.
    const int w = pclose(pipe);
    r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    return r;
}

TEST(CommandLineRun, OptionsThatCannotRunEndWithStatusTwoAndAMessage) {
    TestTempDir dir{"cmdline"};
    // A plain file stands where a folder is wanted, once as the data folder itself and once as the
    // parent of one.
    TestTempDir::Write(dir / "a-file", "x");
    const struct {
        std::string args;
        const char* says;
    } cases[] = {
        {"--stage 9999", "--stage 9999: no such stage (the stages are 1 to "},
        {"--lang xx", "unknown language"},
        {"--data-dir ''", "--data-dir needs a folder"},
        {"--data-dir '" + (dir / "a-file").string() + "'", "not a folder"},
        {"--data-dir '" + (dir / "a-file" / "below").string() + "'", "not a folder"},
        {"--stage 1 --stage-file '" + std::string(CRUMBFALL_SOURCE_DIR) + "/assets/stages/A/1.txt'", "do not go together"},
        {"--demo --bot --stage 1", "--bot plays a stage"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunGame(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
    // A stage that exists and a folder that can be made still run.
    EXPECT_EQ(RunGame("--stage 1 --data-dir '" + (dir / "new" / "data").string() + "'").status, 0);
}

TEST(CommandLineRun, AFolderWithoutWritePermissionIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
    TestTempDir dir{"cmdline-ro"};
    // Reading and entering stay allowed, so writing is the one thing that can fail.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const RunResult r = RunGame("--data-dir '" + dir.path().string() + "'");
    // The permissions come back before the checks, while dir still exists, so that the folder can
    // be removed afterwards.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("cannot write there"), std::string::npos) << r.out;
}

TEST(CommandLineRun, ALevelFilePlayedToItsEndLeavesNoRecord) {
    TestTempDir dir{"cmdline-file"};
    // There is no frame limit here, as the bot has to reach the end of the level. Standard error
    // is dropped to keep the result text apart from log lines.
    const std::string cmd = std::string(CRUMBFALL_BINARY) + " --headless --bot --seed 3 --resources '" +
                            CRUMBFALL_RESOURCES_DIR + "' --data-dir '" + dir.path().string() + "' --stage-file '" +
                            CRUMBFALL_SOURCE_DIR + "/assets/stages/A/1.txt' 2>/dev/null";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    pclose(pipe);
    // Without a finished game the missing record below would prove nothing, so the test stops
    // here.
    ASSERT_NE(out.find("\"result\""), std::string::npos) << out;
    // pclose has waited for the game to end, so this process can now open the same data folder and
    // look for what was left in it.
    ASSERT_TRUE(PrepareRuntime(CRUMBFALL_RESOURCES_DIR, dir.path()));
    EXPECT_FALSE(GameData::SSD_Load(0).has_value());
    EXPECT_FALSE(GameData::SSD_Load(1).has_value());
    // The store is closed while its folder still exists; dir goes at the end of the test.
    engine::PlayerPrefs::Close();
}

}  // namespace
