// The local games service: answers on a later pump, the account in the cloud folder, saved
// games with conflicts decided by played time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/platform/GamesService.h"

namespace {

namespace fs = std::filesystem;
using engine::GamesService;
using engine::SavedGameStatus;
using engine::SignInStatus;
using engine::SnapshotMetadata;

// Each test drives the one shared service against its own temporary folder. The service answers
// through callbacks that run in Pump, so the helpers SignIn, Save and Load make a call, pump, and
// hand back the result as a plain value. Sign-in comes first: reports and saved-game opens made
// while signed out are refused. Tests choose failures through script(), or write files straight
// into the folder to act as another machine's sync client.
class GamesServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps runs from meeting each other's saved files. Only the path is
        // built here; the folder itself is not created.
        folder = fs::temp_directory_path() / ("crumbfall-cloud-" + std::to_string(std::random_device{}()));
        // State left by an earlier test must go before this one starts. The folder is set after
        // Reset, here and wherever a test resets in mid-run.
        svc().Reset();
        svc().SetCloudFolder(folder);
    }
    void TearDown() override {
        svc().Reset();
        std::error_code ec;
        // The error_code overload reports a failed removal instead of throwing, so clean-up
        // trouble does not fail a test.
        fs::remove_all(folder, ec);
    }
    static GamesService& svc() { return GamesService::Get(); }

    SignInStatus SignIn() {
        // Starts as a failure, so a callback that never runs cannot look like a successful
        // sign-in.
        SignInStatus got = SignInStatus::InternalError;
        svc().Authenticate([&](SignInStatus s) { got = s; });
        // The callback writes to a local by reference, so it has to run before this function
        // returns.
        svc().Pump();
        return got;
    }
    // Opens, commits and pumps; returns the commit's status.
    SavedGameStatus Save(const std::string& bytes, double played) {
        SnapshotMetadata opened;
        SavedGameStatus status = SavedGameStatus::InternalError;
        svc().OpenWithAutomaticConflictResolution("rf_sd", [&](SavedGameStatus s, SnapshotMetadata m) {
            status = s;
            opened = m;
        });
        svc().Pump();
        // A failed open gives no usable metadata, so its status is returned and nothing is
        // committed.
        if (status != SavedGameStatus::Success) return status;
        svc().CommitUpdate(opened, played, "test", bytes, [&](SavedGameStatus s, SnapshotMetadata) { status = s; });
        svc().Pump();
        return status;
    }
    // Opens and reads; the bytes, or "<failed>".
    std::string Load(double* played = nullptr) {
        SnapshotMetadata opened;
        SavedGameStatus status = SavedGameStatus::InternalError;
        svc().OpenWithAutomaticConflictResolution("rf_sd", [&](SavedGameStatus s, SnapshotMetadata m) {
            status = s;
            opened = m;
        });
        svc().Pump();
        if (status != SavedGameStatus::Success) return "<failed>";
        // Filled from the metadata of the open, so the caller gets the played time even when the
        // read after it fails.
        if (played) *played = opened.playedSeconds;
        // A saved game never written reads as an empty string, so failure needs a text of its own.
        std::string out = "<failed>";
        svc().ReadBinaryData(opened, [&](SavedGameStatus s, std::string b) {
            if (s == SavedGameStatus::Success) out = b;
        });
        svc().Pump();
        return out;
    }
    // Binary mode keeps the bytes as given. The temporary stream closes at the end of the
    // statement, so the file is complete before the next service call.
    void WriteText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

    fs::path folder;
};

TEST_F(GamesServiceTest, SignInAnswersOnALaterPumpWithTheScriptedStatus) {
    // clang-format off
    const struct { SignInStatus scripted; bool signedIn; } cases[] = {
        {SignInStatus::Success,       true},
        {SignInStatus::InternalError, false},
        {SignInStatus::Canceled,      false},
    };
    // clang-format on
    for (const auto& c : cases) {
        svc().Reset();
        svc().SetCloudFolder(folder);
        svc().script().signInAnswer = c.scripted;
        bool answered = false;
        // The zero value may equal a real status, so it is the answered flag that proves the
        // callback ran.
        SignInStatus got{};
        svc().Authenticate([&](SignInStatus s) {
            answered = true;
            got = s;
        });
        EXPECT_FALSE(answered) << "nothing answers inside the call";
        svc().Pump();
        ASSERT_TRUE(answered);
        EXPECT_EQ(got, c.scripted);
        EXPECT_EQ(svc().IsAuthenticated(), c.signedIn);
    }
}

