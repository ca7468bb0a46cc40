#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>

#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Config.h"
#include "engine/res/Resources.h"
#include "engine/res/TestTempDir.h"
#include "engine/res/Zip.h"

using engine::PasswordFromHex;
using engine::PasswordToHex;
using engine::Zip;
using testsupport::TestTempDir;

namespace {

const std::string kBom = "\xEF\xBB\xBF";
const std::string kStage = kBom + "{\n\t\"limit_Move\": 25,\n\t\"items\": [\"Normal\", \"None\"]\n}";

std::vector<uint8_t> Pack(const std::string& password, const std::string& text = kStage) {
    std::string error;
    auto bytes = Zip::WriteToMemory({{"12.txt", text, true}}, password, &error);
    EXPECT_TRUE(bytes.has_value()) << error;
    return bytes.value_or(std::vector<uint8_t>{});
}

// One entry written with libzip directly, with the given encryption and compression.
std::optional<std::vector<uint8_t>> PackWith(const std::string& text, const std::string& password, uint16_t encryption,
                                             int32_t compression) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_t* za = zip_open_from_source(src, ZIP_CREATE | ZIP_TRUNCATE, &err);
    zip_error_fini(&err);
    if (!za) return std::nullopt;
    zip_source_keep(src);
    zip_source_t* data = zip_source_buffer(za, text.data(), text.size(), 0);
    const zip_int64_t idx = zip_file_add(za, "t.txt", data, 0);
    zip_set_file_compression(za, zip_uint64_t(idx), compression, 0);
    zip_file_set_encryption(za, zip_uint64_t(idx), encryption, password.c_str());
    if (zip_close(za) != 0) return std::nullopt;
    zip_source_open(src);
    zip_source_seek(src, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(src);
    zip_source_seek(src, 0, SEEK_SET);
    std::vector<uint8_t> out(static_cast<size_t>(size));
    zip_source_read(src, out.data(), zip_uint64_t(size));
    zip_source_close(src);
    zip_source_free(src);
    return out;
}

// An archive with one entry under traditional PKWARE encryption, written with libzip
// directly: its password check is a single byte, so about one wrong password in 256 passes
// it and only the CRC at the end of the data catches it.
std::optional<std::vector<uint8_t>> PackTraditional(const std::string& text, const std::string& password) {
    if (!zip_encryption_method_supported(ZIP_EM_TRAD_PKWARE, 1)) return std::nullopt;
    return PackWith(text, password, ZIP_EM_TRAD_PKWARE, ZIP_CM_DEFAULT);
}

// What libzip itself decrypts from entry 0 (the reference for our own reading).
std::optional<std::string> LibzipReads(const std::string& archive, const std::string& password) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(archive.data(), archive.size(), 0, &err);
    zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
    zip_error_fini(&err);
    if (!za) return std::nullopt;
    std::optional<std::string> out;
    if (zip_file_t* f = zip_fopen_index_encrypted(za, 0, 0, password.c_str())) {
        out.emplace();
        char buf[4096];
        zip_int64_t n = 0;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) out->append(buf, size_t(n));
        if (n < 0) out.reset();
        zip_fclose(f);
    }
    zip_discard(za);
    return out;
}

}  // namespace

TEST(Zip, AesIsAvailable) {
    EXPECT_TRUE(Zip::AesSupported());
}

TEST(Zip, RoundTripWithTheRightPassword) {
    const std::string pw = "Crumb-Oven-7Rq2x";
    auto bytes = Pack(pw);
    auto r = Zip::ReadFirstEntry(std::span<const uint8_t>(bytes), pw);
    ASSERT_TRUE(r) << r.message;
    EXPECT_EQ(r.error, Zip::Error::None);
    EXPECT_EQ(*r.data, kStage);  // the BOM is kept; readers strip it
    EXPECT_EQ(engine::StripUtf8Bom(*r.data), kStage.substr(3));
    EXPECT_EQ(Zip::EntryNames(bytes), std::vector<std::string>{"12.txt"});
}

TEST(Zip, RoundTripLargeAndBinary) {
    std::string big;
    for (int i = 0; i < 200000; ++i) big.push_back(char((i * 7919) & 0xFF));
    auto bytes = Pack("pw", big);
    auto r = Zip::ReadFirstEntry(std::span<const uint8_t>(bytes), "pw");
    ASSERT_TRUE(r) << r.message;
    EXPECT_EQ(*r.data, big);
}

