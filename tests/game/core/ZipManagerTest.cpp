// The text of a password zip's first entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/res/Zip.h"
#include "game/core/ZipManager.h"

namespace {

// A failed write is recorded but does not stop the test, which goes on with an empty archive.
std::vector<uint8_t> MakeZip(const std::vector<engine::Zip::Entry>& entries, const std::string& password) {
    auto bytes = engine::Zip::WriteToMemory(entries, password);
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(std::vector<uint8_t>{});
}

TEST(ZipManager, ReadsTheFirstEntryWithoutItsByteOrderMark) {
    // The second entry shows that only the first is returned, and the password ends in a two-byte
    // UTF-8 character, so more than ASCII has to match.
    const auto zip = MakeZip({{"1.txt", "\xEF\xBB\xBF{\"a\":1}"}, {"2.txt", "second"}}, "pw\xC3\xA9");
    EXPECT_EQ(ZipManager::UnZipText(zip, "pw\xC3\xA9").value_or("?"), "{\"a\":1}");
    // only one mark is skipped
    const auto two = MakeZip({{"1.txt", "\xEF\xBB\xBF\xEF\xBB\xBFx"}}, "pw");
    EXPECT_EQ(ZipManager::UnZipText(two, "pw").value_or("?"), "\xEF\xBB\xBFx");
}

TEST(ZipManager, BadArchivesGiveNoTextAndAReason) {
    const std::string text(3000, 'x');
    const auto good = MakeZip({{"1.txt", text}}, "secret");
    std::vector<uint8_t> damaged = good;
    // XOR with a nonzero value changes every byte it touches, here bytes 60 to 119 or up to the
    // end of a shorter archive.
    for (std::size_t i = 60; i < 120 && i < damaged.size(); ++i) damaged[i] ^= 0x5A;
    // A zip keeps its central directory at the end, so the first half alone has lost it.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    const std::vector<uint8_t> garbage = {'P', 'K', 3, 4, 0, 1, 2, 3, 4, 5, 6, 7};
    // The bytes 0xFF and 0xFE never occur in valid UTF-8.
    const auto notText = MakeZip({{"1.txt", std::string("\xFF\xFE{}", 4)}}, "secret");

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string password;
    } cases[] = {
        {"wrong password", good, "Secret"},
        {"no password", good, ""},
        {"damaged entry", damaged, "secret"},
        {"truncated", truncated, "secret"},
        {"not an archive", garbage, "secret"},
        {"empty", {}, "secret"},
        {"not UTF-8", notText, "secret"},
    };
    for (const auto& c : cases) {
        // A fresh string per case, so a reason left by the case before cannot satisfy the check.
        std::string why;
        EXPECT_FALSE(ZipManager::UnZipText(c.bytes, c.password, &why).has_value()) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
    // The untouched archive still opens, which ties the failures above to the changed bytes or
    // password.
    EXPECT_EQ(ZipManager::UnZipText(good, "secret").value_or("?"), text);
}

}  // namespace
