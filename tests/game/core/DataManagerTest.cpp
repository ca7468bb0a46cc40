// Loading level files and weight tables from packed resources, the editor's save, and the
// committed content as the build packs it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Config.h"
#include "engine/core/Log.h"
#include "engine/res/Resources.h"
#include "engine/res/Zip.h"
#include "game/core/DataManager.h"
#include "game/core/Util.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "Test-Archive-9";

// Gives each test its own resource root and password. Root, stage path, zip code, log sink and the
// error switch are global state, so TearDown puts them back or turns them off before the next test
// runs.
class DataManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        // Process id, counter and clock together keep parallel test processes, tests within one
        // process and folders left by earlier runs apart.
        root_ = fs::temp_directory_path() /
                ("crumbfall-dm-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(root_ / "Data/Stage/Item");
        // The old values have to be read before the setters below replace them, since TearDown
        // restores from these copies.
        oldRoot_ = engine::Resources::Root();
        oldPath_ = DataManager::Path_Stage;
        engine::Resources::SetRoot(root_);
        DataManager::SetZipCode(engine::PasswordToHex(kPassword));
    }
    void TearDown() override {
        DataManager::SetZipCode(std::nullopt);
        DataManager::Path_Stage = oldPath_;
        engine::Resources::SetRoot(oldRoot_);
        engine::Log::SetSink(nullptr);
        Util::Debug::bLogError = false;
        // With an error code, remove_all reports a failed cleanup through ec instead of throwing
        // out of TearDown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Writes one password-protected archive where the loader looks for the resource. The entry is
    // called entry.txt for every resource, so these tests also show that loading does not depend
    // on the entry's name. A failed ASSERT here leaves this helper, not the calling test.
    void Pack(const std::string& resource, const std::string& text, const std::string& password = kPassword) {
        std::string err;
        ASSERT_TRUE(engine::Zip::WriteFile(root_ / (resource + ".zip"), {{"entry.txt", text}}, password, &err)) << err;
    }
    // Puts bytes in an archive's place without going through the zip writer, for files that are
    // not valid archives. Binary mode keeps the bytes unchanged on every platform.
    void WriteRaw(const std::string& resource, const std::string& bytes) {
        std::ofstream(root_ / (resource + ".zip"), std::ios::binary) << bytes;
    }

    fs::path root_, oldRoot_;
    std::string oldPath_;
};

// A small stage with several kinds of field set, so that a round trip compares more than defaults.
// Cell 40 differs from the others: it has a second panel layer on its floor and holds no item.
Stage SmallStage() {
    Stage s;
    for (auto& p : s.panels) p.listinfo = {{PanelType::Default_Full, -1, 0, ""}};
    s.panels[40].listinfo.push_back({PanelType::Fixed_Block, 1, 0, ""});
    s.items[40] = ItemType::None;
    s.appearColor = {true, true, true, true, false, false};
    s.limit_Move = 20;
    s.missionInfo = {{MissionType::OrderN, MissionKind::Red, 15}};
    s.serialKey = "abc";
    return s;
}

TEST_F(DataManagerTest, LoadsAPackedStageWhateverTheSet) {
    const Stage s = SmallStage();
    // The text starts with the three bytes of a UTF-8 byte order mark, which the loader has to
    // skip before parsing the JSON.
    Pack("Data/Stage/12", "\xEF\xBB\xBF" + JsonForm::ToText(s));
    // A leftover text in the reason must be cleared by a successful load, so callers may reuse one
    // string.
    std::string why = "stale";
    auto a = DataManager::LoadStage(12, 0, &why);
    ASSERT_TRUE(a) << why;
    EXPECT_TRUE(why.empty());
    EXPECT_EQ(*a, s);
    // Set 3 has no file of its own here and yields the same stage, because packed stages are found
    // by number alone.
    auto b = DataManager::LoadStage(12, 3);
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, *a);
}

TEST_F(DataManagerTest, MissingResourceIsNoStageAndSilent) {
    // Logging is switched on so that a count of zero shows the loader's own silence and not the
    // switch's.
    Util::Debug::bLogError = true;
    int logged = 0;
    engine::Log::SetSink([&](engine::LogLevel, std::string_view) { ++logged; });
    std::string why = "stale";
    EXPECT_FALSE(DataManager::LoadStage(99, 0, &why));
    EXPECT_TRUE(why.empty());
    EXPECT_FALSE(DataManager::LoadMysteryData(0, &why));
    EXPECT_TRUE(why.empty());
    EXPECT_EQ(logged, 0);
}

