/*
 * Tests the shared configuration object, first with made-up JSON and then with the repository's
 * own settings. A load from a string or a file fills the one object behind Config::Get(), the
 * getters read from it, and the fixture clears it after each test. A getter returns the caller's
 * default when the key is missing or has the wrong type, so several checks pass a default that
 * would itself fail the expectation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "engine/core/Config.h"
#include "engine/core/Log.h"
#include "engine/res/TestTempDir.h"
#include "engine/res/Zip.h"

using engine::Config;
using testsupport::TestTempDir;

namespace {

class ConfigTest : public ::testing::Test {
protected:
    // Config::Get() outlives the test, so values left in it would be seen by the next one.
    void TearDown() override { Config::Get().Clear(); }
};

// The cast keeps bytes above 0x7f from reaching the predicate as negative numbers, for which the
// <cctype> functions are undefined. An empty string passes, so callers check the length as well.
bool AllOf(const std::string& s, int (*pred)(int)) {
    return std::all_of(s.begin(), s.end(), [&](char c) { return pred(static_cast<unsigned char>(c)) != 0; });
}
int LowerOrDigit(int c) {
    return std::islower(c) || std::isdigit(c);
}

}  // namespace

TEST_F(ConfigTest, GettersAndDefaults) {
    ASSERT_TRUE(Config::LoadFromString(
        R"({"s": "text", "i": 123, "big": 99999999999, "f": 1.5, "b": true, "hex": "00ff10", "n": null})"));
    const Config& c = Config::Get();
    EXPECT_TRUE(c.IsLoaded());
    EXPECT_EQ(c.GetString("s"), "text");
    EXPECT_EQ(c.GetString("missing", "dflt"), "dflt");
    EXPECT_EQ(c.GetString("i", "dflt"), "dflt");  // wrong type
    EXPECT_EQ(c.GetInt("i"), 123);
    EXPECT_EQ(c.GetInt("missing", 7), 7);
    EXPECT_EQ(c.GetInt("big", 7), 7);  // out of range
    EXPECT_EQ(c.GetInt("f", 7), 7);    // not an integer
    EXPECT_EQ(c.GetInt("s", 7), 7);
    EXPECT_DOUBLE_EQ(c.GetDouble("f"), 1.5);
    EXPECT_TRUE(c.GetBool("b"));
    EXPECT_FALSE(c.GetBool("missing"));
    EXPECT_TRUE(c.GetBool("missing", true));
    EXPECT_TRUE(c.GetBool("i", true));  // wrong type
    // Two digits make one byte, so six digits give three; "text" on the next line is not hex and
    // gives no value.
    EXPECT_EQ(*c.GetHexBytes("hex"), (std::vector<uint8_t>{0x00, 0xff, 0x10}));
    EXPECT_FALSE(c.GetHexBytes("s").has_value());
    // A null value counts as present, yet reading it as a string still falls back to the default.
    EXPECT_TRUE(c.Has("n"));
    EXPECT_EQ(c.GetString("n", "d"), "d");
}

TEST_F(ConfigTest, BrokenFilesGiveDefaults) {
    engine::Log::SetQuiet(true);
    TestTempDir dir("config");
    EXPECT_FALSE(Config::Load(dir / "missing.json"));
    EXPECT_FALSE(Config::Get().IsLoaded());
    EXPECT_EQ(Config::Get().GetInt("time_server_port", 123), 123);
    TestTempDir::Write(dir / "bad.json", "{\"a\": ");
    EXPECT_FALSE(Config::Load(dir / "bad.json"));
    TestTempDir::Write(dir / "array.json", "[1, 2]");
    EXPECT_FALSE(Config::Load(dir / "array.json"));
    EXPECT_FALSE(Config::LoadFromString("not json"));
    // bad.json named the key "a" before it broke off; nothing of it may remain.
    EXPECT_EQ(Config::Get().GetString("a", "d"), "d");
    engine::Log::SetQuiet(false);
}

TEST_F(ConfigTest, NeverLogsValues) {
    std::string logged;
    engine::Log::SetSink([&](engine::LogLevel, std::string_view m) { logged += std::string(m) + "\n"; });
    engine::Log::SetQuiet(true);
    TestTempDir dir("config");
    TestTempDir::Write(dir / "settings.json", R"({"archive_password_hex": "530065006300720065007400"})");
    ASSERT_TRUE(Config::Load(dir / "settings.json"));
    (void)Config::Get().GetString("archive_password_hex");
    // The sink holds a reference to the local string, so it has to be detached before that string
    // goes out of scope.
    engine::Log::SetSink(nullptr);
    engine::Log::SetQuiet(false);
    // Searching for a leading part of the digits also catches a log line that cuts the value
    // short.
    EXPECT_EQ(logged.find("5300650063"), std::string::npos);
}

// The repository's settings have the forms that the encrypted store and the engine expect.
TEST_F(ConfigTest, RepositorySettings) {
    ASSERT_TRUE(Config::Load(std::filesystem::path(CRUMBFALL_SOURCE_DIR) / "config/settings.json"));
    const Config& c = Config::Get();

    // Four hex digits hold one UTF-16 unit, low byte first, so 16 ASCII characters take 64 digits.
    const std::string pw = engine::PasswordFromHex(c.GetString("archive_password_hex"));
    EXPECT_EQ(pw.size(), 16u);
    EXPECT_TRUE(AllOf(pw, [](int ch) { return int(ch > 0x20 && ch < 0x7f); }));

    const std::string p1 = c.GetString("store_pass_phrase_1");
    EXPECT_EQ(p1.size(), 30u);
    EXPECT_TRUE(AllOf(p1, LowerOrDigit));

    const std::string p2 = c.GetString("store_pass_phrase_2");
    EXPECT_EQ(p2.size(), 38u);
    EXPECT_TRUE(AllOf(p2, ::isalnum));
    EXPECT_TRUE(std::any_of(p2.begin(), p2.end(), ::isupper));
    EXPECT_TRUE(std::any_of(p2.begin(), p2.end(), ::islower));
    EXPECT_TRUE(std::any_of(p2.begin(), p2.end(), ::isdigit));

    auto salt = c.GetHexBytes("store_salt");
    ASSERT_TRUE(salt.has_value());
    EXPECT_EQ(salt->size(), 8u);

    // The window build asks a public pool briefly; headless runs never do (TimeManager).
    EXPECT_EQ(c.GetString("time_server_host", "x"), "pool.ntp.org");
    EXPECT_TRUE(c.GetBool("time_server_enabled", false));
    // The default 9999 is over the limit, so a missing key fails here too.
    EXPECT_LE(c.GetInt("time_server_timeout_ms", 9999), 2000);
    EXPECT_EQ(c.GetInt("time_server_port"), 123);
    EXPECT_TRUE(c.Has("network_reachable"));
    // With true as the default, this passes only if the key really holds false.
    EXPECT_FALSE(c.GetBool("network_reachable", true));
    for (const char* key : {"privacy_url", "terms_url", "support_email", "social_url", "other_games_url",
                            "ad_unit_banner", "ad_unit_interstitial", "ad_unit_rewarded", "ad_unit_mrec",
                            "ad_quality_key", "games_service_app_id"}) {
        EXPECT_FALSE(c.GetString(key).empty()) << key;
    }
}

// The packer copies the settings into the built resources.
TEST_F(ConfigTest, BuiltResourcesHoldTheSettings) {
    const auto built = std::filesystem::path(CRUMBFALL_RESOURCES_DIR) / "config/settings.json";
    ASSERT_TRUE(std::filesystem::exists(built)) << built;
    EXPECT_EQ(TestTempDir::Read(built),
              TestTempDir::Read(std::filesystem::path(CRUMBFALL_SOURCE_DIR) / "config/settings.json"));
}
