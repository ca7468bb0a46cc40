#include "game/core/SecurityPlayerPrefs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "engine/core/Config.h"
#include "engine/core/Log.h"
#include "engine/crypto/Crypto.h"
#include "engine/res/TestTempDir.h"
#include "engine/store/PlayerPrefs.h"

namespace {

namespace crypto = engine::crypto;
using engine::PlayerPrefs;
using testsupport::TestTempDir;

// Test settings of the same forms as the build settings (not their values).
constexpr std::string_view kPhrase1 = "k3v9q0m1x7c2b8n4z6l5j0h2g9f1d3";
constexpr std::string_view kPhrase2 = "Qm7XcV2bN9aL4sD1fG8hJ3kZ6pO0iU5yT2rE9w";
constexpr std::array<uint8_t, 8> kSalt{0x3a, 0x91, 0x0c, 0xe7, 0x55, 0x28, 0xbd, 0x46};

class SecurityPlayerPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetQuiet(true);
        PlayerPrefs::Close();
        ASSERT_TRUE(PlayerPrefs::Open(dir.path()));
        ASSERT_TRUE(SecurityPlayerPrefs::Configure(kPhrase1, kPhrase2, kSalt));
    }
    void TearDown() override {
        PlayerPrefs::Close();
        SecurityPlayerPrefs::ResetSettings();
        engine::Log::SetQuiet(false);
    }
    // A fresh store reading the same folder.
    void Reopen() {
        PlayerPrefs::Close();
        ASSERT_TRUE(PlayerPrefs::Open(dir.path()));
    }
    static std::string Raw(std::string_view key) {
        return PlayerPrefs::GetString(SecurityPlayerPrefs::StoreName(key), "");
    }
    static void SetRaw(std::string_view key, std::string_view stored) {
        PlayerPrefs::SetString(SecurityPlayerPrefs::StoreName(key), stored);
    }

    TestTempDir dir{"secprefs"};
};

}  // namespace

TEST_F(SecurityPlayerPrefsTest, EveryTypeRoundTripsThroughAFreshStore) {
    SecurityPlayerPrefs::SetInt("i", -123456);
    SecurityPlayerPrefs::SetInt("imax", std::numeric_limits<int>::max());
    SecurityPlayerPrefs::SetLong("l", std::numeric_limits<int64_t>::min());
    SecurityPlayerPrefs::SetFloat("f", 0.1f);
    SecurityPlayerPrefs::SetBool("bt", true);
    SecurityPlayerPrefs::SetBool("bf", false);
    SecurityPlayerPrefs::SetString("s", "{\"a\": \"héllo 한국어 مرحبا\"}\n");
    ASSERT_TRUE(SecurityPlayerPrefs::Save());
    Reopen();

    EXPECT_EQ(SecurityPlayerPrefs::GetInt("i", 7), -123456);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("imax", 7), std::numeric_limits<int>::max());
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("l", 7), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(SecurityPlayerPrefs::GetFloat("f", 7.0f), 0.1f);
    EXPECT_TRUE(SecurityPlayerPrefs::GetBool("bt", false));
    EXPECT_FALSE(SecurityPlayerPrefs::GetBool("bf", true));
    EXPECT_EQ(SecurityPlayerPrefs::GetString("s", "d"), "{\"a\": \"héllo 한국어 مرحبا\"}\n");
    // Bools are stored as the words the format uses.
    SecurityPlayerPrefs::SetString("word", "True");
    EXPECT_TRUE(SecurityPlayerPrefs::GetBool("word", false));

    // Never stored, deleted, stored empty, or not a number for the typed getter: the default.
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("never", 42), 42);
    SecurityPlayerPrefs::DeleteKey("i");
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("i", 5), 5);
    SecurityPlayerPrefs::SetString("empty", "");
    EXPECT_EQ(SecurityPlayerPrefs::GetString("empty", "dflt"), "dflt");
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("s", 9), 9);
    EXPECT_EQ(SecurityPlayerPrefs::GetFloat("s", 9.5f), 9.5f);
    EXPECT_TRUE(SecurityPlayerPrefs::GetBool("s", true));
    SecurityPlayerPrefs::SetLong("big", int64_t(1) << 40);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("big", -1), -1);  // past 32 bits
}