// Unlike a missing file, a file that exists but can't be used gives a reason. The cases are a
// wrong password, an items array that does not fit, text that is not JSON, a broken archive,
// damaged entry data and a colour name that is not accepted.
TEST_F(DataManagerTest, UnreadableStagesAreNoStageWithAReason) {
    const std::string good = JsonForm::ToText(SmallStage());
    Pack("Data/Stage/1", good, "not-the-password");
    Pack("Data/Stage/2", "{\"items\": [1, 2, 3]}");
    Pack("Data/Stage/3", "this is not json");
    WriteRaw("Data/Stage/4", "PK\x03\x04 damaged archive bytes");
    {
        Pack("Data/Stage/5", good);
        auto bytes = engine::Resources::LoadPackedBytes("Data/Stage/5").value();
        // Starting at byte 50 passes the zip local header (30 bytes) and the 9-byte entry name.
        // Stopping halfway stays clear of the end, where zip keeps its central directory, so the
        // damage falls on the entry's contents.
        for (std::size_t i = 50; i < bytes.size() / 2; ++i) bytes[i] ^= 0xA5;  // damage the entry data
        WriteRaw("Data/Stage/5", std::string(bytes.begin(), bytes.end()));
    }
    Pack("Data/Stage/6", "{\"colors\": [" + std::string("\"Teal\"") + "]}");
    for (int n = 1; n <= 6; ++n) {
        std::string why;
        EXPECT_FALSE(DataManager::LoadStage(n, 0, &why)) << n;
        EXPECT_NE(why.find("Data/Stage/" + std::to_string(n)), std::string::npos) << n << ": " << why;
    }
    // The configured password is not in any reason.
    std::string why;
    // Stage 1 is the one packed with another password, so its reason is the likeliest to mention
    // the one that was tried.
    DataManager::LoadStage(1, 0, &why);
    EXPECT_EQ(why.find(kPassword), std::string::npos);
}

TEST_F(DataManagerTest, WeightTablesLoadAndATreeTableFailureIsLogged) {
    MysteryData md;
    // A single non-zero weight makes the random draw certain: the row's total is 5 and Bomb owns
    // all of it.
    md.List_Prob[0][static_cast<int>(MysteryItemType::Bomb)] = 5;
    Pack("Data/Stage/Item/MysteryData", JsonForm::ToText(md));
    auto loaded = DataManager::LoadMysteryData(2);
    ASSERT_TRUE(loaded);
    // The row totals are not part of the loaded data; InitTotal computes them from the weights and
    // has to run before total is read here.
    loaded->InitTotal();
    EXPECT_EQ(loaded->total.at(0), 5);
    EXPECT_EQ(loaded->Draw(MysterySettingType::Mystery_Basic, false), MysteryItemType::Bomb);

    // The row is too short, so the table exists but is refused. Further down the file is removed,
    // and that failure is logged as well, whereas a missing stage or mystery table stays silent.
    // One line for each call makes two.
    Pack("Data/Stage/Item/S_TreeData", "{\"List_Prob\": [[1, 2]]}");
    Util::Debug::bLogError = true;
    std::vector<std::string> lines;
    engine::Log::SetSink([&](engine::LogLevel, std::string_view m) { lines.emplace_back(m); });
    std::string why;
    EXPECT_FALSE(DataManager::LoadSTreeData(0, &why));
    EXPECT_FALSE(why.empty());
    fs::remove(root_ / "Data/Stage/Item/S_TreeData.zip");
    EXPECT_FALSE(DataManager::LoadSTreeData(0));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("S_TreeData.txt not exist"), std::string::npos);
    EXPECT_NE(lines[1].find("S_TreeData.txt not exist"), std::string::npos);
}