TEST_F(GamesServiceTest, TheAccountLivesInTheCloudFolderAndSurvivesANewSession) {
    ASSERT_EQ(SignIn(), SignInStatus::Success);
    const std::string id = svc().LocalPlayer().id;
    EXPECT_FALSE(id.empty());
    bool took = false;
    svc().ReportProgress("ach_a", 100, [&](bool ok) { took = ok; });
    svc().ReportProgress("ach_b", 40, nullptr);
    svc().ReportScore("board", 500, nullptr);
    // The lower score goes second, so best (500) and last (300) end up different and a mix-up of
    // the two would show.
    svc().ReportScore("board", 300, nullptr);
    svc().Pump();
    EXPECT_TRUE(took);

    // Another machine on the same folder signs in to the same account.
    svc().Reset();
    svc().SetCloudFolder(folder);
    ASSERT_EQ(SignIn(), SignInStatus::Success);
    EXPECT_EQ(svc().LocalPlayer().id, id);
    std::map<std::string, engine::AchievementState> a;
    // Keyed by id, so the checks do not depend on the order in which achievements are listed.
    for (auto& s : svc().Achievements()) a[s.id] = s;
    ASSERT_EQ(a.size(), 2u);
    EXPECT_TRUE(a["ach_a"].unlocked);
    EXPECT_FALSE(a["ach_b"].unlocked);
    EXPECT_DOUBLE_EQ(a["ach_b"].progress, 40);
    auto boards = svc().Leaderboards();
    ASSERT_EQ(boards.size(), 1u);
    EXPECT_EQ(boards[0].bestScore, 500) << "a lower score does not replace the best";
    EXPECT_EQ(boards[0].lastScore, 300);
}

TEST_F(GamesServiceTest, ReportsWhileSignedOutOrScriptedToFailAreRefused) {
    // Starts true, so only a refusal delivered by the callback can make the check below pass.
    bool ok = true;
    svc().ReportProgress("ach", 100, [&](bool r) { ok = r; });
    svc().Pump();
    EXPECT_FALSE(ok) << "signed out";
    ASSERT_EQ(SignIn(), SignInStatus::Success);
    svc().script().failReports = true;
    ok = true;
    svc().ReportScore("board", 1, [&](bool r) { ok = r; });
    svc().Pump();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(svc().Leaderboards().empty());
}

