// Runs the real pack binary (built next to the test binary) on small asset trees.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "engine/core/Config.h"
#include "engine/res/Resources.h"
#include "engine/res/TestTempDir.h"
#include "engine/res/Zip.h"

using engine::Resources;
using engine::Zip;
using testsupport::TestTempDir;
namespace fs = std::filesystem;

namespace {

// Finds the pack binary through the running test's own path, so the working directory does not
// matter. If the link cannot be read, self stays empty and the result is the relative path "pack",
// which SetUp then looks for.
fs::path PackBinary() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path() / "pack";
}

// Wraps a path in single quotes for the shell. A quote inside the path closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const fs::path& p) {
    std::string out = "'";
    for (char c : p.string()) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

struct RunResult {
    // Stays -1 when the command did not end with a normal exit, so a check for 0 fails and a check
    // for non-zero passes.
    int code = -1;
    std::string output;
};

// Gives each test its own assets, config and output folders under one temporary directory, with a
// valid settings file already in place. Tests add sources, call Run() and then inspect the output
// folder, either directly or through Resources once its root points there.
class PackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(PackBinary())) << "no pack binary at " << PackBinary();
        assets = dir / "assets";
        config = dir / "config";
        out = dir / "out";
        fs::create_directories(assets);
        fs::create_directories(config);
        TestTempDir::Write(config / "settings.json",
                           "{\"archive_password_hex\": \"" + engine::PasswordToHex(kPassword) + "\"}\n");
        // The resource root is process-wide and some tests move it to their output folder, so it
        // is saved here and put back in TearDown.
        savedRoot = Resources::Root();
    }
    void TearDown() override { Resources::SetRoot(savedRoot); }

    RunResult Run(const std::string& extra = {}) {
        // extra is joined on without a separator, so it has to begin with a space.
        return RunRaw("--assets " + Quote(assets) + " --config " + Quote(config) + " --out " + Quote(out) +
                      extra);
    }
    // Hands args to the shell as they are, so callers quote their paths. The log is overwritten by
    // each run, and the result therefore holds the output of that run alone.
    RunResult RunRaw(const std::string& args) {
        const fs::path log = dir / "pack.log";
        // Standard error is redirected after standard output so that both end up in the log, where
        // the tests look for file names in error messages.
        const std::string cmd = Quote(PackBinary()) + " " + args + " > " + Quote(log) + " 2>&1";
        const int status = std::system(cmd.c_str());
        RunResult r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.output = TestTempDir::Read(log);
        return r;
    }

    static constexpr const char* kPassword = "Test-Oven-Pw-123";
    // Its destructor deletes the whole tree, including the output and the log, when the test
    // object goes away.
    TestTempDir dir{"pack"};
    fs::path assets, config, out, savedRoot;
};

const std::string kBom = "\xEF\xBB\xBF";

}  // namespace