TEST_F(DataManagerTest, EditorSaveWritesTheSourceForm) {
    // The path ends in a slash because it serves as a prefix for the set's folder: set 0 goes to A
    // and set 1 to B.
    DataManager::Path_Stage = (root_ / "src").string() + "/";
    fs::create_directories(root_ / "src/A");
    fs::create_directories(root_ / "src/B");
    EXPECT_EQ(DataManager::StageFilePath(12, 0), root_ / "src/A/12.txt");
    EXPECT_EQ(DataManager::StageFilePath(12, 1), root_ / "src/B/12.txt");

    // The old content would show through after the new text, or break its parsing, if saving did
    // not replace the whole file.
    std::ofstream(root_ / "src/A/12.txt") << "an older, longer file that must be replaced entirely ......";
    const Stage s = SmallStage();
    std::string err;
    ASSERT_TRUE(DataManager::SaveStage(12, s, 0, &err)) << err;
    const std::string text = engine::Resources::ReadWholeFile(root_ / "src/A/12.txt").value();
    // Pins the byte order mark, the tab indentation and the first key, so that saving from the
    // editor keeps the source files' layout.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF{\n\t\"DropDirs\": [],\n", 0), 0u);
    // If parsing fails, value_or supplies a default stage, which differs from s, and the check
    // fails without an exception.
    EXPECT_EQ(DataManager::FromText<Stage>(text).value_or(Stage{}), s);
    // No temporary file may stay beside the stage after a successful save.
    EXPECT_FALSE(fs::exists(root_ / "src/A/12.txt.tmp"));

    // A folder that does not exist is a failure, not a crash.
    EXPECT_FALSE(DataManager::SaveStage(1, s, 5, &err));
    EXPECT_FALSE(err.empty());
}

// Runs on the resources the build produced instead of a temporary root, so it checks the content
// as well as the loader. It swaps the global root and configuration and puts both back at the end.
TEST(DataManagerContent, CommittedStagesAndTablesLoadFromTheBuiltResources) {
    const fs::path resources = CRUMBFALL_RESOURCES_DIR;
    const fs::path oldRoot = engine::Resources::Root();
    const bool hadConfig = engine::Config::Get().IsLoaded();
    // The configuration is kept as JSON text because loading the built settings replaces it.
    const std::string oldConfig = engine::Config::Get().Json().dump();
    ASSERT_TRUE(engine::Config::Load(resources / "config/settings.json"));
    engine::Resources::SetRoot(resources);
    DataManager::SetZipCode(std::nullopt);  // the configured password

    for (int n = 1; n <= 5; ++n) {
        std::string why;
        auto s = DataManager::LoadStage(n, 0, &why);
        ASSERT_TRUE(s) << n << ": " << why;
        EXPECT_TRUE(s->Validate().empty()) << n;
        // Each true adds 1, so this counts the colours in play; a stage needs at least four.
        int colours = 0;
        for (bool b : s->appearColor) colours += b;
        EXPECT_GE(colours, 4) << n;
        EXPECT_GT(s->limit_Move, 0) << n;
        EXPECT_FALSE(s->missionInfo.empty()) << n;
        EXPECT_TRUE(s->isOrderNMission) << n;
        EXPECT_LT(s->scoreStar1, s->scoreStar2);
        EXPECT_LT(s->scoreStar2, s->scoreStar3);
        for (int i = 0; i < Stage::kCells; ++i) {
            if (s->items[i] == ItemType::None) continue;
            // every cell with a piece stands on a floor
            ASSERT_FALSE(s->panels[i].listinfo.empty()) << n << " cell " << i;
            EXPECT_EQ(s->panels[i].listinfo[0].paneltype, PanelType::Default_Full) << n << " cell " << i;
        }
        for (const auto& m : s->missionInfo) {
            // Kinds 1 to 6 belong to colour slots 0 to 5. The range check comes first because k -
            // 1 is used as an index right after it.
            const int k = static_cast<int>(m.kind);
            ASSERT_TRUE(k >= 1 && k <= 6) << n;  // colour goals of colours in play
            EXPECT_TRUE(s->appearColor[k - 1]) << n;
        }
    }
    auto md = DataManager::LoadMysteryData(0);
    auto td = DataManager::LoadSTreeData(0);
    ASSERT_TRUE(md && td);
    md->InitTotal();
    td->InitTotal();
    ASSERT_EQ(md->total.size(), 10u);
    ASSERT_EQ(td->total.size(), 5u);
    // Rows 0 to 8 must have some weight to draw from; the tenth row is left out of this check.
    for (int r = 0; r < 9; ++r) EXPECT_GT(md->total[r], 0) << r;
    for (int t : td->total) EXPECT_GT(t, 0);

    engine::Resources::SetRoot(oldRoot);
    if (hadConfig)
        engine::Config::LoadFromString(oldConfig);
    else
        engine::Config::Get().Clear();
}

}  // namespace
