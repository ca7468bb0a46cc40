/*
 * Reads the first entry of zip archives, with or without a password, writes such archives, and
 * converts passwords between UTF-8 and the hex form of UTF-16LE. ReadFirstEntry opens the archive
 * through libzip and offers the entry to ReadWinZipAes, which checks, decrypts and inflates AES
 * entries packed with deflate; libzip reads the others, and their data are checked afterwards.
 * WriteToMemory builds an archive in a libzip buffer and copies it out. Both directions open
 * through OpenOnBuffer, one thread at a time, and the caller's bytes must stay alive while libzip
 * works on them.
 */
#include "engine/res/Zip.h"

#include "engine/core/FileIo.h"

#include <fcntl.h>
#include <unistd.h>
#include <openssl/evp.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "engine/crypto/Crypto.h"
#include "engine/res/Resources.h"

namespace engine {
namespace {

// The lead byte tells the length and holds the top bits; each later byte holds six more. U+20AC
// becomes E2 82 AC. The range is not checked here, so callers must pass a valid code point up to
// 0x10FFFF.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

constexpr uint32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at s[i]; returns false (and advances by one byte) when invalid.
bool NextUtf8(std::string_view s, size_t& i, uint32_t& cp) {
    // There is no bounds check on this first byte: callers must make sure that i < s.size().
    const auto b0 = uint8_t(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        ++i;
        return true;
    }
    int len = 0;
    // Smallest code point that needs a sequence of this length, used below to refuse overlong
    // forms such as C0 80 for U+0000.
    uint32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return false;
    }
    // A sequence cut off by the end of the text costs one byte only; the bytes after its lead are
    // then tried as starts of their own.
    if (i + size_t(len) > s.size()) {
        ++i;
        return false;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = uint8_t(s[i + size_t(k)]);
        // Skipping just the lead byte keeps what follows: in C3 41, the 41 still decodes as "A" on
        // the next call.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, values beyond Unicode and encoded surrogates: ED A0 80 decodes to
    // 0xD800 and fails here.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += size_t(len);
    return true;
}

// Reduces libzip's codes to the few that callers tell apart. Codes without a case become
// NotAnArchive, which ReadFirstEntry turns into DamagedEntry because its archive is already open
// by then.
Zip::Error MapOpenError(int ze) {
    switch (ze) {
        case ZIP_ER_NOENT:
        case ZIP_ER_OPEN:
            return Zip::Error::MissingFile;
        case ZIP_ER_WRONGPASSWD:
        case ZIP_ER_NOPASSWD:
            return Zip::Error::WrongPassword;
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_COMPNOTSUPP:
            return Zip::Error::Unsupported;
        default:
            return Zip::Error::NotAnArchive;
    }
}

Zip::ReadResult Fail(Zip::Error e, std::string message) {
    Zip::ReadResult r;
    r.error = e;
    r.message = std::move(message);
    return r;
}

std::string ZipErrorText(zip_error_t* err) {
    const char* s = zip_error_strerror(err);
    return s ? s : "unknown libzip error";
}

// Makes a buffer source and opens an archive on it. libzip 1.7 sets itself up lazily the first
// time a source is made, and when two threads do that at once one of them can take a new, empty
// buffer for read-only ("Read-only archive", seen in the packer's writer threads). Making and
// opening one at a time costs nothing next to the key derivation, which stays parallel.
// On failure the source is freed and *err tells why.
zip_t* OpenOnBuffer(const void* data, size_t size, int flags, zip_error_t* err, zip_source_t** srcOut) {
    static std::mutex m;
    std::lock_guard lock(m);
    // The 0 leaves the buffer with the caller: libzip neither copies nor frees it, so it must
    // outlive the archive handle.
    zip_source_t* src = zip_source_buffer_create(data, size, 0, err);
    if (!src) return nullptr;
    zip_t* za = zip_open_from_source(src, flags, err);
    if (!za) {
        // libzip takes over the source only when the open succeeds, so on failure it is still ours
        // to free.
        zip_source_free(src);
        return nullptr;
    }
    *srcOut = src;
    // From here the archive owns the source. A caller that wants to use it after zip_close must
    // first take a reference with zip_source_keep.
    return za;
}

// Discards instead of closing, since the read paths change nothing and zip_close is the call that
// would write changes.
struct ArchiveCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};


// Reads a whole zip_file_t into `out`; false on a read error (message in *why).
bool ReadAll(zip_file_t* f, std::string& out, uint64_t limit, std::string* why) {
    char buf[16384];
    for (;;) {
        const zip_int64_t n = zip_fread(f, buf, sizeof buf);
        if (n < 0) {
            *why = ZipErrorText(zip_file_get_error(f));
            return false;
        }
        if (n == 0) return true;
        // Tested before appending, so out does not grow past the limit. ReadFirstEntry compares
        // the text "too large" to choose its error code, so the wording must stay the same in both
        // places.
        if (out.size() + size_t(n) > limit) {
            *why = "too large";
            return false;
        }
        out.append(buf, size_t(n));
    }
}

// Checks the WinZip AES authentication code of entry 0 ourselves: libzip stops reading the
// decrypted stream once the inflater has what it needs and then never compares the code.
// Raw entry data: salt, 2-byte password check, cipher text, 10-byte HMAC-SHA1 of the cipher text.
Zip::Error VerifyWinZipAes(zip_t* za, uint16_t method, const std::string& password, std::string* why) {
    size_t keyLen = 0;
    switch (method) {
        case ZIP_EM_AES_128:
            keyLen = 16;
            break;
        case ZIP_EM_AES_192:
            keyLen = 24;
            break;
        case ZIP_EM_AES_256:
            keyLen = 32;
            break;
        default:
            // Without AES there is no authentication code to compare, so the entry passes.
            return Zip::Error::None;
    }
    // The salt is half as long as the key: 8, 12 or 16 bytes.
    const size_t saltLen = keyLen / 2;
    constexpr size_t kCheckLen = 2, kMacLen = 10;
    // ZIP_FL_ENCRYPTED yields the bytes as stored, still encrypted and compressed, which is what
    // the code was computed over.
    zip_file_t* raw = zip_fopen_index(za, 0, ZIP_FL_ENCRYPTED);
    if (!raw) {
        *why = ZipErrorText(zip_get_error(za));
        return Zip::Error::DamagedEntry;
    }
    std::string data;
    // The extra 64 bytes make room for what surrounds the cipher text, at most 16 + 2 + 10 = 28
    // bytes.
    const bool ok = ReadAll(raw, data, Zip::kMaxEntrySize + 64, why);
    zip_fclose(raw);
    if (!ok) return Zip::Error::DamagedEntry;
    // Also keeps the length of the cipher text below from wrapping around, since it is found by
    // subtraction.
    if (data.size() < saltLen + kCheckLen + kMacLen) {
        *why = "the encrypted entry is too short";
        return Zip::Error::DamagedEntry;
    }
    const auto bytes = crypto::AsBytes(data);
    // One derivation yields three parts in this order: cipher key, HMAC key and 2 check bytes. For
    // AES-256 that is 32 + 32 + 2 = 66 bytes.
    auto keys = crypto::Pbkdf2HmacSha1(password, bytes.first(saltLen), 1000, 2 * keyLen + kCheckLen);
    if (!keys) {
        *why = "key derivation failed";
        return Zip::Error::DamagedEntry;
    }
    const auto k = crypto::ByteView(*keys);
    // Two bytes are a quick filter only: about one wrong password in 65536 gets through and is
    // then caught by the authentication code.
    if (!std::equal(k.begin() + long(2 * keyLen), k.end(), bytes.begin() + long(saltLen))) {
        *why = "wrong password";
        return Zip::Error::WrongPassword;
    }
    // What lies between the header and the trailing code: with AES-256, 100 raw bytes hold 100 -
    // 16 - 2 - 10 = 72 bytes of cipher text.
    const auto cipher = bytes.subspan(saltLen + kCheckLen, bytes.size() - saltLen - kCheckLen - kMacLen);
    // HMAC-SHA1 gives 20 bytes, of which the format stores the first 10.
    const auto mac = crypto::HmacSha1(k.subspan(keyLen, keyLen), cipher);
    if (mac.size() < kMacLen ||
        !std::equal(mac.begin(), mac.begin() + kMacLen, bytes.end() - long(kMacLen))) {
        *why = "the authentication code does not match (wrong password or damaged data)";
        return Zip::Error::DamagedEntry;
    }
    return Zip::Error::None;
}

// WinZip AES decrypts with AES in counter mode: the counter is a little-endian number in the
// 16-byte block, starting at 1.
bool AesCtrDecrypt(crypto::ByteView key, crypto::ByteView cipher, std::string& out) {
    // OpenSSL's CTR mode counts big-endian, so the key stream is made by hand: counter blocks are
    // encrypted with ECB and XORed onto the data. The key must have 16, 24 or 32 bytes, since a
    // length other than 16 or 24 selects AES-256.
    const EVP_CIPHER* ecb = key.size() == 16 ? EVP_aes_128_ecb() : key.size() == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), ecb, nullptr, key.data(), nullptr) != 1) return false;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    out.resize(cipher.size());
    // Batches of 256 blocks, 4096 bytes, let one OpenSSL call cover many counters.
    constexpr size_t kBlocks = 256;
    uint8_t counters[kBlocks * 16];
    uint8_t stream[kBlocks * 16];
    uint64_t counter = 1;
    for (size_t at = 0; at < cipher.size(); at += kBlocks * 16) {
        const size_t n = std::min(kBlocks * 16, cipher.size() - at);
        // Rounds up: 20 remaining bytes need 2 blocks, and the last 12 bytes of key stream go
        // unused.
        const size_t blocks = (n + 15) / 16;
        std::memset(counters, 0, blocks * 16);
        // The counter runs on from batch to batch and is stored low byte first: 256 becomes 00 01
        // followed by zeros. The upper 8 bytes of the block stay zero from the memset.
        for (size_t b = 0; b < blocks; ++b, ++counter)
            for (int k = 0; k < 8; ++k) counters[b * 16 + size_t(k)] = uint8_t(counter >> (8 * k));
        int len = 0;
        if (EVP_EncryptUpdate(ctx.get(), stream, &len, counters, int(blocks * 16)) != 1 || len != int(blocks * 16))
            return false;
        for (size_t i = 0; i < n; ++i) out[at + i] = char(cipher[at + i] ^ stream[i]);
    }
    return true;
}