TEST(Zip, FirstEntryOfSeveral) {
    const std::string pw = "pw";
    auto bytes = Zip::WriteToMemory(
        {{"a.txt", "first", true}, {"b.txt", "second", true}, {"c.txt", "third", false}}, pw);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(Zip::EntryNames(*bytes), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    auto r = Zip::ReadFirstEntry(std::span<const uint8_t>(*bytes), pw);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r.data, "first");
}

// The packer writes its archives from several threads. Each round runs in a new process, where
// libzip has not been used yet, and lets eight threads write their first archive at the same
// moment; one of them could be refused as "Read-only archive" before the writes were made one at
// a time (a few rounds in a hundred).
TEST(Zip, FirstArchivesWrittenFromSeveralThreadsAtOnceAllSucceed) {
    constexpr int kRounds = 300, kThreads = 8;
    int failedRounds = 0;
    for (int round = 0; round < kRounds; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::atomic<int> ready{0}, failures{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back([&] {
                    ++ready;
                    while (ready.load() < kThreads) {
                    }
                    auto bytes = Zip::WriteToMemory({{"1.txt", "{}", false}}, "");
                    if (!bytes || Zip::EntryNames(*bytes) != std::vector<std::string>{"1.txt"}) ++failures;
                });
            for (auto& t : threads) t.join();
            ::_exit(failures.load() == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failedRounds;
    }
    EXPECT_EQ(failedRounds, 0);
}

TEST(Zip, FileRoundTrip) {
    TestTempDir dir("zip");
    const auto file = dir / "Data/Stage/12.zip";
    std::filesystem::create_directories(file.parent_path());
    std::string error;
    ASSERT_TRUE(Zip::WriteFile(file, {{"12.txt", kStage, true}}, "pw", &error)) << error;
    auto r = Zip::ReadFirstEntryFile(file, "pw");
    ASSERT_TRUE(r) << r.message;
    EXPECT_EQ(*r.data, kStage);
    // Rewriting replaces the file.
    ASSERT_TRUE(Zip::WriteFile(file, {{"12.txt", "{}", true}}, "pw", &error)) << error;
    EXPECT_EQ(*Zip::ReadFirstEntryFile(file, "pw").data, "{}");
    // No temporary file is left behind.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(file.parent_path())) (void)e, ++files;
    EXPECT_EQ(files, 1);
}

TEST(Zip, WrongPasswordFails) {
    auto bytes = Pack("right password");
    for (const std::string wrong : {"wrong", "right passwore", "Right password", "", "right password "}) {
        auto r = Zip::ReadFirstEntry(std::span<const uint8_t>(bytes), wrong);
        EXPECT_FALSE(r) << wrong;
        EXPECT_FALSE(r.data.has_value());
        EXPECT_TRUE(r.error == Zip::Error::WrongPassword || r.error == Zip::Error::DamagedEntry)
            << Zip::ErrorName(r.error);
    }
    for (int i = 0; i < 200; ++i) {
        auto r = Zip::ReadFirstEntry(std::span<const uint8_t>(bytes), "guess" + std::to_string(i));
        EXPECT_FALSE(r) << i;
    }
}

TEST(Zip, WrongPasswordThatPassesTheCheckByteStillFails) {
    const std::string text(3000, 'q');
    auto bytes = PackTraditional(text, "the right one");
    if (!bytes) GTEST_SKIP() << "libzip cannot write traditional encryption";
    ASSERT_TRUE(Zip::ReadFirstEntry(std::span<const uint8_t>(*bytes), "the right one"));
    // Among 2000 wrong passwords several pass the one-byte check; all must fail on the CRC.
    for (int i = 0; i < 2000; ++i) {
        auto r = Zip::ReadFirstEntry(std::span<const uint8_t>(*bytes), "wrong" + std::to_string(i));
        ASSERT_FALSE(r) << i;
    }
}

TEST(Zip, NoPasswordForAnEncryptedEntryFails) {
    auto bytes = Pack("pw");
    auto r = Zip::ReadFirstEntry(std::span<const uint8_t>(bytes), "");
    EXPECT_FALSE(r);
    EXPECT_EQ(r.error, Zip::Error::WrongPassword);
}

TEST(Zip, DamagedArchiveFails) {
    const std::string pw = "pw";
    auto good = Pack(pw);
    ASSERT_GT(good.size(), 60u);

    // Truncated: the central directory is gone.
    for (size_t keep : {size_t(0), size_t(1), size_t(4), size_t(30), good.size() / 2, good.size() - 1}) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(keep));
        auto r = Zip::ReadFirstEntry(std::span<const uint8_t>(cut), pw);
        EXPECT_FALSE(r) << keep;
    }
    // Not a zip at all.
    auto r = Zip::ReadFirstEntry(std::string_view("this is not a zip archive, just text"), pw);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.error, Zip::Error::NotAnArchive);

    // Every single-byte change either fails or (in fields that do not matter, such as time
    // stamps) still yields exactly the original text. Never a wrong text, never a crash.
    int failures = 0;
    for (size_t i = 0; i < good.size(); ++i) {
        auto bad = good;
        bad[i] ^= 0x5A;
        auto rr = Zip::ReadFirstEntry(std::span<const uint8_t>(bad), pw);
        if (rr)
            EXPECT_EQ(*rr.data, kStage) << "byte " << i;
        else
            ++failures;
    }
    EXPECT_GT(failures, int(good.size() / 2));
}

