/*
 * Checks a key-value store that keeps its values in memory as text and saves them to one JSON
 * file. The fixture points the store at a temporary folder and collects warnings; a test changes
 * values, saves, tampers with the file and reopens to see what a new start would read. The store
 * is process-wide state, so tests close it before opening another folder or a changed file. Two
 * kinds of bad file are kept apart: wrong contents are moved aside and saving goes on, while a
 * file that cannot be read stays in place and saving is refused.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/res/TestTempDir.h"
#include "engine/store/PlayerPrefs.h"
#include "support/DiskFaults.h"

#if defined(__unix__)
#include <sys/resource.h>
#endif

using engine::PlayerPrefs;
using testsupport::TestTempDir;
namespace fs = std::filesystem;

namespace {

class PlayerPrefsTest : public ::testing::Test {
protected:
    // Close comes before Open because the store is static and earlier code in the process may have
    // left it open. The sink is set before Open so that warnings about loading are caught too.
    void SetUp() override {
        engine::Log::SetQuiet(true);
        engine::Log::SetSink([this](engine::LogLevel level, std::string_view m) {
            if (level >= engine::LogLevel::Warning) warnings.emplace_back(m);
        });
        PlayerPrefs::Close();
        ASSERT_TRUE(PlayerPrefs::Open(dir.path()));
    }
    void TearDown() override {
        PlayerPrefs::Close();
        // The sink captures this fixture, so it must be removed before the fixture is destroyed.
        engine::Log::SetSink(nullptr);
        engine::Log::SetQuiet(false);
    }
    // A fresh store reading the same folder.
    void Reopen() {
        PlayerPrefs::Close();
        ASSERT_TRUE(PlayerPrefs::Open(dir.path()));
    }
    fs::path File() const { return dir / PlayerPrefs::kFileName; }
    // Searches the warnings gathered since SetUp, because Reopen does not clear the list.
    bool Warned(std::string_view word) const {
        for (const auto& w : warnings)
            if (w.find(word) != std::string::npos) return true;
        return false;
    }

    TestTempDir dir{"prefs"};
    std::vector<std::string> warnings;
};

}  // namespace

TEST_F(PlayerPrefsTest, TypedValuesAndDefaults) {
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_EQ(PlayerPrefs::GetString("a", "dflt"), "dflt");
    EXPECT_EQ(PlayerPrefs::GetInt("a", 5), 5);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("a", 1.5f), 1.5f);

    PlayerPrefs::SetString("s", "héllo 한국어");
    PlayerPrefs::SetInt("i", -42);
    PlayerPrefs::SetInt("max", std::numeric_limits<int>::max());
    PlayerPrefs::SetFloat("f", 0.1f);
    EXPECT_EQ(PlayerPrefs::GetString("s"), "héllo 한국어");
    EXPECT_EQ(PlayerPrefs::GetInt("i"), -42);
    // A number is kept as its text, so it can also be read as a string.
    EXPECT_EQ(PlayerPrefs::GetString("i"), "-42");
    EXPECT_EQ(PlayerPrefs::GetInt("max"), std::numeric_limits<int>::max());
    // Exact equality is meant: the short text 0.1 must parse back to the same float, not just to a
    // near one.
    EXPECT_EQ(PlayerPrefs::GetFloat("f"), 0.1f);
    EXPECT_EQ(PlayerPrefs::GetString("f"), "0.1");
    // Texts that are not numbers give the default.
    EXPECT_EQ(PlayerPrefs::GetInt("s", 9), 9);
    EXPECT_EQ(PlayerPrefs::GetFloat("s", 2.0f), 2.0f);
    PlayerPrefs::SetString("partial", "12abc");
    // The whole text must be a number; the leading 12 is not taken on its own.
    EXPECT_EQ(PlayerPrefs::GetInt("partial", 9), 9);
    PlayerPrefs::SetString("empty", "");
    EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
    EXPECT_EQ(PlayerPrefs::GetInt("empty", 9), 9);
    PlayerPrefs::SetString("huge", "99999999999");
    // 99999999999 is above the int maximum of 2147483647 and gives the default, not a clamped or
    // wrapped value.
    EXPECT_EQ(PlayerPrefs::GetInt("huge", 9), 9);

    PlayerPrefs::SetInt("i", 7);  // overwrite
    EXPECT_EQ(PlayerPrefs::GetInt("i"), 7);
    PlayerPrefs::DeleteKey("i");
    EXPECT_FALSE(PlayerPrefs::HasKey("i"));
    PlayerPrefs::DeleteKey("never-there");
    PlayerPrefs::DeleteAll();
    EXPECT_EQ(PlayerPrefs::Count(), 0u);
}

TEST_F(PlayerPrefsTest, SurvivesSaveAndReload) {
    PlayerPrefs::SetString("5f4dcc3b5aa765d61d8327deb882cf99", "q1w2e3r4t5y6u7i8o9p0==");
    PlayerPrefs::SetInt("CurrenLanguage", 3);
    PlayerPrefs::SetFloat("volume", 0.75f);
    // Quotes, backslashes and newlines have a meaning in JSON, so key and value must be escaped on
    // saving and restored on loading.
    PlayerPrefs::SetString("quote\"and\\slash\nnewline", "tab\there");
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(fs::exists(File()));
    // A successful save must not leave a temporary file beside the real one.
    EXPECT_FALSE(fs::exists(File().string() + ".tmp"));

    // Unsaved changes are lost on reopening.
    PlayerPrefs::SetInt("unsaved", 1);
    Reopen();
    EXPECT_EQ(PlayerPrefs::Count(), 4u);
    EXPECT_EQ(PlayerPrefs::GetString("5f4dcc3b5aa765d61d8327deb882cf99"), "q1w2e3r4t5y6u7i8o9p0==");
    EXPECT_EQ(PlayerPrefs::GetInt("CurrenLanguage"), 3);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.75f);
    EXPECT_EQ(PlayerPrefs::GetString("quote\"and\\slash\nnewline"), "tab\there");
    EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));

    // Deletions are saved too.
    PlayerPrefs::DeleteKey("volume");
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("volume"));
    PlayerPrefs::DeleteAll();
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();
    EXPECT_EQ(PlayerPrefs::Count(), 0u);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(PlayerPrefsTest, TruncatedFileReadsEmptyAndIsKeptAside) {
    for (int i = 0; i < 20; ++i) PlayerPrefs::SetString("key" + std::to_string(i), std::string(40, 'v'));
    ASSERT_TRUE(PlayerPrefs::Save());
    const std::string full = TestTempDir::Read(File());
    // Half of a JSON object has no closing brace, so parsing fails as a whole and the entries
    // before the cut are not salvaged.
    const std::string cut = full.substr(0, full.size() / 2);
    TestTempDir::Write(File(), cut);

    Reopen();
    EXPECT_EQ(PlayerPrefs::Count(), 0u);
    const fs::path damaged = File().string() + ".damaged";
    ASSERT_TRUE(fs::exists(damaged));
    EXPECT_EQ(TestTempDir::Read(damaged), cut);
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_TRUE(Warned("damaged"));

    // The store works on and saves a fresh file.
    PlayerPrefs::SetInt("after", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("after"), 1);
}

TEST_F(PlayerPrefsTest, NonJsonFileReadsEmptyAndIsKeptAside) {
    // The NUL is built separately because a C string literal that starts with one would convert to
    // a string of length zero.
    TestTempDir::Write(File(), std::string(1, '\0') + "\x01garbage \xFF not json at all");
    Reopen();
    EXPECT_EQ(PlayerPrefs::Count(), 0u);
    EXPECT_TRUE(fs::exists(File().string() + ".damaged"));
    EXPECT_TRUE(Warned("damaged"));
}

TEST_F(PlayerPrefsTest, WrongShapesAndEmptyFilesAreDamaged) {
    // A store is one flat object with string values. An array, a number as value, a nested object,
    // a bare string and text after the closing brace are each refused.
    const std::vector<std::string> bad = {"[\"a\", \"b\"]", "{\"a\": 1}", "{\"a\": {\"b\": \"c\"}}",
                                          "\"text\"",       "",           "{\"a\": \"b\"} trailing"};
    for (size_t i = 0; i < bad.size(); ++i) {
        // Close does not save, so the next Open reads exactly these bytes. The previous round
        // moved its file away, which freed the name.
        TestTempDir::Write(File(), bad[i]);
        Reopen();
        EXPECT_EQ(PlayerPrefs::Count(), 0u) << bad[i];
        EXPECT_FALSE(fs::exists(File())) << bad[i];
    }
    // Every damaged copy is kept: the first as .damaged, later ones numbered.
    EXPECT_EQ(TestTempDir::Read(File().string() + ".damaged"), bad[0]);
    EXPECT_EQ(TestTempDir::Read(File().string() + ".2.damaged"), bad[1]);
    // The first copy carries no number and the second carries 2, so the sixth entry ends up as
    // .6.damaged.
    EXPECT_TRUE(fs::exists(File().string() + "." + std::to_string(bad.size()) + ".damaged"));
}

TEST_F(PlayerPrefsTest, MissingFileIsEmptyWithoutWarning) {
    // SetUp has opened a folder that holds no store file yet; a first start must not be taken for
    // damage.
    EXPECT_EQ(PlayerPrefs::Count(), 0u);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(PlayerPrefsTest, OpenCreatesTheFolder) {
    PlayerPrefs::Close();
    const fs::path nested = dir / "a/b/crumbfall";
    ASSERT_TRUE(PlayerPrefs::Open(nested));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_EQ(PlayerPrefs::DataDir(), nested);
    PlayerPrefs::SetInt("x", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(fs::exists(nested / PlayerPrefs::kFileName));
}

TEST_F(PlayerPrefsTest, SaveBeforeOpenStaysInMemory) {
    PlayerPrefs::Close();
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    PlayerPrefs::SetInt("x", 1);
    EXPECT_EQ(PlayerPrefs::GetInt("x"), 1);
    // With no folder open there is nowhere to write, so Save reports failure while the values stay
    // readable.
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_TRUE(PlayerPrefs::FilePath().empty());
}

struct OddFile {
    const char* name;
    // Puts the odd entry at the given path; false means the setup failed, and the test stops
    // there.
    std::function<bool(const fs::path&)> make;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of OddFile.
// Failures then show the name instead of raw bytes.
void PrintTo(const OddFile& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class PlayerPrefsOddFileTest : public PlayerPrefsTest, public ::testing::WithParamInterface<OddFile> {};

TEST_P(PlayerPrefsOddFileTest, IsKeptAsideAtOnceAndTheStoreStartsEmpty) {
    PlayerPrefs::Close();
    ASSERT_TRUE(GetParam().make(File()));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(PlayerPrefs::Open(dir.path()));  // a FIFO must not block here
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(PlayerPrefs::Count(), 0u);
    // Moving the entry aside frees the name, so saving stays allowed, unlike with a file that
    // cannot be read.
    EXPECT_FALSE(PlayerPrefs::IsReadOnly());
    EXPECT_TRUE(Warned("damaged"));
    EXPECT_TRUE(fs::symlink_status(File().string() + ".damaged").type() != fs::file_type::not_found);
    PlayerPrefs::SetInt("x", 3);
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(File())));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, PlayerPrefsOddFileTest, ::testing::Values(
    OddFile{"Folder", [](const fs::path& p) { return fs::create_directory(p); }},
    OddFile{"Fifo", [](const fs::path& p) { return testsupport::MakeFifo(p); }},
    OddFile{"LargerThanAnyStore", [](const fs::path& p) { return testsupport::MakeSparseFile(p, PlayerPrefs::kMaxFileBytes + 1); }}),
    [](const auto& i) { return std::string(i.param.name); });
// clang-format on

TEST_F(PlayerPrefsTest, AFileThatCannotBeReadIsNeverWrittenOver) {
    PlayerPrefs::Close();
    ASSERT_TRUE(testsupport::UnreadableFile(File()));
    ASSERT_TRUE(PlayerPrefs::Open(dir.path()));
    EXPECT_TRUE(PlayerPrefs::IsReadOnly());
    EXPECT_TRUE(Warned("without saving"));
    PlayerPrefs::SetInt("x", 1);
    EXPECT_EQ(PlayerPrefs::GetInt("x"), 1);  // the game runs on in memory
    // Save must not put a new file in place of the link. Failing to read something does not prove
    // it damaged, so nothing is set aside either.
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_TRUE(fs::is_symlink(File()));
    EXPECT_FALSE(fs::exists(File().string() + ".damaged"));
}

TEST_F(PlayerPrefsTest, AFileWithoutReadPermissionIsNeverWrittenOver) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    PlayerPrefs::SetInt("x", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    const std::string before = TestTempDir::Read(File());
    fs::permissions(File(), fs::perms::none);
    Reopen();
    EXPECT_TRUE(PlayerPrefs::IsReadOnly());
    PlayerPrefs::SetInt("x", 2);
    EXPECT_FALSE(PlayerPrefs::Save());
    // Permissions are given back before the comparison, or the test could not read the file
    // itself.
    fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(TestTempDir::Read(File()), before);
}

TEST_F(PlayerPrefsTest, SavesWriteOnlyChangesAndOnceWhileHeld) {
    // The counter may include saves made earlier in the process, so only the difference from here
    // is checked.
    const size_t start = PlayerPrefs::WriteCount();
    PlayerPrefs::SetInt("x", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    ASSERT_TRUE(PlayerPrefs::Save());  // nothing changed
    PlayerPrefs::SetInt("x", 1);       // the same value
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(PlayerPrefs::WriteCount() - start, 1u);

    PlayerPrefs::HoldSaves();
    // Held saves report success without writing. The 14 changes reach the disk as one write on
    // release, which takes the difference from 1 to 2.
    for (int i = 0; i < 14; ++i) {
        PlayerPrefs::SetInt("k" + std::to_string(i), i);
        ASSERT_TRUE(PlayerPrefs::Save());
    }
    EXPECT_EQ(PlayerPrefs::WriteCount() - start, 1u);
    ASSERT_TRUE(PlayerPrefs::ReleaseSaves());
    EXPECT_EQ(PlayerPrefs::WriteCount() - start, 2u);
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("k13"), 13);
}

TEST_F(PlayerPrefsTest, ACopyKeptAsideIsTheFileAsItIsOnDiskAndIsMadeOnce) {
    PlayerPrefs::SetInt("x", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    const std::string before = TestTempDir::Read(File());
    PlayerPrefs::KeepCopyAside("a test");
    // A repeated call must not make another copy, which would be named .2.damaged. The store file
    // is copied, not moved, so it stays in use.
    PlayerPrefs::KeepCopyAside("a test again");
    EXPECT_EQ(TestTempDir::Read(File().string() + ".damaged"), before);
    EXPECT_FALSE(fs::exists(File().string() + ".2.damaged"));
    EXPECT_EQ(TestTempDir::Read(File()), before);
    EXPECT_TRUE(Warned("a test"));
}

#if defined(__unix__)
// The temporary file opens, but the disk fills up while it is written: the old file stays as
// it was, no half-written store takes its place, and the temporary file is gone.
TEST_F(PlayerPrefsTest, AWriteThatFailsAfterTheOpenKeepsTheOldFile) {
    PlayerPrefs::SetInt("x", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    const std::string before = TestTempDir::Read(File());
    // Comparing the number of entries finds a leftover temporary file whatever its name is.
    const int entries = testsupport::CountEntries(dir.path());
    PlayerPrefs::SetString("big", std::string(4096, 'b'));  // the new store is far larger

    // A file-size limit makes the second half of the write fail (EFBIG) like a full disk.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, whose default action ends the process. With the
    // signal ignored, the write returns an error that Save can handle.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The old file is 14 bytes, so the limit is 114: room for the first bytes of the new store but
    // not for its 4096-character value. Only the soft limit is lowered, so it can be raised again
    // without privileges.
    small.rlim_cur = rlim_t(before.size() + 100);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = PlayerPrefs::Save();
    // The limit holds for the whole process, so it is lifted before any check runs, and before the
    // signal gets its old handler back.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(TestTempDir::Read(File()), before);
    EXPECT_EQ(testsupport::CountEntries(dir.path()), entries);  // no temporary file left
    EXPECT_TRUE(Warned("previous file is kept"));
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("x"), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("big"));
}
#endif

TEST_F(PlayerPrefsTest, InvalidUtf8IsSavedWithoutCrashing) {
    // The literal is split because a b right after \xFF would be read as part of the hex escape.
    // The byte FF cannot occur in UTF-8; saving replaces it with U+FFFD, the bytes EF BF BD, so
    // the original byte is lost on reload.
    PlayerPrefs::SetString("bad",
                           "a\xFF"
                           "b");
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetString("bad"),
              "a\xEF\xBF\xBD"
              "b");
}

// The file is the JSON library's own pretty form of the map, byte for byte, whatever the texts
// hold: plain Base64, quotes, backslashes, control characters, UTF-8, bad UTF-8, DEL, nothing.
TEST_F(PlayerPrefsTest, TheFileIsTheJsonLibrarysTextOfTheMap) {
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"5f4dcc3b5aa765d61d8327deb882cf99", "q1w2e3r4t5y6u7i8o9p0+/=="},
        {"quote\"and\\slash", "tab\there\nnewline\x01\x1f"},
        {"utf8 \xC3\xA9\xE2\x82\xAC", "\xF0\x9F\x8D\xB0 cake"},
        {"bad", "a\xFF" "b\xC3"},
        {"del", "x\x7Fy"},
        // Long texts with one byte to escape deep inside or last, past any block of bytes
        // tested at once.
        {"long quote", std::string(37, 'Q') + "\"" + std::string(40, 'q')},
        {"long del", std::string(70, 'D') + "\x7F"},
        {std::string(33, 'k') + "\\" + std::string(30, 'k'), std::string(95, 'v') + "\n" + std::string(64, 'v')},
        {"empty", ""},
        {"", "empty key"},
    };
    // Each round adds one more entry, so the first failing n points at the entry that broke the
    // match. With n = 0 the file holds only the key "written".
    for (size_t n = 0; n <= entries.size(); ++n) {
        SCOPED_TRACE(n);
        PlayerPrefs::DeleteAll();
        nlohmann::json want = nlohmann::json::object();
        for (size_t i = 0; i < n; ++i) {
            PlayerPrefs::SetString(entries[i].first, entries[i].second);
            // A nlohmann::json object keeps its keys sorted, so the file must be in key order too,
            // whatever the order of the calls.
            want[entries[i].first] = entries[i].second;
        }
        PlayerPrefs::SetString("written", std::to_string(n));  // always a change to write
        want["written"] = std::to_string(n);
        ASSERT_TRUE(PlayerPrefs::Save());
        std::ifstream in(File(), std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The arguments ask for one tab per level, non-ASCII text left unescaped and bad UTF-8
        // replaced; the file adds a final newline.
        EXPECT_EQ(text, want.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n");
    }
    PlayerPrefs::DeleteAll();
    ASSERT_TRUE(PlayerPrefs::Save());
    std::ifstream in(File(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "{}\n");
}

TEST(PlayerPrefsDefault, DataDirFollowsXdg) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied because setenv and unsetenv can invalidate the pointer from getenv. Afterwards oldXdg
    // only tells whether the variable was set.
    const std::string saved = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(PlayerPrefs::DefaultDataDir(), fs::path("/tmp/xdg-test/crumbfall"));
    unsetenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (home && *home) {
        EXPECT_EQ(PlayerPrefs::DefaultDataDir(), fs::path(home) / ".local/share/crumbfall");
    }
    // If the variable was not set at the start, the unsetenv above has already restored that
    // state.
    if (oldXdg) setenv("XDG_DATA_HOME", saved.c_str(), 1);
}
