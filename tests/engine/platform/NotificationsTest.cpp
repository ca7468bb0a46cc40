// The scheduled-notification store: damaged and odd files, range checks on every field,
// checked saves, and many notifications falling due at once.
#include "engine/platform/Notifications.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>

#include "engine/app/Loop.h"
#include "engine/core/Log.h"
#include "engine/res/TestTempDir.h"
#include "support/DiskFaults.h"

using engine::Notification;
using engine::Notifications;
using testsupport::TestTempDir;
namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// Notifications is one shared instance reached through Get(), so anything a test schedules would
// reach the next one if SetUp and TearDown did not reset it.
class NotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetQuiet(true);
        engine::Log::SetSink([this](engine::LogLevel l, std::string_view m) {
            if (l >= engine::LogLevel::Info) log.emplace_back(m);
        });
        n().Reset();
        n().show = [this](const Notification& x) { shown.push_back(x); };
    }
    void TearDown() override {
        n().Reset();
        // The sink holds a pointer to this fixture, so it has to be gone before log is destroyed;
        // a line logged later would write into a dead vector.
        engine::Log::SetSink(nullptr);
        engine::Log::SetQuiet(false);
    }
    static Notifications& n() { return Notifications::Get(); }
    fs::path File() const { return dir / Notifications::kFileName; }
    bool Logged(std::string_view word) const {
        for (const auto& l : log)
            if (l.find(word) != std::string::npos) return true;
        return false;
    }
    // id and fire are pasted in as raw JSON text, not as quoted strings, so a caller can write
    // numbers that do not fit the field, such as 4294967296 or 1.5. more goes in after fireTime
    // and must begin with its own comma.
    static std::string Entry(const std::string& id, const std::string& fire, const std::string& more = "") {
        return R"({"id":)" + id + R"(,"channel":"HotTime","title":"t","text":"x","fireTime":)" + fire + more + "}";
    }

    TestTempDir dir{"notifications"};
    std::vector<std::string> log;
    std::vector<Notification> shown;
};

struct OddFile {
    const char* name;
    std::function<bool(const fs::path&)> make;
};
void PrintTo(const OddFile& c, std::ostream* os) { *os << c.name; }

class NotificationsOddFileTest : public NotificationsTest, public ::testing::WithParamInterface<OddFile> {};

TEST_P(NotificationsOddFileTest, IsKeptAsideWithoutACrashOrAWait) {
    ASSERT_TRUE(GetParam().make(File()));
    // Opening a FIFO to read normally blocks until a writer turns up, and this test supplies none.
    // The steady clock measures the wait because a change of system time cannot move it.
    const auto start = steady_clock::now();
    n().Open(dir.path());
    EXPECT_LT(steady_clock::now() - start, seconds(2));
    EXPECT_TRUE(n().Scheduled().empty());
    EXPECT_TRUE(Logged("damaged"));
    EXPECT_NE(fs::symlink_status(File().string() + ".damaged").type(), fs::file_type::not_found);
    Notification x;
    x.fireTime = system_clock::now() + hours(1);
    EXPECT_EQ(n().Send(x), 1);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(File())));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, NotificationsOddFileTest, ::testing::Values(
    OddFile{"Folder", [](const fs::path& p) { TestTempDir::Write(p / "x", "x"); return fs::is_directory(p); }},
    OddFile{"Fifo", [](const fs::path& p) { return testsupport::MakeFifo(p); }},
    OddFile{"NotJson", [](const fs::path& p) { TestTempDir::Write(p, "{\"scheduled\": [ nope"); return true; }},
    OddFile{"LargerThanAnyStore", [](const fs::path& p) { return testsupport::MakeSparseFile(p, Notifications::kMaxFileBytes + 1); }}),
    [](const auto& i) { return std::string(i.param.name); });
// clang-format on

TEST_F(NotificationsTest, EveryFieldIsRangeCheckedAndOnlyTheBadEntriesAreDropped) {
    const int64_t soon = duration_cast<seconds>((system_clock::now() + hours(5)).time_since_epoch()).count();
    const std::string good = Entry("7", std::to_string(soon));
    // clang-format off
    const std::string bad[] = {
        Entry("2147483647", std::to_string(soon)),            // the next id would overflow
        Entry("-3", std::to_string(soon)),
        Entry("4294967296", std::to_string(soon)),
        Entry("8", "9223372036854775000"),                     // past what the clock can hold
        Entry("9", "-5"),
        Entry("10", "1.5"),
        Entry("11", std::to_string(soon), R"(,"title":5)"),
        Entry("12", std::to_string(soon), R"(,"bigText":"yes")"),
        R"("just a string")",
    };
    // clang-format on
    std::string scheduled = good;
    for (const auto& b : bad) scheduled += "," + b;
    // The HotTime channel is dropped for its importance of 99, yet the good entry that names
    // HotTime stays: a notification is not rejected because its channel was.
    const std::string text = R"({"channels":[{"id":"HotTime","importance":99},{"id":"ok"}],"scheduled":[)" +
                             scheduled + "]}";
    TestTempDir::Write(File(), text);
    n().Open(dir.path());
    ASSERT_EQ(n().Scheduled().size(), 1u);
    EXPECT_EQ(n().Scheduled()[0].id, 7);
    ASSERT_EQ(n().GetChannels().size(), 1u);
    EXPECT_EQ(n().GetChannels()[0].id, "ok");
    EXPECT_EQ(TestTempDir::Read(File().string() + ".damaged"), text);
    EXPECT_TRUE(Logged("damaged"));
    // What was kept is saved again, and reads back clean.
    log.clear();
    // Reset and a second Open make the store read back the file it has just written, not what it
    // still held in memory.
    n().Reset();
    n().Open(dir.path());
    EXPECT_EQ(n().Scheduled().size(), 1u);
    EXPECT_FALSE(Logged("damaged"));
    Notification x;
    // The highest id kept was 7, so the next is 8; the ids 8 to 12 of the dropped entries do not
    // push the numbering on.
    EXPECT_EQ(n().Send(x), 8);
}