TEST(Zip, DamagedAuthenticationCodeFails) {
    // The WinZip AES authentication code (10 bytes) ends the entry's data; damaging it leaves
    // the data decryptable but must fail the read.
    const std::string pw = "pw";
    auto good = Pack(pw, std::string(500, 'a'));
    // Find the central directory: entry data end just before it.
    size_t cd = 0;
    for (size_t i = 0; i + 4 <= good.size(); ++i)
        if (good[i] == 'P' && good[i + 1] == 'K' && good[i + 2] == 1 && good[i + 3] == 2) {
            cd = i;
            break;
        }
    ASSERT_GT(cd, 10u);
    for (size_t back = 1; back <= 10; ++back) {
        auto bad = good;
        bad[cd - back] ^= 0x01;
        EXPECT_FALSE(Zip::ReadFirstEntry(std::span<const uint8_t>(bad), pw)) << back;
    }
}

// Deflated WinZip AES entries are decrypted and inflated by our reader, not libzip's: every key
// length, across the counter's block edges and its 256-block batches.
TEST(Zip, AesEntriesOfEveryKeyLengthReadBack) {
    std::mt19937 rng(7);
    std::string noise(70000, '\0');
    for (char& c : noise) c = char(rng());
    const std::string texts[] = {"", "a", std::string(15, 'b'), std::string(16, 'c'), std::string(17, 'd'),
                                 std::string(4096, 'e') + kStage, noise};
    int checked = 0;
    for (uint16_t method : {ZIP_EM_AES_128, ZIP_EM_AES_192, ZIP_EM_AES_256})
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::to_string(method) + "/" + std::to_string(text.size()));
            auto bytes = PackWith(text, "pw", method, ZIP_CM_DEFLATE);
            ASSERT_TRUE(bytes.has_value());
            auto r = Zip::ReadFirstEntry(std::span<const uint8_t>(*bytes), "pw");
            ASSERT_TRUE(r) << r.message;
            EXPECT_EQ(*r.data, text);
            EXPECT_FALSE(Zip::ReadFirstEntry(std::span<const uint8_t>(*bytes), "pW"));
            ++checked;
        }
    EXPECT_EQ(checked, 21);
}

// Every archive the game ships reads as libzip itself decrypts it, with the archive password.
TEST(Zip, EveryShippedArchiveReadsAsLibzipDecryptsIt) {
    namespace fs = std::filesystem;
    const fs::path root = CRUMBFALL_RESOURCES_DIR;
    ASSERT_TRUE(engine::Config::Load(root / "config/settings.json"));
    const std::string pw = PasswordFromHex(engine::Config::Get().GetString("archive_password_hex"));
    engine::Config::Get().Clear();
    int checked = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.path().extension() != ".zip") continue;
        SCOPED_TRACE(e.path().string());
        auto archive = engine::Resources::ReadWholeFile(e.path());
        ASSERT_TRUE(archive.has_value());
        auto ours = Zip::ReadFirstEntry(std::string_view(*archive), pw);
        auto theirs = LibzipReads(*archive, pw);
        ASSERT_TRUE(ours) << ours.message;
        ASSERT_TRUE(theirs.has_value());
        EXPECT_EQ(*ours.data, *theirs);
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

TEST(Zip, EmptyArchiveHasNoEntry) {
    auto bytes = Zip::WriteToMemory({}, "pw");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), 22u);
    auto r = Zip::ReadFirstEntry(std::span<const uint8_t>(*bytes), "pw");
    EXPECT_FALSE(r);
    EXPECT_EQ(r.error, Zip::Error::NoEntry);
    EXPECT_TRUE(Zip::EntryNames(*bytes).empty());
}