TEST_F(PackTest, PacksStagesTablesAndCopies) {
    // The folder A does not appear in the packed name: stages/A/1.txt becomes Data/Stage/1, while
    // stages/Item/MysteryData.txt keeps its Item level. Tables move from tables/ to Table/.
    TestTempDir::Write(assets / "stages/A/1.txt", kBom + "{\n\t\"limit_Move\": 20\n}");
    TestTempDir::Write(assets / "stages/A/12.txt", "{\"limit_Move\": 30}");
    TestTempDir::Write(assets / "stages/Item/MysteryData.txt", kBom + "{\"List_Prob\": [[1, 2]]}");
    TestTempDir::Write(assets / "stages/Item/S_TreeData.txt", "{\"List_Prob\": [[3]]}");
    TestTempDir::Write(assets / "tables/Text.txt", kBom + "1|Play|플레이\n");
    TestTempDir::Write(assets / "tables/01_store.txt", "a|b|c\n");
    TestTempDir::Write(assets / "sprites/candy_red.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    TestTempDir::Write(assets / "sprites/.keep", "");
    TestTempDir::Write(assets / "tutorial/pages.json", "[]");

    auto r = Run();
    ASSERT_EQ(r.code, 0) << r.output;

    // From here the output is read back through the engine's own loader, which proves that the
    // packer's layout and the loader's lookup agree.
    Resources::SetRoot(out);
    auto s1 = Resources::ReadPacked("Data/Stage/1", kPassword);
    ASSERT_TRUE(s1) << s1.message;
    EXPECT_EQ(*s1.data, kBom + "{\n\t\"limit_Move\": 20\n}");  // BOM kept
    EXPECT_EQ(*Resources::ReadPacked("Data/Stage/12", kPassword).data, "{\"limit_Move\": 30}");
    EXPECT_EQ(*Resources::ReadPacked("Data/Stage/Item/MysteryData", kPassword).data,
              kBom + "{\"List_Prob\": [[1, 2]]}");
    EXPECT_EQ(*Resources::ReadPacked("Data/Stage/Item/S_TreeData", kPassword).data, "{\"List_Prob\": [[3]]}");
    EXPECT_EQ(*Resources::ReadPacked("Table/Text", kPassword).data, kBom + "1|Play|플레이\n");
    EXPECT_EQ(*Resources::ReadPacked("Table/01_store", kPassword).data, "a|b|c\n");
    EXPECT_FALSE(Resources::ReadPacked("Data/Stage/1", "wrong"));
    // The zip's file name loses .txt, but the entry inside keeps the source file's full name.
    EXPECT_EQ(Zip::EntryNames(*Resources::LoadPackedBytes("Data/Stage/12")),
              std::vector<std::string>{"12.txt"});

    EXPECT_EQ(*Resources::ReadFile("sprites/candy_red.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    EXPECT_EQ(*Resources::ReadFile("tutorial/pages.json"), "[]");
    EXPECT_FALSE(Resources::ReadFile("sprites/.keep").has_value());
    EXPECT_EQ(*Resources::ReadFile("config/settings.json"), TestTempDir::Read(config / "settings.json"));
    // Sources are never shipped in clear.
    EXPECT_FALSE(fs::exists(out / "stages"));
    EXPECT_FALSE(fs::exists(out / "tables"));

    // A second run leaves unchanged zips alone; a removed stage disappears from the output.
    const auto before = fs::last_write_time(out / "Data/Stage/12.zip");
    // Removing stage 1 while leaving stage 12 untouched lets one run show both effects: a stale
    // zip is deleted and an unchanged one keeps its time stamp.
    fs::remove(assets / "stages/A/1.txt");
    r = Run();
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(fs::last_write_time(out / "Data/Stage/12.zip"), before);
    EXPECT_FALSE(fs::exists(out / "Data/Stage/1.zip"));
    EXPECT_TRUE(fs::exists(out / "Data/Stage/12.zip"));

    // A changed stage is rewritten.
    TestTempDir::Write(assets / "stages/A/12.txt", "{\"limit_Move\": 31}");
    // Same path and same length as before, with one digit different, so a comparison by size alone
    // would miss this change.
    ASSERT_EQ(Run().code, 0);
    EXPECT_EQ(*Resources::ReadPacked("Data/Stage/12", kPassword).data, "{\"limit_Move\": 31}");
}

TEST_F(PackTest, RewritesWhatChangedAndSkipsDocs) {
    TestTempDir::Write(assets / "stages/A/2.txt", "{}");
    TestTempDir::Write(assets / "tables/README.md", "# docs");
    TestTempDir::Write(assets / "sprites/README.md", "# docs");
    ASSERT_EQ(Run().code, 0);
    // README.md is the sole file in tables/, so this folder would appear if documents were copied
    // like plain assets.
    EXPECT_FALSE(fs::exists(out / "tables"));
    EXPECT_FALSE(fs::exists(out / "sprites/README.md"));
    Resources::SetRoot(out);
    ASSERT_TRUE(Resources::ReadPacked("Data/Stage/2", kPassword));

    // An output removed by hand comes back.
    fs::remove(out / "Data/Stage/2.zip");
    ASSERT_EQ(Run().code, 0);
    EXPECT_TRUE(Resources::ReadPacked("Data/Stage/2", kPassword));

    // A new password rewrites every zip.
    const std::string other = "Another-Pw-98765";
    // Here the stage text stays the same and only the password differs; skipping the zip as
    // unchanged would leave it locked with the old one.
    TestTempDir::Write(config / "settings.json",
                       "{\"archive_password_hex\": \"" + engine::PasswordToHex(other) + "\"}\n");
    ASSERT_EQ(Run().code, 0);
    EXPECT_FALSE(Resources::ReadPacked("Data/Stage/2", kPassword));
    EXPECT_TRUE(Resources::ReadPacked("Data/Stage/2", other));
    // The manifest never holds the password or its hex form.
    const std::string manifest = TestTempDir::Read(out / ".pack-manifest");
    // Both spellings are searched for because the settings file stores the hex form while the zips
    // are opened with the decoded text.
    EXPECT_EQ(manifest.find(other), std::string::npos);
    EXPECT_EQ(manifest.find(engine::PasswordToHex(other)), std::string::npos);
}

TEST_F(PackTest, BrokenStageFailsNamingTheFile) {
    TestTempDir::Write(assets / "stages/A/1.txt", "{}");
    // Stage 7 breaks off after a comma while stage 1 is valid. The good stage must be neither
    // blamed in the output nor written.
    TestTempDir::Write(assets / "stages/A/7.txt", "{\"limit_Move\": 20,");
    auto r = Run();
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.output.find("7.txt"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("1.txt"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(out / "Data/Stage/1.zip"));  // nothing written on failure
}

TEST_F(PackTest, BrokenWeightTableAndBadTableFail) {
    TestTempDir::Write(assets / "stages/Item/S_TreeData.txt", "List_Prob: []");
    TestTempDir::Write(assets / "tables/Text.txt", "1|\xFF\xFE|x\n");
    // Both sources are broken in different ways, one not JSON and the other not valid UTF-8.
    // Finding both names in one output shows that the packer does not stop at the first error.
    auto r = Run();
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.output.find("S_TreeData.txt"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Text.txt"), std::string::npos) << r.output;
}

TEST_F(PackTest, StageMustBeAJsonObjectWithABomAllowed) {
    TestTempDir::Write(assets / "stages/A/3.txt", kBom + "[1, 2]");
    auto r = Run();
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.output.find("3.txt"), std::string::npos) << r.output;
    // The same file with the same BOM passes once it holds an object, so the array was the reason
    // for the failure above.
    TestTempDir::Write(assets / "stages/A/3.txt", kBom + "{}");
    EXPECT_EQ(Run().code, 0);
}

TEST_F(PackTest, OnlySettingsAreRequired) {
    auto r = Run();  // empty assets folder: no stages, no tables yet
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(fs::exists(out / "config/settings.json"));
}

TEST_F(PackTest, MissingFoldersOrSettingsFail) {
    fs::remove(config / "settings.json");
    auto r = Run();
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.output.find("settings.json"), std::string::npos) << r.output;

    // Each step from here changes one thing in the settings: JSON that breaks off, then a password
    // that is not hex, then a valid one ("41004200" is "AB"). The last must succeed, which ties
    // the earlier failures to the settings and not to the empty assets folder.
    TestTempDir::Write(config / "settings.json", "{\"archive_password_hex\": ");
    r = Run();
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.output.find("settings.json"), std::string::npos) << r.output;

    TestTempDir::Write(config / "settings.json", "{\"archive_password_hex\": \"xyz\"}");
    EXPECT_NE(Run().code, 0);

    TestTempDir::Write(config / "settings.json", "{\"archive_password_hex\": \"41004200\"}");
    EXPECT_EQ(Run().code, 0);

    r = RunRaw("--assets " + Quote(dir / "nowhere") + " --config " + Quote(config) + " --out " + Quote(out));
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.output.find("nowhere"), std::string::npos) << r.output;
    r = RunRaw("--assets " + Quote(assets) + " --config " + Quote(dir / "noconfig") + " --out " + Quote(out));
    EXPECT_NE(r.code, 0);
    // Leaving out --config and --out has to fail as well.
    EXPECT_NE(RunRaw("--assets " + Quote(assets)).code, 0);
}

TEST_F(PackTest, MisnamedStageFails) {
    // The content is a valid object, so the name alone is at fault: stages in folder A are named
    // by number.
    TestTempDir::Write(assets / "stages/A/twelve.txt", "{}");
    auto r = Run();
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.output.find("twelve.txt"), std::string::npos) << r.output;
}