TEST_F(NotificationsTest, IdsThatRunOutAreNumberedAfresh) {
    const int64_t later = duration_cast<seconds>((system_clock::now() + hours(5)).time_since_epoch()).count();
    // The stored id is 2147483646, one below the largest int, so the entry itself is accepted,
    // while 2147483647 is refused in the test above. The next id would be that refused value, so
    // Send numbers the stored entry 1 and gives the new one 2.
    TestTempDir::Write(File(), R"({"scheduled":[)" +
                                   Entry(std::to_string(std::numeric_limits<int>::max() - 1), std::to_string(later)) +
                                   "]}");
    n().Open(dir.path());
    ASSERT_EQ(n().Scheduled().size(), 1u);
    Notification x;
    EXPECT_EQ(n().Send(x), 2);
    EXPECT_EQ(n().Scheduled()[0].id, 1);
}

TEST_F(NotificationsTest, ASaveOnAFullDiskKeepsTheOldFile) {
    n().Open(dir.path());
    Notification x;
    x.fireTime = system_clock::now() + hours(1);
    n().Send(x);
    const std::string before = TestTempDir::Read(File());
    ASSERT_FALSE(before.empty());
    // The folder's entries are counted before the failing save, so a temporary file left behind by
    // it would show up as one too many.
    const int entries = testsupport::CountEntries(dir.path());
    x.text = std::string(8192, 'x');
    {
        testsupport::FullDisk full(64);
        ASSERT_TRUE(full.ok());
        n().Send(x);
    }
    EXPECT_EQ(TestTempDir::Read(File()), before);
    EXPECT_EQ(testsupport::CountEntries(dir.path()), entries);
    EXPECT_TRUE(Logged("previous file is kept"));
}

TEST_F(NotificationsTest, APileThatFellDueShowsItsLatestFewWithOneLogLine) {
    n().Open(dir.path());
    const auto now = system_clock::now();
    for (int i = 0; i < 50; ++i) {
        Notification x;
        x.title = std::to_string(i);
        // Notification 0 fell due 100 minutes ago and notification 49 fell due 51 minutes ago, so
        // all fifty are overdue and a higher title means a later time.
        x.fireTime = now - minutes(100 - i);
        n().Send(x);
    }
    Notification future;
    future.title = "later";
    future.fireTime = now + hours(1);
    n().Send(future);
    log.clear();
    n().Update(now);
    // The exact size also proves that Send showed none of the overdue ones itself. All fifty leave
    // the store, the unshown ones too, and just the future one remains.
    ASSERT_EQ(shown.size(), Notifications::kShowAtMost);
    EXPECT_EQ(shown.back().title, "49");
    EXPECT_EQ(shown.front().title, std::to_string(50 - int(Notifications::kShowAtMost)));
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(Logged("50 fell due"));
    ASSERT_EQ(n().Scheduled().size(), 1u);
    EXPECT_EQ(n().Scheduled()[0].title, "later");
}

// The frame loop looks at the wall clock only while there is something to do, and then on the
// next frame: a permission request is answered, and what falls due shows, once, in the order it
// fell due; what is not due yet stays.
TEST_F(NotificationsTest, TheFrameLoopAnswersARequestAndShowsWhatFallsDue) {
    engine::AppConfig cfg;
    cfg.headless = true;
    cfg.seed = 7;
    cfg.resourcesDir = CRUMBFALL_RESOURCES_DIR;
    engine::App app(cfg);
    ASSERT_TRUE(app.Init());
    n().Open(dir.path());
    n().ScriptPermissionAnswer(engine::PermissionStatus::Denied);
    n().RequestPermission();
    EXPECT_EQ(n().permission(), engine::PermissionStatus::Pending);
    app.RunFrames(1);
    EXPECT_EQ(n().permission(), engine::PermissionStatus::Denied);

    app.RunFrames(3);  // nothing to do
    EXPECT_TRUE(shown.empty());
    const auto now = system_clock::now();
    // The three are sent out of time order, so the order they are shown in has to come from
    // fireTime.
    for (const auto& [title, when] : {std::pair{"soon", now + milliseconds(150)}, std::pair{"past", now - minutes(1)},
                                      std::pair{"later", now + hours(1)}}) {
        Notification x;
        x.title = title;
        x.fireTime = when;
        n().Send(x);
    }
    // This frame has to run within 150 ms of now, or "soon" would be due as well and the count
    // would be two.
    app.RunFrames(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "past");
    while (system_clock::now() < now + milliseconds(200)) app.RunFrames(1);
    // The loop's last frame may have begun before "soon" was due and ended after 200 ms; one more
    // frame starts with it certainly due.
    app.RunFrames(1);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].title, "soon");
    ASSERT_EQ(n().Scheduled().size(), 1u);
    EXPECT_EQ(n().Scheduled()[0].title, "later");
    app.RunFrames(5);
    EXPECT_EQ(shown.size(), 2u);
}

}  // namespace
