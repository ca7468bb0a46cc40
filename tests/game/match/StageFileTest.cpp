// Playing an unpacked level file: a file that does not load says why and the game exits
// with an error instead of starting.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "game/app/GameApp.h"

namespace {

// Writes the text to a new file in the temporary directory and returns its path; the caller
// removes it. The random number in the name keeps test processes running at the same time from
// overwriting each other's files.
std::filesystem::path Temp(const std::string& name, const std::string& text) {
    auto p = std::filesystem::temp_directory_path() /
             ("crumbfall-stagefile-" + std::to_string(std::random_device{}()) + "-" + name);
    // Binary mode keeps the bytes as given. The unnamed stream is destroyed at the end of this
    // statement, which flushes and closes the file before anyone opens the path.
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

struct BadFile {
    const char* name;
    const char* text;  // nullptr: no file at all
};

class StageFileTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(StageFileTest, ABadFileIsRefusedWithAReason) {
    const BadFile& c = GetParam();
    // The pointer is tested, not the length: "" still creates a file of zero bytes, while nullptr
    // leads to a path that is not there.
    std::filesystem::path p = c.text ? Temp(c.name, c.text) : std::filesystem::path("/nonexistent/level.txt");
    std::string why;
    EXPECT_FALSE(crumbfall::LoadStageFile(p.string(), why).has_value());
    EXPECT_FALSE(why.empty());
    if (c.text) std::filesystem::remove(p);
}

// The cases fail at different depths: no file, no content, no JSON, JSON with a number where
// panels belong, and well-formed JSON that switches off all six colours.
INSTANTIATE_TEST_SUITE_P(
    Files, StageFileTest,
    ::testing::Values(BadFile{"missing", nullptr}, BadFile{"empty", ""},
                      BadFile{"garbage", "\x01\x02 not json"}, BadFile{"wrongtype", R"({"panels": 5})"},
                      BadFile{"nocolour", R"({"appearColor":[false,false,false,false,false,false]})"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(StageFileRun, AShippedFileLoadsAndABadOneEndsTheProgramWithAnError) {
    std::string why;
    auto level = crumbfall::LoadStageFile(std::string(CRUMBFALL_SOURCE_DIR) + "/assets/stages/A/1.txt", why);
    ASSERT_TRUE(level.has_value()) << why;
    EXPECT_FALSE(level->missionInfo.empty());

    auto bad = Temp("run", "{ nope");
    // The quotes keep the shell from splitting the path, and 2>&1 sends error output into the
    // pipe, which otherwise carries standard output alone.
    std::string cmd =
        std::string(CRUMBFALL_BINARY) + " --headless --bot --stage-file '" + bad.string() + "' 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    // The loop above reads to the end of the output first, so the child cannot block on a full
    // pipe. A crash would also give a non-zero status, hence the further check that the output
    // names the file.
    int rc = pclose(pipe);
    EXPECT_NE(rc, 0);
    EXPECT_NE(out.find(bad.string()), std::string::npos) << out;
    std::filesystem::remove(bad);
}

}  // namespace