TEST_F(SecurityPlayerPrefsTest, StoredEntryHasTheDocumentedForm) {
    // Derive independently: name = MD5hex(key + Base64(PBKDF2(p1)[0,16))); value =
    // Base64(AES(key = PBKDF2(p2)[0,32), iv = [32,48)) of value + MD5hex(value + name)).
    const auto saltForKey = crypto::Pbkdf2HmacSha1(kPhrase1, kSalt, 1000, 16);
    const auto stream = crypto::Pbkdf2HmacSha1(kPhrase2, kSalt, 1000, 48);
    ASSERT_TRUE(saltForKey && stream);
    const std::string name = crypto::Md5Hex("GameData" + crypto::Base64Encode(crypto::ByteView(*saltForKey)));
    const crypto::ByteView key(stream->data(), 32), iv(stream->data() + 32, 16);
    const std::string value = "{\"x\":1}";
    const auto cipher = crypto::Aes256CbcEncrypt(key, iv, value + crypto::Md5Hex(value + name));
    ASSERT_TRUE(cipher);

    SecurityPlayerPrefs::SetString("GameData", value);
    EXPECT_EQ(SecurityPlayerPrefs::StoreName("GameData"), name);
    EXPECT_EQ(PlayerPrefs::GetString(name, ""), crypto::Base64Encode(crypto::ByteView(*cipher)));
    EXPECT_FALSE(PlayerPrefs::HasKey("GameData"));
    EXPECT_EQ(PlayerPrefs::Count(), 1u);
}

TEST_F(SecurityPlayerPrefsTest, StoreNamesFollowTheSaltTheyWereMadeWith) {
    // Names are kept once worked out; a new derivation must not hand out the old salt's names.
    auto expected = [](std::string_view phrase1, const std::array<uint8_t, 8>& salt) {
        const auto saltForKey = crypto::Pbkdf2HmacSha1(phrase1, salt, 1000, 16);
        return crypto::Md5Hex("Coin" + crypto::Base64Encode(crypto::ByteView(*saltForKey)));
    };
    const std::string first = SecurityPlayerPrefs::StoreName("Coin");
    EXPECT_EQ(first, expected(kPhrase1, kSalt));
    EXPECT_EQ(SecurityPlayerPrefs::StoreName("Coin"), first);

    constexpr std::array<uint8_t, 8> otherSalt{1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(SecurityPlayerPrefs::Configure(kPhrase1, kPhrase2, otherSalt));
    EXPECT_EQ(SecurityPlayerPrefs::StoreName("Coin"), expected(kPhrase1, otherSalt));
    EXPECT_NE(SecurityPlayerPrefs::StoreName("Coin"), first);

    SecurityPlayerPrefs::ResetSettings();
    ASSERT_TRUE(SecurityPlayerPrefs::Configure(kPhrase1, kPhrase2, kSalt));
    EXPECT_EQ(SecurityPlayerPrefs::StoreName("Coin"), first);
}

TEST_F(SecurityPlayerPrefsTest, AValueReadOrWrittenBeforeFollowsItsStoredText) {
    // The last value of each name is kept with its stored text; whatever changes that text
    // (another write, an older copy put back, damage) must show at the next read and write.
    SecurityPlayerPrefs::SetString("Gold", "10");
    const std::string ten = Raw("Gold");
    EXPECT_EQ(SecurityPlayerPrefs::GetString("Gold", "-"), "10");
    SecurityPlayerPrefs::SetString("Gold", "20");
    const std::string twenty = Raw("Gold");
    ASSERT_NE(ten, twenty);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("Gold", "-"), "20");

    SetRaw("Gold", ten);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("Gold", "-"), "10");
    SecurityPlayerPrefs::SetString("Gold", "20");
    EXPECT_EQ(Raw("Gold"), twenty) << "the write over the older text happens";

    std::string damaged = twenty;
    damaged[0] = damaged[0] == 'A' ? 'B' : 'A';
    SetRaw("Gold", damaged);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("Gold", "-"), "-");
    SecurityPlayerPrefs::DeleteKey("Gold");
    EXPECT_EQ(SecurityPlayerPrefs::GetString("Gold", "-"), "-");
    SecurityPlayerPrefs::SetString("Gold", "20");
    EXPECT_EQ(Raw("Gold"), twenty);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("Gold", "-"), "20");
}