TEST(Zip, EmptyEntryReadsAsEmptyText) {
    auto bytes = Zip::WriteToMemory({{"e.txt", "", true}}, "pw");
    ASSERT_TRUE(bytes.has_value());
    auto r = Zip::ReadFirstEntry(std::span<const uint8_t>(*bytes), "pw");
    ASSERT_TRUE(r) << r.message;
    EXPECT_EQ(*r.data, "");
}

TEST(Zip, MissingFileFails) {
    TestTempDir dir("zip");
    auto r = Zip::ReadFirstEntryFile(dir / "no/such.zip", "pw");
    EXPECT_FALSE(r);
    EXPECT_EQ(r.error, Zip::Error::MissingFile);
    r = Zip::ReadFirstEntryFile(dir.path(), "pw");  // a folder is not an archive
    EXPECT_FALSE(r);
}

TEST(ZipPassword, HexToUtf16LeToUtf8) {
    EXPECT_EQ(PasswordFromHex("41004200"), "AB");
    EXPECT_EQ(PasswordFromHex(""), "");
    // A 16-character ASCII password.
    const std::string ascii = "Crumb-Oven-7Rq2x";
    const std::string hex = "4300720075006d0062002d004f00760065006e002d0037005200710032007800";
    EXPECT_EQ(PasswordFromHex(hex), ascii);
    EXPECT_EQ(PasswordToHex(ascii), hex);
    // Upper-case digits are accepted.
    EXPECT_EQ(PasswordFromHex("4300720075006D00"), "Crum");
}

TEST(ZipPassword, NonAscii) {
    EXPECT_EQ(PasswordFromHex("e900"), "\xC3\xA9");              // é U+00E9
    EXPECT_EQ(PasswordFromHex("5cd5"), "\xED\x95\x9C");          // 한 U+D55C
    EXPECT_EQ(PasswordFromHex("ac20"), "\xE2\x82\xAC");          // € U+20AC
    EXPECT_EQ(PasswordFromHex("3dd800de"), "\xF0\x9F\x98\x80");  // 😀 U+1F600 (surrogate pair)
    EXPECT_EQ(PasswordFromHex("6b00e9005cd53dd800de"), "k\xC3\xA9\xED\x95\x9C\xF0\x9F\x98\x80");
    const std::string mixed = "Pâte-à-choux 케이크 🍰";
    EXPECT_EQ(PasswordFromHex(PasswordToHex(mixed)), mixed);
}

TEST(ZipPassword, MalformedInput) {
    const std::string fffd = "\xEF\xBF\xBD";
    EXPECT_EQ(PasswordFromHex("3dd8"), fffd);            // lone high surrogate
    EXPECT_EQ(PasswordFromHex("00de4100"), fffd + "A");  // lone low surrogate
    EXPECT_EQ(PasswordFromHex("3dd84100"), fffd + "A");  // high surrogate without its low half
    EXPECT_EQ(PasswordFromHex("410042"), "A" + fffd);    // odd trailing byte
    EXPECT_EQ(PasswordFromHex("4"), "");                 // odd digit count
    EXPECT_EQ(PasswordFromHex("zz00"), "");              // not hex
}

TEST(ZipPassword, NonAsciiPasswordOpensTheArchive) {
    const std::string pw = PasswordFromHex(PasswordToHex("빵집-Boulangerie-🥐"));
    auto bytes = Pack(pw);
    auto r = Zip::ReadFirstEntry(std::span<const uint8_t>(bytes), pw);
    ASSERT_TRUE(r) << r.message;
    EXPECT_EQ(*r.data, kStage);
    // Passing the hex digits themselves (the config's form) is the wrong password.
    EXPECT_FALSE(
        Zip::ReadFirstEntry(std::span<const uint8_t>(bytes), PasswordToHex("빵집-Boulangerie-🥐")));
}

TEST(Utf8, Validation) {
    EXPECT_TRUE(engine::IsValidUtf8("plain"));
    EXPECT_TRUE(engine::IsValidUtf8("한국어 عربى 😀"));
    EXPECT_FALSE(engine::IsValidUtf8("\xFF"));
    EXPECT_FALSE(engine::IsValidUtf8("\xC0\x80"));      // overlong
    EXPECT_FALSE(engine::IsValidUtf8("\xED\xA0\x80"));  // surrogate
    EXPECT_FALSE(engine::IsValidUtf8("\xE2\x82"));      // cut short
    EXPECT_EQ(engine::StripUtf8Bom("\xEF\xBB\xBFx"), "x");
    EXPECT_EQ(engine::StripUtf8Bom("x"), "x");
}
