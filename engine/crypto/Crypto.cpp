/*
 * Wraps OpenSSL calls in functions that check sizes first, since the library takes many lengths as
 * int and some buffers with no length at all. Both cipher directions run through AesCbc and the
 * MD5 functions through Digest, using algorithm objects that are looked up once and kept for the
 * life of the process. Text overloads view their characters as bytes and share the same paths.
 * Failure shows as std::nullopt where the return type is optional, and as an empty result from the
 * digest, HMAC and Base64 encoding functions. CRC-32, hex and Base64 decoding are computed here
 * without the library.
 */
#include "engine/crypto/Crypto.h"

#include <openssl/evp.h>

#include <array>
#include <climits>
#include <memory>

namespace engine::crypto {
namespace {

// Lets the unique_ptr free the context on every early return in AesCbc.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// Keeps the input length, and the output length with its extra block, within the int that EVP
// uses.
constexpr size_t kMaxInput = size_t(INT_MAX) - 2 * kAesBlockSize;

// The algorithms, looked up once: OpenSSL 3 otherwise looks each one up in its provider tables
// on every call (EVP_md5() and EVP_aes_256_cbc() give a stand-in that is fetched again at each
// init), which costs more than hashing or enciphering the store's short texts. The built-in
// objects stay as the fallback should a fetch fail.
const EVP_CIPHER* Aes256Cbc() {
    // A local static is initialised once even if several threads arrive together. The object is
    // never freed, so the returned pointer stays valid.
    static const EVP_CIPHER* const cipher = [] {
        const EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
        return c ? c : EVP_aes_256_cbc();
    }();
    return cipher;
}

const EVP_MD* Md5Digest() {
    static const EVP_MD* const md = [] {
        const EVP_MD* m = EVP_MD_fetch(nullptr, "MD5", nullptr);
        return m ? m : EVP_md5();
    }();
    return md;
}

// Runs one AES-256-CBC pass (encrypt = 1 or 0).
std::optional<Bytes> AesCbc(int encrypt, ByteView key, ByteView iv, ByteView in) {
    // EVP receives bare pointers for key and IV and would read past the end of shorter buffers.
    if (key.size() != kAes256KeySize || iv.size() != kAesBlockSize) return std::nullopt;
    if (in.size() > kMaxInput) return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    if (EVP_CipherInit_ex(ctx.get(), Aes256Cbc(), nullptr, key.data(), iv.data(), encrypt) != 1)
        return std::nullopt;
    if (EVP_CIPHER_CTX_set_padding(ctx.get(), 1) != 1) return std::nullopt;  // PKCS7
    // Padding adds at most one block. Encrypting 20 bytes reserves 36; the update writes 16, the
    // final call 16, and the resize below trims the result to 32.
    Bytes out(in.size() + kAesBlockSize);
    int len = 0;
    // EVP wants a non-null pointer even for zero-length input.
    static const uint8_t kEmpty = 0;
    const uint8_t* src = in.empty() ? &kEmpty : in.data();
    if (EVP_CipherUpdate(ctx.get(), out.data(), &len, src, int(in.size())) != 1) return std::nullopt;
    int fin = 0;
    // Writes behind the update's output. When decrypting, the padding is checked here, so bytes
    // already in `out` are dropped if it fails.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + len, &fin) != 1) return std::nullopt;
    out.resize(size_t(len) + size_t(fin));
    return out;
}

Bytes Digest(const EVP_MD* md, ByteView data) {
    std::array<uint8_t, EVP_MAX_MD_SIZE> buf{};
    unsigned int len = 0;
    static const uint8_t kEmpty = 0;
    // An empty span may hold a null pointer, hence the dummy byte with length 0.
    if (EVP_Digest(data.empty() ? &kEmpty : data.data(), data.size(), buf.data(), &len, md, nullptr) != 1)
        return {};
    return Bytes(buf.begin(), buf.begin() + len);
}

constexpr char kHexDigits[] = "0123456789abcdef";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// '=' has no value here and gives -1; Base64Decode relies on that to refuse padding in the middle
// of the text.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool IsBase64Space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::optional<Bytes> Aes256CbcEncrypt(ByteView key, ByteView iv, ByteView plain) {
    // PKCS7 always adds 1 to 16 bytes: 15 bytes of plain text give 16, while 16 give 32.
    return AesCbc(1, key, iv, plain);
}
std::optional<Bytes> Aes256CbcEncrypt(ByteView key, ByteView iv, std::string_view plain) {
    return AesCbc(1, key, iv, AsBytes(plain));
}
std::optional<Bytes> Aes256CbcDecrypt(ByteView key, ByteView iv, ByteView cipher) {
    if (cipher.empty() || cipher.size() % kAesBlockSize != 0) return std::nullopt;
    return AesCbc(0, key, iv, cipher);
}

std::optional<Bytes> Pbkdf2HmacSha1(ByteView password, ByteView salt, int iterations, size_t length) {
    // The upper bound matters because the length is cast to int for OpenSSL below.
    if (iterations < 1 || length == 0 || length > size_t(INT_MAX)) return std::nullopt;
    if (password.size() > size_t(INT_MAX) || salt.size() > size_t(INT_MAX)) return std::nullopt;
    static const uint8_t kEmpty = 0;
    Bytes out(length);
    const char* pass = reinterpret_cast<const char*>(password.empty() ? &kEmpty : password.data());
    const uint8_t* s = salt.empty() ? &kEmpty : salt.data();
    // SHA-1 yields 20 bytes per block and each block costs the full iteration count, so a length
    // of 48 takes three rounds of work.
    if (PKCS5_PBKDF2_HMAC(pass, int(password.size()), s, int(salt.size()), iterations, EVP_sha1(),
                          int(length), out.data()) != 1)
        return std::nullopt;
    return out;
}
std::optional<Bytes> Pbkdf2HmacSha1(std::string_view password, ByteView salt, int iterations, size_t length) {
    return Pbkdf2HmacSha1(AsBytes(password), salt, iterations, length);
}

Bytes HmacSha1(ByteView key, ByteView data) {
    static const uint8_t kEmpty = 0;
    if (key.size() > size_t(INT_MAX)) return {};
    std::array<uint8_t, EVP_MAX_MD_SIZE> buf{};
    size_t len = 0;
    // Returns null on failure; on success `len` holds the number of bytes written to buf.
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA1", nullptr, key.empty() ? &kEmpty : key.data(), key.size(),
                   data.empty() ? &kEmpty : data.data(), data.size(), buf.data(), buf.size(), &len))
        return {};
    return Bytes(buf.begin(), buf.begin() + len);
}