// Raw deflate data, inflated whole; false when it is damaged, does not end where the data
// ends, or grows past the limit.
bool InflateRaw(std::string_view in, uint64_t limit, std::string& out, std::string* why) {
    z_stream z{};
    // Negative window bits tell zlib to expect bare deflate data, without its own header and
    // checksum, as zip entries store it.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        *why = "cannot start the inflater";
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    char buf[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        const size_t got = sizeof buf - z.avail_out;
        // Checked chunk by chunk, so a small input that expands enormously is stopped after at
        // most one buffer beyond the limit. This way out must release the inflater as well.
        if (out.size() + got > limit) {
            inflateEnd(&z);
            *why = "too large";
            return false;
        }
        out.append(buf, got);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // the data ended before the stream did
    }
    // Input left over after the end of the stream counts as damage: the entry has to be exactly
    // one deflate stream.
    const bool ok = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!ok) *why = "the compressed data are damaged";
    return ok;
}

// Entry 0 when it is WinZip AES encrypted and deflated (what the packer writes): read raw and
// checked, decrypted and inflated here, with one key derivation per read (libzip would derive
// the key again to decrypt). The key cannot be shared between entries: each has its own salt,
// so each has its own key and key stream. std::nullopt for any other entry (libzip reads it).
std::optional<Zip::ReadResult> ReadWinZipAes(zip_t* za, const zip_stat_t& st, const std::string& password) {
    size_t keyLen = 0;
    // The method fields decide whether this path applies and the size is needed for the last
    // checks, so an entry lacking one of them is left to libzip.
    if (!(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || !(st.valid & ZIP_STAT_COMP_METHOD) || !(st.valid & ZIP_STAT_SIZE))
        return std::nullopt;
    switch (st.encryption_method) {
        case ZIP_EM_AES_128: keyLen = 16; break;
        case ZIP_EM_AES_192: keyLen = 24; break;
        case ZIP_EM_AES_256: keyLen = 32; break;
        default: return std::nullopt;
    }
    if (st.comp_method != ZIP_CM_DEFLATE) return std::nullopt;
    // Answers before the entry is read or a key derived, as an encrypted entry cannot be opened
    // without a password.
    if (password.empty()) return Fail(Zip::Error::WrongPassword, "the entry is encrypted and no password was given");
    const size_t saltLen = keyLen / 2;
    constexpr size_t kCheckLen = 2, kMacLen = 10;
    zip_file_t* raw = zip_fopen_index(za, 0, ZIP_FL_ENCRYPTED);
    if (!raw) return Fail(Zip::Error::DamagedEntry, ZipErrorText(zip_get_error(za)));
    std::string data;
    std::string why;
    const bool ok = ReadAll(raw, data, Zip::kMaxEntrySize + 64, &why);
    zip_fclose(raw);
    if (!ok) return Fail(Zip::Error::DamagedEntry, why);
    if (data.size() < saltLen + kCheckLen + kMacLen) return Fail(Zip::Error::DamagedEntry, "the encrypted entry is too short");
    const auto bytes = crypto::AsBytes(data);
    // The layout and the split of the derived bytes are the same as in VerifyWinZipAes, so a
    // change to one belongs in the other too.
    auto keys = crypto::Pbkdf2HmacSha1(password, bytes.first(saltLen), 1000, 2 * keyLen + kCheckLen);
    if (!keys) return Fail(Zip::Error::DamagedEntry, "key derivation failed");
    const auto k = crypto::ByteView(*keys);
    if (!std::equal(k.begin() + long(2 * keyLen), k.end(), bytes.begin() + long(saltLen)))
        return Fail(Zip::Error::WrongPassword, "wrong password");
    const auto cipher = bytes.subspan(saltLen + kCheckLen, bytes.size() - saltLen - kCheckLen - kMacLen);
    const auto mac = crypto::HmacSha1(k.subspan(keyLen, keyLen), cipher);
    // The code covers the cipher text, so it can be compared before decryption: altered data are
    // turned away before they reach the inflater.
    if (mac.size() < kMacLen || !std::equal(mac.begin(), mac.begin() + kMacLen, bytes.end() - long(kMacLen)))
        return Fail(Zip::Error::DamagedEntry, "the authentication code does not match (wrong password or damaged data)");
    std::string plain;
    // The first keyLen bytes are the cipher key; the next keyLen served the HMAC above.
    if (!AesCtrDecrypt(k.first(keyLen), cipher, plain)) return Fail(Zip::Error::DamagedEntry, "decryption failed");
    std::string text;
    if (!InflateRaw(plain, Zip::kMaxEntrySize, text, &why)) {
        // InflateRaw tells its failures apart by text alone, so this comparison depends on its
        // exact words.
        if (why == "too large") return Fail(Zip::Error::TooLarge, "the entry is larger than the read limit");
        return Fail(Zip::Error::DamagedEntry, why);
    }
    // A stream can inflate without an error and still have the wrong length; st.size was confirmed
    // as present at the top.
    if (text.size() != st.size) return Fail(Zip::Error::DamagedEntry, "the entry is shorter or longer than its recorded size");
    // WinZip AE-2 entries store no CRC (0); AE-1 entries have one.
    if ((st.valid & ZIP_STAT_CRC) && st.crc != 0 && crypto::Crc32(crypto::AsBytes(text)) != st.crc)
        return Fail(Zip::Error::DamagedEntry, "CRC error (wrong password or damaged data)");
    Zip::ReadResult r;
    r.data = std::move(text);
    return r;
}

}  // namespace