TEST_F(SecurityPlayerPrefsTest, DamagedOrMovedValuesReadAsTheDefault) {
    // 20 characters + the 32-digit tail give a 64-byte cipher text, whose Base64 form ends in
    // "==" with spare bits in the digit before.
    const std::string value = "coins=1500;stars=33;";
    SecurityPlayerPrefs::SetString("Wallet", value);
    SecurityPlayerPrefs::SetString("Backup", "coins=9;stars=0;");
    const std::string good = Raw("Wallet");
    ASSERT_TRUE(good.ends_with("=="));

    // Every single changed character of the stored text (also in the spare bits of the last
    // Base64 digit, which decode to the same bytes).
    for (size_t i = 0; i < good.size(); ++i) {
        std::string bad = good;
        bad[i] = bad[i] == 'A' ? 'B' : 'A';
        SetRaw("Wallet", bad);
        EXPECT_EQ(SecurityPlayerPrefs::GetString("Wallet", "dflt"), "dflt") << "changed position " << i;
    }

    // Other settings, for the cipher text of a valid entry written elsewhere.
    const std::array<uint8_t, 8> otherSalt{1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(SecurityPlayerPrefs::Configure(kPhrase1, kPhrase2, otherSalt));
    SecurityPlayerPrefs::SetString("Wallet", value);
    const std::string foreign = PlayerPrefs::GetString(SecurityPlayerPrefs::StoreName("Wallet"), "");
    ASSERT_TRUE(SecurityPlayerPrefs::Configure(kPhrase1, kPhrase2, kSalt));

    const struct {
        const char* what;
        std::string stored;
    } cases[] = {
        {"not Base64", "@@ not base64 @@"},
        {"Base64 of a partial block", "AAAA"},
        {"cut short", good.substr(0, good.size() - 24)},
        {"empty", ""},
        {"written with other settings", foreign},
        {"copied from another key's name", Raw("Backup")},
    };
    for (const auto& c : cases) {
        SetRaw("Wallet", c.stored);
        EXPECT_EQ(SecurityPlayerPrefs::GetString("Wallet", "dflt"), "dflt") << c.what;
    }
    // A number copied under another number's key.
    SecurityPlayerPrefs::SetInt("Coins", 1500);
    SecurityPlayerPrefs::SetInt("Stars", 3);
    SetRaw("Coins", Raw("Stars"));
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Coins", -7), -7);

    // The good text still reads.
    SetRaw("Wallet", good);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("Wallet", "dflt"), value);
}

TEST_F(SecurityPlayerPrefsTest, SettingsComeFromTheBuildSettingsOnFirstUse) {
    const std::optional<std::string> saved =
        engine::Config::Get().IsLoaded() ? std::optional(engine::Config::Get().Json().dump()) : std::nullopt;

    // The same settings given through the build settings give the same store.
    SecurityPlayerPrefs::SetInt("Level", 12);
    const std::string name = SecurityPlayerPrefs::StoreName("Level");
    SecurityPlayerPrefs::ResetSettings();
    ASSERT_TRUE(engine::Config::LoadFromString(std::string(R"({"store_pass_phrase_1": ")") + std::string(kPhrase1) +
                                               R"(", "store_pass_phrase_2": ")" + std::string(kPhrase2) +
                                               R"(", "store_salt": "3a910ce75528bd46"})"));
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Level", 0), 12);
    EXPECT_EQ(SecurityPlayerPrefs::StoreName("Level"), name);

    // Without them the store keeps nothing and reads nothing.
    SecurityPlayerPrefs::ResetSettings();
    ASSERT_TRUE(engine::Config::LoadFromString(R"({"store_pass_phrase_1": "x"})"));
    EXPECT_FALSE(SecurityPlayerPrefs::IsReady());
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Level", -1), -1);
    SecurityPlayerPrefs::SetInt("Other", 5);
    EXPECT_EQ(PlayerPrefs::Count(), 1u);

    if (saved)
        engine::Config::LoadFromString(*saved);
    else
        engine::Config::Get().Clear();
}

TEST_F(SecurityPlayerPrefsTest, AValueThatFailsItsCheckKeepsTheOriginalStoreAsideBeforeTheNextSave) {
    SecurityPlayerPrefs::SetInt("progress", 42);
    SecurityPlayerPrefs::SetInt("coins", 900);
    ASSERT_TRUE(SecurityPlayerPrefs::Save());
    // One character of the stored text changed on disk.
    std::string stored = Raw("progress");
    stored[stored.size() / 2] = stored[stored.size() / 2] == 'A' ? 'B' : 'A';
    SetRaw("progress", stored);
    ASSERT_TRUE(PlayerPrefs::Save());
    const std::string original = TestTempDir::Read(dir / PlayerPrefs::kFileName);
    Reopen();

    EXPECT_EQ(SecurityPlayerPrefs::GetInt("progress", -1), -1);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("coins", -1), 900);
    SecurityPlayerPrefs::SetInt("progress", 0);
    ASSERT_TRUE(SecurityPlayerPrefs::Save());
    const auto aside = dir / (std::string(PlayerPrefs::kFileName) + ".damaged");
    ASSERT_TRUE(std::filesystem::exists(aside));
    EXPECT_EQ(TestTempDir::Read(aside), original);
}