uint32_t Crc32(ByteView data) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // Eight shifts work one byte through the reflected polynomial. For i = 128, seven
            // shifts leave 1 and the eighth gives 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    // The low byte of the state, mixed with the input byte, picks the entry; the other 24 bits
    // move down. With no data the final XOR gives 0.
    for (uint8_t b : data) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

Bytes Md5(ByteView data) {
    return Digest(Md5Digest(), data);
}
Bytes Md5(std::string_view data) {
    return Md5(AsBytes(data));
}
std::string Md5Hex(ByteView data) {
    return HexEncode(Md5(data));
}
std::string Md5Hex(std::string_view data) {
    return HexEncode(Md5(AsBytes(data)));
}

std::string Base64Encode(ByteView data) {
    if (data.empty()) return {};
    // Four characters come out for every three bytes, so this bound keeps the encoded length
    // within int.
    if (data.size() > size_t(INT_MAX) / 4 * 3) return {};
    // The extra byte is for the NUL that EVP_EncodeBlock appends; n does not count it, so the
    // resize drops it. Five bytes need 8 characters and a buffer of 9.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(), int(data.size()));
    if (n < 0) return {};
    out.resize(size_t(n));
    return out;
}
std::string Base64Encode(std::string_view data) {
    return Base64Encode(AsBytes(data));
}

std::optional<Bytes> Base64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (!IsBase64Space(c)) clean.push_back(c);
    if (clean.size() % 4 != 0) return std::nullopt;
    size_t pad = 0;
    while (pad < 2 && pad < clean.size() && clean[clean.size() - 1 - pad] == '=') ++pad;
    const size_t body = clean.size() - pad;
    for (size_t i = 0; i < body; ++i)
        if (Base64Value(clean[i]) < 0) return std::nullopt;  // includes a '=' before the end
    // With at most two '=' counted as padding, "x===" fails above; the body length is then
    // 0, 2 or 3 modulo 4, so every group decodes to whole bytes.
    Bytes out;
    out.reserve(clean.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = 0; i < body; ++i) {
        // The check above ruled out -1, so the cast is exact. Old bits may shift out of the top of
        // acc, as fewer than 8 are still pending before each step.
        acc = (acc << 6) | uint32_t(Base64Value(clean[i]));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // For "QQ==", two values of 16 make acc 1040 with 12 bits; shifting by 4 gives 65, and
            // the 4 bits left over are dropped.
            out.push_back(uint8_t((acc >> bits) & 0xFF));
        }
    }
    return out;
}

std::string HexEncode(ByteView data) {
    std::string out;
    out.reserve(data.size() * 2);
    for (uint8_t b : data) {
        out.push_back(kHexDigits[b >> 4]);
        out.push_back(kHexDigits[b & 0xF]);
    }
    return out;
}

std::optional<Bytes> HexDecode(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    Bytes out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
        // Checked before the digits are combined, so one bad character discards the whole result.
        // "2F" gives 2 * 16 + 15 = 47.
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(uint8_t(hi * 16 + lo));
    }
    return out;
}

}  // namespace engine::crypto