// Takes the bytes as UTF-16LE. Hex that does not decode gives an empty string, the same as an
// empty password. Broken surrogates and an odd last byte become U+FFFD, so such input does not
// come back unchanged from PasswordToHex.
std::string PasswordFromHex(std::string_view hex) {
    const auto bytes = crypto::HexDecode(hex);
    if (!bytes) return {};
    std::string out;
    const auto& b = *bytes;
    size_t i = 0;
    while (i + 1 < b.size()) {
        // Low byte first: the bytes 41 00 are U+0041.
        const uint32_t u = uint32_t(b[i]) | (uint32_t(b[i + 1]) << 8);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF) {  // high surrogate: needs a low one next
            if (i + 1 < b.size()) {
                // Only looked at, not yet consumed: if it is no low surrogate, the loop reads it
                // again as a unit of its own after the replacement.
                const uint32_t v = uint32_t(b[i]) | (uint32_t(b[i + 1]) << 8);
                if (v >= 0xDC00 && v <= 0xDFFF) {
                    i += 2;
                    // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
                    // 0x200 = 0x1F600.
                    AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                    continue;
                }
            }
            AppendUtf8(out, kReplacement);
        } else if (u >= 0xDC00 && u <= 0xDFFF) {  // unpaired low surrogate
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    if (i < b.size()) AppendUtf8(out, kReplacement);  // odd trailing byte
    return out;
}

// The reverse of PasswordFromHex for valid UTF-8. Bad input is not refused: a byte that starts no
// valid sequence turns into U+FFFD.
std::string PasswordToHex(std::string_view utf8Password) {
    std::vector<uint8_t> bytes;
    auto put = [&](uint32_t u) {
        bytes.push_back(uint8_t(u & 0xFF));
        bytes.push_back(uint8_t(u >> 8));
    };
    size_t i = 0;
    while (i < utf8Password.size()) {
        uint32_t cp = 0;
        // A failed decode can leave a partial value in cp, so it is overwritten; i has moved on by
        // one byte, so the loop still ends.
        if (!NextUtf8(utf8Password, i, cp)) cp = kReplacement;
        if (cp >= 0x10000) {
            // Splits the 20 bits that remain into two halves of ten: 0x1F600 leaves 0xF600, which
            // gives D83D and DE00.
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return crypto::HexEncode(bytes);
}

// The result is a view into the same characters, so it is valid only as long as the caller's text.
std::string_view StripUtf8Bom(std::string_view text) {
    if (text.size() >= 3 && uint8_t(text[0]) == 0xEF && uint8_t(text[1]) == 0xBB && uint8_t(text[2]) == 0xBF)
        text.remove_prefix(3);
    return text;
}

// Empty text is valid; overlong forms and encoded surrogates are not, by the rules of NextUtf8.
bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    uint32_t cp = 0;
    while (i < text.size())
        if (!NextUtf8(text, i, cp)) return false;
    return true;
}

const char* Zip::ErrorName(Error e) {
    switch (e) {
        case Error::None:
            return "none";
        case Error::MissingFile:
            return "missing file";
        case Error::NotAnArchive:
            return "not an archive";
        case Error::NoEntry:
            return "no entry";
        case Error::WrongPassword:
            return "wrong password";
        case Error::DamagedEntry:
            return "damaged entry";
        case Error::TooLarge:
            return "too large";
        case Error::Unsupported:
            return "unsupported";
        case Error::WriteFailed:
            return "write failed";
    }
    return "?";
}

Zip::ReadResult Zip::ReadFirstEntry(std::span<const uint8_t> archive, const std::string& password) {
    if (archive.empty()) return Fail(Error::NotAnArchive, "empty file");
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = nullptr;
    // ZIP_CHECKCONS asks libzip for its stricter consistency checks, so an archive that
    // contradicts itself is refused at this point.
    zip_t* raw = OpenOnBuffer(archive.data(), archive.size(), ZIP_RDONLY | ZIP_CHECKCONS, &err, &src);
    if (!raw) {
        // The message is copied before zip_error_fini, which may release the text it comes from.
        auto r = Fail(Error::NotAnArchive, ZipErrorText(&err));
        zip_error_fini(&err);
        return r;
    }
    zip_error_fini(&err);
    std::unique_ptr<zip_t, ArchiveCloser> za(raw);

    if (zip_get_num_entries(za.get(), 0) <= 0) return Fail(Error::NoEntry, "the archive has no entry");

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za.get(), 0, 0, &st) != 0)
        return Fail(Error::NotAnArchive, ZipErrorText(zip_get_error(za.get())));
    // Turns away an entry by its recorded size before any of it is read. ReadAll and InflateRaw
    // apply the limit again, because an entry may hold more than it records.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > kMaxEntrySize)
        return Fail(Error::TooLarge, "the entry is larger than the read limit");
    if (std::optional<ReadResult> aes = ReadWinZipAes(za.get(), st, password)) return std::move(*aes);

    // An empty password goes in as null, which libzip takes as none given.
    zip_file_t* f = zip_fopen_index_encrypted(za.get(), 0, 0, password.empty() ? nullptr : password.c_str());
    if (!f) {
        zip_error_t* e = zip_get_error(za.get());
        const int code = zip_error_code_zip(e);
        Error mapped = MapOpenError(code);
        // The archive has already been opened, so these two codes can only mean that the entry
        // itself is unreadable.
        if (mapped == Error::NotAnArchive || mapped == Error::MissingFile) mapped = Error::DamagedEntry;
        return Fail(mapped, ZipErrorText(e));
    }

    // Grows as needed when nothing is reserved. A 100-byte archive can reserve at most 100 * 1032
    // + 65536 = 168736 bytes, whatever size it records.
    std::string data;
    // Trust the recorded size for the reservation only as far as deflate could expand the archive.
    if ((st.valid & ZIP_STAT_SIZE) && st.size <= uint64_t(archive.size()) * 1032 + 65536)
        data.reserve(size_t(st.size));
    std::string why;
    const bool readOk = ReadAll(f, data, kMaxEntrySize, &why);
    // Closed before the read result is examined, so that none of the returns below leaves it open.
    const int closeErr = zip_fclose(f);
    if (!readOk) {
        if (why == "too large") return Fail(Error::TooLarge, "the entry is larger than the read limit");
        // A wrong password that passed the short check value lands here too (failed
        // authentication code or CRC, or inflate errors on garbage).
        return Fail(Error::DamagedEntry, why + " (wrong password or damaged data)");
    }
    if (closeErr != 0) return Fail(Error::DamagedEntry, "the entry failed its final check");
    if ((st.valid & ZIP_STAT_SIZE) && data.size() != st.size)
        return Fail(Error::DamagedEntry, "the entry is shorter or longer than its recorded size");

    // Check the data ourselves rather than trust that libzip did: the CRC (absent, stored as
    // 0, in WinZip AE-2 entries) and the WinZip AES authentication code.
    const bool aes = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
                     (st.encryption_method == ZIP_EM_AES_128 || st.encryption_method == ZIP_EM_AES_192 ||
                      st.encryption_method == ZIP_EM_AES_256);
    // A zero CRC is excused on AES entries only; on others, 0 is compared like any other value.
    if ((st.valid & ZIP_STAT_CRC) && !(aes && st.crc == 0) && crypto::Crc32(crypto::AsBytes(data)) != st.crc)
        return Fail(Error::DamagedEntry, "CRC error (wrong password or damaged data)");
    // Reached by AES entries that ReadWinZipAes passed over, such as stored ones. The check reads
    // the raw entry again and derives the keys anew.
    if (aes) {
        const Error e = VerifyWinZipAes(za.get(), st.encryption_method, password, &why);
        if (e != Error::None) return Fail(e, why);
    }

    ReadResult r;
    r.data = std::move(data);
    return r;
}