TEST_F(GamesServiceTest, ASavedGameRoundTripsItsBytesAndPlayedTime) {
    ASSERT_EQ(SignIn(), SignInStatus::Success);
    EXPECT_EQ(Load(), "") << "a saved game never written reads as empty";
    // The explicit length is needed: seven characters of JSON, a zero byte and 0xff make 9, and
    // without it the string would end at the zero byte.
    const std::string bytes = std::string("{\"a\":1}\0\xff", 9);
    ASSERT_EQ(Save(bytes, 3600.5), SavedGameStatus::Success);
    double played = 0;
    EXPECT_EQ(Load(&played), bytes);
    EXPECT_NEAR(played, 3600.5, 0.001);
    for (auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "no temporary file is left";
}

TEST_F(GamesServiceTest, TheVersionWithTheLongestPlayedTimeWinsAConflict) {
    ASSERT_EQ(SignIn(), SignInStatus::Success);
    ASSERT_EQ(Save("main", 100), SavedGameStatus::Success);
    const std::string mainText = [&] {
        std::ifstream in(folder / "rf_sd.snapshot.json");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // Sync clients' conflict copies of the same file with other played times.
    auto copyWith = [&](const std::string& name, const std::string& played, const std::string& data) {
        std::string t = mainText;
        // The 19 characters replaced are the quoted key, colon, space and 100000, which is the 100
        // s saved above in milliseconds. If the file's layout changes, find misses and replace
        // throws.
        t.replace(t.find("\"played_ms\": 100000"), 19, "\"played_ms\": " + played);
        // Searched afresh because the edit above can shift the text: 50000 is one character
        // shorter than 100000. The 9 skips the key up to the opening quote of the value.
        t.replace(t.find("\"data\": \"") + 9, 8, data);  // base64 of "main" is "bWFpbg=="
        WriteText(folder / name, t);
    };
    copyWith("rf_sd.snapshot (conflicted copy).json", "50000", "b2xkZXI=");            // "older"
    // With 50 s, 100 s and 200 s on disk, the main file beats one copy and loses to the other, so
    // neither "main wins" nor "any copy wins" would pass.
    copyWith("rf_sd.snapshot.sync-conflict-20261227.json", "200000", "bG9uZ2Vy");    // "longer"
    double played = 0;
    EXPECT_EQ(Load(&played), "longer");
    EXPECT_NEAR(played, 200, 0.001);

    // A save commits to the main file; with more played time it wins from then on.
    ASSERT_EQ(Save("newest", 250), SavedGameStatus::Success);
    EXPECT_EQ(Load(), "newest");
}

TEST_F(GamesServiceTest, AnUnreadableFileLosesToAReadableOneAndAloneFailsTheRead) {
    ASSERT_EQ(SignIn(), SignInStatus::Success);
    fs::create_directories(folder);
    // The closing brace is missing and the data is not base64. The huge played time would win if
    // damaged files competed on time.
    WriteText(folder / "rf_sd.snapshot.json", "{\"played_ms\": 99999999, \"data\": \"not base64!\"");
    EXPECT_EQ(Load(), "<failed>") << "the only file is damaged: the open succeeds, the read fails";
    WriteText(folder / "rf_sd.snapshot (conflicted copy).json",
              "{\"played_ms\": 10, \"data\": \"b2s=\"}");  // "ok"
    // Ten milliseconds are enough to win, because being readable counts before played time.
    EXPECT_EQ(Load(), "ok");
}

TEST_F(GamesServiceTest, ScriptedFailuresAndUnsafeNamesAreReportedAsFailures) {
    // Starts as Success, so the expected error can only have come from the callback.
    SavedGameStatus status = SavedGameStatus::Success;
    svc().OpenWithAutomaticConflictResolution("rf_sd", [&](SavedGameStatus s, SnapshotMetadata) { status = s; });
    svc().Pump();
    EXPECT_EQ(status, SavedGameStatus::InternalError) << "signed out";

    ASSERT_EQ(SignIn(), SignInStatus::Success);
    svc().OpenWithAutomaticConflictResolution("../escape", [&](SavedGameStatus s, SnapshotMetadata) { status = s; });
    svc().Pump();
    EXPECT_EQ(status, SavedGameStatus::BadInputError);

    svc().script().failOpen = true;
    EXPECT_NE(Save("x", 1), SavedGameStatus::Success);
    // Clears the open failure, so that the next save gets as far as the commit.
    svc().script() = {};
    svc().script().failCommit = true;
    EXPECT_NE(Save("x", 1), SavedGameStatus::Success);
    // Neither failed save may leave a main file behind.
    EXPECT_FALSE(fs::exists(folder / "rf_sd.snapshot.json"));
    svc().script() = {};
    ASSERT_EQ(Save("x", 1), SavedGameStatus::Success);
    // Set after a good save, so there is data to read and the failure comes from the script alone.
    svc().script().failRead = true;
    EXPECT_EQ(Load(), "<failed>");
}

TEST(WriteFileAtomicallyTest, ReplacesTheFileWholeAndFailsWithoutTouchingItWhenTheFolderIsAFile) {
    // This test does not use the fixture, so it makes and removes its own folder.
    const fs::path dir = fs::temp_directory_path() / ("crumbfall-atomic-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const fs::path file = dir / "f.json";
    ASSERT_TRUE(engine::WriteFileAtomically(file, "first"));
    ASSERT_TRUE(engine::WriteFileAtomically(file, "second"));
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "second");
    // The parent of this path is a regular file, so nothing can be created below it.
    EXPECT_FALSE(engine::WriteFileAtomically(file / "below_a_file.json", "x"));
    fs::remove_all(dir);
}

}  // namespace