// The built resources were packed with the repository's settings: every packed resource opens
// with the configured password.
TEST(PackBuilt, BuiltResourcesOpenWithTheConfiguredPassword) {
    const fs::path root = CRUMBFALL_RESOURCES_DIR;
    ASSERT_TRUE(engine::Config::Load(root / "config/settings.json"));
    const std::string pw = engine::PasswordFromHex(engine::Config::Get().GetString("archive_password_hex"));
    // This test has no fixture to clean up after it, so the shared configuration is emptied as
    // soon as the password has been copied out.
    engine::Config::Get().Clear();
    // Malformed hex decodes to an empty password, so this stops the test before the walk when the
    // setting is unusable.
    ASSERT_FALSE(pw.empty());
    int zips = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.path().extension() != ".zip") continue;
        ++zips;
        auto r = Zip::ReadFirstEntryFile(e.path(), pw);
        EXPECT_TRUE(r) << e.path() << ": " << r.message;
    }
    // Every shipped stage and the six tables are packed; a walk that finds none proves nothing.
    int stages = 0;
    // Stages are counted from the sources, not from the output, so a stage that was never packed
    // lowers zips but not the expected number.
    for (const auto& e : fs::directory_iterator(fs::path(CRUMBFALL_SOURCE_DIR) / "assets/stages/A"))
        stages += e.path().extension() == ".txt";
    ASSERT_GT(stages, 0);
    // A lower bound, because the walk counts zips in the whole resource tree.
    EXPECT_GE(zips, stages + 6);
}
