// Thin wrappers over OpenSSL libcrypto (EVP APIs): AES-256-CBC with PKCS7 padding,
// PBKDF2-HMAC-SHA1 (RFC 2898), MD5, Base64 and hex.
//
// Nothing here throws or logs (keys and plain texts must never reach the log). Failures are
// reported as std::nullopt. Inputs are taken as byte spans or as text (std::string_view, whose
// bytes are used as they are: give UTF-8 text for the UTF-8 bytes of a string).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::crypto {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

inline constexpr size_t kAes256KeySize = 32;
inline constexpr size_t kAesBlockSize = 16;  // also the IV size
inline constexpr size_t kMd5Size = 16;

// The bytes of a text, and a text made of bytes (no conversion of any kind).
inline ByteView AsBytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}
inline std::string ToString(ByteView b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// AES-256-CBC with PKCS7 padding. key must be 32 bytes and iv 16 bytes, else std::nullopt.
// Encrypting always yields a whole number of blocks (an empty plain text gives one block).
std::optional<Bytes> Aes256CbcEncrypt(ByteView key, ByteView iv, ByteView plain);
std::optional<Bytes> Aes256CbcEncrypt(ByteView key, ByteView iv, std::string_view plain);
// Decrypting fails (std::nullopt) on a wrong key/iv size, a cipher text that is empty or not a
// whole number of blocks, and bad padding (which a wrong key usually gives).
std::optional<Bytes> Aes256CbcDecrypt(ByteView key, ByteView iv, ByteView cipher);

// PBKDF2 with HMAC-SHA1 (RFC 2898 / RFC 6070): `length` bytes of the derived key stream.
// Successive reads from one .NET Rfc2898DeriveBytes stream (GetBytes(32) then GetBytes(16)) are
// the first 32 and the next 16 bytes of one call with length 48.
// std::nullopt when iterations < 1, length == 0 or OpenSSL fails.
std::optional<Bytes> Pbkdf2HmacSha1(ByteView password, ByteView salt, int iterations, size_t length);
std::optional<Bytes> Pbkdf2HmacSha1(std::string_view password, ByteView salt, int iterations, size_t length);

// HMAC-SHA1 (20 bytes).
Bytes HmacSha1(ByteView key, ByteView data);

// CRC-32 as zip uses it (IEEE 802.3, reflected, initial and final XOR 0xFFFFFFFF).
uint32_t Crc32(ByteView data);

// MD5 digest (16 bytes), and as 32 lower-case hex digits.
Bytes Md5(ByteView data);
Bytes Md5(std::string_view data);
std::string Md5Hex(ByteView data);
std::string Md5Hex(std::string_view data);

// Base64, standard alphabet (A-Z a-z 0-9 + /) with '=' padding.
std::string Base64Encode(ByteView data);
std::string Base64Encode(std::string_view data);
// Strict decoding: after removing ASCII white space (space, tab, CR, LF, as .NET's
// Convert.FromBase64String does), the text must be a multiple of 4 characters of the alphabet,
// with at most two '=' and only at the end. Anything else gives std::nullopt. "" decodes to {}.
std::optional<Bytes> Base64Decode(std::string_view text);

// Hex: lower-case encoding; decoding accepts both cases, needs an even count of hex digits and
// nothing else (std::nullopt otherwise).
std::string HexEncode(ByteView data);
std::optional<Bytes> HexDecode(std::string_view hex);

}  // namespace engine::crypto