Zip::ReadResult Zip::ReadFirstEntry(std::string_view archive, const std::string& password) {
    return ReadFirstEntry(crypto::AsBytes(archive), password);
}

// A missing file, one that is not a regular file and one above the size cap of ReadWholeFile all
// give MissingFile.
Zip::ReadResult Zip::ReadFirstEntryFile(const std::filesystem::path& file, const std::string& password) {
    auto bytes = Resources::ReadWholeFile(file);
    if (!bytes) return Fail(Error::MissingFile, "cannot read " + file.string());
    return ReadFirstEntry(std::string_view(*bytes), password);
}

// Needs no password, since zip encryption leaves the names readable. An archive that cannot be
// opened gives an empty list, just like one without entries. It is opened without ZIP_CHECKCONS,
// so names may be listed for an archive that ReadFirstEntry refuses.
std::vector<std::string> Zip::EntryNames(std::span<const uint8_t> archive) {
    std::vector<std::string> names;
    if (archive.empty()) return names;
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = nullptr;
    zip_t* raw = OpenOnBuffer(archive.data(), archive.size(), ZIP_RDONLY, &err, &src);
    zip_error_fini(&err);
    if (!raw) return names;
    std::unique_ptr<zip_t, ArchiveCloser> za(raw);
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(za.get(), zip_uint64_t(i), 0);
        // A name that libzip cannot supply becomes "", which keeps list positions equal to entry
        // indices.
        names.emplace_back(name ? name : "");
    }
    return names;
}

std::optional<std::vector<uint8_t>> Zip::WriteToMemory(const std::vector<Entry>& entries,
                                                       const std::string& password, std::string* error) {
    auto fail = [&](std::string msg) -> std::optional<std::vector<uint8_t>> {
        if (error) *error = std::move(msg);
        return std::nullopt;
    };
    if (entries.empty()) {
        // libzip writes nothing for an archive without entries; write the bare end record.
        std::vector<uint8_t> empty(22, 0);
        // The signature of the end record; the 18 zero bytes after it state no entries, no
        // directory and no comment.
        empty[0] = 'P', empty[1] = 'K', empty[2] = 5, empty[3] = 6;
        return empty;
    }
    const bool encrypt = !password.empty();
    // Applies as soon as a password is given, even if no entry asks for encryption.
    if (encrypt && !AesSupported()) return fail("this libzip cannot write AES-256 entries");

    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = nullptr;
    // Starts from an empty buffer that libzip fills; ZIP_TRUNCATE keeps it from trying to parse
    // that buffer as an archive.
    zip_t* za = OpenOnBuffer(nullptr, 0, ZIP_CREATE | ZIP_TRUNCATE, &err, &src);
    if (!za) {
        std::string m = ZipErrorText(&err);
        zip_error_fini(&err);
        return fail(m);
    }
    zip_error_fini(&err);
    // This extra reference belongs to the function, so every way out from here has to give it back
    // with zip_source_free.
    zip_source_keep(src);  // survive zip_close, which writes into it

    // Usable only while za is open: the discard drops libzip's reference to src and the free drops
    // ours. Once zip_close has succeeded, za is gone and only src remains to be freed.
    auto abandon = [&](std::string msg) {
        zip_discard(za);
        zip_source_free(src);
        return fail(std::move(msg));
    };

    for (const Entry& e : entries) {
        // The entry's bytes are not copied, so entries must stay unchanged until zip_close has
        // read them.
        zip_source_t* data = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
        if (!data) return abandon(ZipErrorText(zip_get_error(za)));
        const zip_int64_t idx = zip_file_add(za, e.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            // Ownership of the data source passes to the archive only when the add succeeds.
            zip_source_free(data);
            return abandon("cannot add " + e.name + ": " + ZipErrorText(zip_get_error(za)));
        }
        // A fixed time stamp: the archive does not reveal when it was built.
        zip_file_set_mtime(za, zip_uint64_t(idx), 315532800 + 86400, 0);  // 1980-01-02
        if (zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 9) != 0)
            return abandon(ZipErrorText(zip_get_error(za)));
        // Encryption takes both a password and the entry's own flag, so one archive can mix
        // encrypted and plain entries.
        if (encrypt && e.encrypt &&
            zip_file_set_encryption(za, zip_uint64_t(idx), ZIP_EM_AES_256, password.c_str()) != 0)
            return abandon("cannot encrypt " + e.name + ": " + ZipErrorText(zip_get_error(za)));
    }
    // Compression, encryption and writing take place in this call. When it fails, za stays open,
    // which is why abandon can still discard it.
    if (zip_close(za) != 0) return abandon(ZipErrorText(zip_get_error(za)));

    std::vector<uint8_t> out;
    bool ok = zip_source_open(src) == 0;
    if (ok) {
        // The size is the position after seeking to the end. If a step fails, ok turns false and
        // the remaining steps are skipped.
        ok = zip_source_seek(src, 0, SEEK_END) == 0;
        const zip_int64_t size = ok ? zip_source_tell(src) : -1;
        ok = ok && size >= 0 && zip_source_seek(src, 0, SEEK_SET) == 0;
        if (ok) {
            out.resize(size_t(size));
            // A short read counts as a failure, so a truncated archive is not handed out.
            ok = zip_source_read(src, out.data(), zip_uint64_t(size)) == size;
        }
        zip_source_close(src);
    }
    zip_source_free(src);
    if (!ok) return fail("cannot read back the written archive");
    return out;
}

bool Zip::WriteFile(const std::filesystem::path& file, const std::vector<Entry>& entries,
                    const std::string& password, std::string* error) {
    auto bytes = WriteToMemory(entries, password, error);
    if (!bytes) return false;
    return WriteFileAtomically(file, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                               error, 0644);
}

bool Zip::AesSupported() {
    // Asks for encryption (1) and decryption (0), so true means that archives written here can be
    // read back as well.
    return zip_encryption_method_supported(ZIP_EM_AES_256, 1) &&
           zip_encryption_method_supported(ZIP_EM_AES_256, 0);
}

}  // namespace engine
