/*
 * Checks ciphers, key derivation, hashes and text encodings against published vectors, round trips
 * and malformed input. Functions that can refuse their input return an optional, so the failure
 * cases look for an empty one, while hashes and encoders give their result directly. The tests
 * share no state, only a helper that decodes hex literals, so a broken HexDecode also shows up as
 * failures in the AES and PBKDF2 tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/crypto/Crypto.h"

using namespace engine::crypto;

namespace {

// A bad literal records a failure that names the text and yields empty bytes, so the calling test
// carries on instead of dereferencing an empty optional.
Bytes Hex(std::string_view h) {
    auto b = HexDecode(h);
    EXPECT_TRUE(b.has_value()) << h;
    return b.value_or(Bytes{});
}

}  // namespace

TEST(Crypto, AesRoundTrip) {
    const Bytes key = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const Bytes iv = Hex("000102030405060708090a0b0c0d0e0f");
    // Lengths 15, 16 and 17 sit on both sides of the block boundary, and the 1000 zero bytes show
    // that the length is kept and not taken from a terminator.
    for (std::string plain :
         {std::string(), std::string("a"), std::string(15, 'x'), std::string(16, 'y'), std::string(17, 'z'),
          std::string("{\"MyGold\":12} ünïcödé 한국어"), std::string(1000, '\0')}) {
        auto c = Aes256CbcEncrypt(key, iv, plain);
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(c->size() % 16, 0u);
        // For example 15 bytes give 16, 16 give 32 and 1000 give (62 + 1) * 16 = 1008.
        EXPECT_EQ(c->size(), (plain.size() / 16 + 1) * 16);  // PKCS7 always pads
        auto p = Aes256CbcDecrypt(key, iv, *c);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(ToString(*p), plain);
    }
}

TEST(Crypto, AesKnownVector) {
    // NIST SP 800-38A F.2.5 (CBC-AES256), first block; PKCS7 adds a second block.
    const Bytes key = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const Bytes iv = Hex("000102030405060708090a0b0c0d0e0f");
    // The temporary Bytes lives until the end of the full expression, so the view into it stays
    // valid during the call.
    auto c = Aes256CbcEncrypt(key, iv, ByteView(Hex("6bc1bee22e409f96e93d7e117393172a")));
    ASSERT_TRUE(c.has_value());
    ASSERT_EQ(c->size(), 32u);
    // Only the first block is compared, because the second one encrypts the padding and has no
    // counterpart in the published vector.
    EXPECT_EQ(HexEncode(ByteView(*c).first(16)), "f58c4c04d6e5f1ba779eabfb5f7bfbd6");
}

TEST(Crypto, AesBadPaddingFails) {
    const Bytes key(32, 7), iv(16, 9);
    auto c = Aes256CbcEncrypt(key, iv, std::string(16, 'p'));  // 16 bytes: a whole padding block
    ASSERT_TRUE(c.has_value());
    ASSERT_EQ(c->size(), 32u);
    // Flipping a bit of the last byte of the next-to-last block flips the same bit of the last
    // plain byte: the padding byte 0x10 becomes 0x11, which is invalid.
    Bytes bad = *c;
    bad[15] ^= 0x01;
    EXPECT_FALSE(Aes256CbcDecrypt(key, iv, bad).has_value());
    // Padding bytes that disagree: 0x10 ... 0x10 0x00.
    bad = *c;
    // 0x10 ^ 0x10 is 0, below 1, the smallest padding length PKCS7 allows.
    bad[15] ^= 0x10;
    EXPECT_FALSE(Aes256CbcDecrypt(key, iv, bad).has_value());
    // Not a whole number of blocks, empty, wrong key and IV sizes.
    EXPECT_FALSE(Aes256CbcDecrypt(key, iv, ByteView(*c).first(31)).has_value());
    EXPECT_FALSE(Aes256CbcDecrypt(key, iv, Bytes{}).has_value());
    // From here each call spoils one size: a 16-byte key, an 8-byte IV, then a 31-byte key for
    // encryption.
    EXPECT_FALSE(Aes256CbcDecrypt(Bytes(16, 7), iv, *c).has_value());
    EXPECT_FALSE(Aes256CbcDecrypt(key, Bytes(8, 9), *c).has_value());
    EXPECT_FALSE(Aes256CbcEncrypt(Bytes(31, 1), iv, std::string("x")).has_value());
}

TEST(Crypto, AesWrongKeyNeverCrashes) {
    const Bytes key(32, 1), iv(16, 2);
    auto c = Aes256CbcEncrypt(key, iv, std::string("some stored value with its hash tail"));
    ASSERT_TRUE(c.has_value());
    int failed = 0;
    for (int k = 0; k < 64; ++k) {
        // k + 3 runs from 3 to 66, so no trial key equals the real one, which is filled with 1.
        Bytes other(32, uint8_t(k + 3));
        auto p = Aes256CbcDecrypt(other, iv, *c);
        if (!p) ++failed;
    }
    // Even at 1 in 16, about 4 of the 64 trials would pass and some 60 fail, well above the limit.
    EXPECT_GT(failed, 40);  // random padding is valid only now and then (about 1 in 256 ... 1 in 16)
}

TEST(Crypto, Pbkdf2HmacSha1Rfc6070) {
    const std::string salt = "salt";
    EXPECT_EQ(HexEncode(*Pbkdf2HmacSha1("password", AsBytes(salt), 1, 20)),
              "0c60c80f961f0e71f3a9b524af6012062fe037a6");
    EXPECT_EQ(HexEncode(*Pbkdf2HmacSha1("password", AsBytes(salt), 2, 20)),
              "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957");
    EXPECT_EQ(HexEncode(*Pbkdf2HmacSha1("password", AsBytes(salt), 4096, 20)),
              "4b007901b765489abead49d926f721d065a429c1");
    const std::string salt2 = "saltSALTsaltSALTsaltSALTsaltSALTsalt";
    // 25 bytes exceed one 20-byte SHA-1 digest, so a second block is derived and cut to 5 bytes.
    EXPECT_EQ(HexEncode(*Pbkdf2HmacSha1("passwordPASSWORDpassword", AsBytes(salt2), 4096, 25)),
              "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038");
    // The explicit lengths keep what follows the embedded zero; without them the strings would end
    // after 4 and 2 characters.
    const std::string pass3("pass\0word", 9), salt3("sa\0lt", 5);
    EXPECT_EQ(HexEncode(*Pbkdf2HmacSha1(pass3, AsBytes(salt3), 4096, 16)),
              "56fa6aa75548099dcc37d7f03425e0c3");
}

TEST(Crypto, Pbkdf2OneStream) {
    // Key then IV from one stream: bytes 0-31 and 32-47 of one 48-byte output.
    const Bytes salt = Hex("0102030405060708");
    auto all = Pbkdf2HmacSha1("PhraseTwo", salt, 1000, 48);
    // 48 bytes take three SHA-1 blocks and 32 take two; the requested length must not change the
    // bytes they have in common.
    auto key = Pbkdf2HmacSha1("PhraseTwo", salt, 1000, 32);
    ASSERT_TRUE(all && key);
    EXPECT_EQ(Bytes(all->begin(), all->begin() + 32), *key);
    // Zero iterations and a zero output length are refused with an empty optional.
    EXPECT_FALSE(Pbkdf2HmacSha1("p", salt, 0, 16).has_value());
    EXPECT_FALSE(Pbkdf2HmacSha1("p", salt, 1, 0).has_value());
}

TEST(Crypto, HmacSha1AndCrc32) {
    // RFC 2202 test cases 1 and 2.
    EXPECT_EQ(HexEncode(HmacSha1(Bytes(20, 0x0b), AsBytes("Hi There"))),
              "b617318655057264e28bc0b6fb378c8ef146be00");
    EXPECT_EQ(HexEncode(HmacSha1(AsBytes("Jefe"), AsBytes("what do ya want for nothing?"))),
              "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    EXPECT_EQ(Crc32(AsBytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(Crc32(AsBytes("")), 0u);
}

TEST(Crypto, Md5) {
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(Md5("abc").size(), 16u);
    EXPECT_EQ(HexEncode(Md5("abc")), Md5Hex("abc"));
}

TEST(Crypto, Base64Rfc4648) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (auto [plain, enc] : vectors) {
        EXPECT_EQ(Base64Encode(std::string_view(plain)), enc);
        auto d = Base64Decode(enc);
        ASSERT_TRUE(d.has_value()) << enc;
        EXPECT_EQ(ToString(*d), plain);
    }
    // 256 bytes are 85 groups of three and one left over, so this also covers a padded ending.
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
    EXPECT_EQ(*Base64Decode(Base64Encode(all)), all);
    // White space is ignored, like .NET's Convert.FromBase64String.
    EXPECT_EQ(ToString(*Base64Decode(" Zm9v\r\nYmFy\t")), "foobar");
}

TEST(Crypto, Base64InvalidFails) {
    // These cover wrong lengths, misplaced or surplus padding, data after padding and characters
    // outside the alphabet, including the URL-safe - and _. "Zm 9" fails because dropping the
    // space leaves three symbols.
    for (const char* bad : {"Zm9", "Zm9v!", "Z===", "Zg=a", "=Zg=", "Zm9vYg=", "Zm 9", "Zm9v====", "Zm-v",
                            "Zm_v", "é===", "Zg==Zg==", "="}) {
        EXPECT_FALSE(Base64Decode(bad).has_value()) << bad;
    }
    // The explicit length 4 keeps the zero byte in the view, so it must be rejected as a character
    // and not end the text.
    EXPECT_FALSE(Base64Decode(std::string_view("Zm\0v", 4)).has_value());
}

TEST(Crypto, Hex) {
    EXPECT_EQ(HexEncode(Bytes{0x00, 0xAB, 0xFF}), "00abff");
    // Decoding takes either letter case, although encoding writes lower case only.
    EXPECT_EQ(*HexDecode("00AbFf"), (Bytes{0x00, 0xAB, 0xFF}));
    EXPECT_TRUE(HexDecode("")->empty());
    // An odd digit count, letters beyond f and a 0x prefix are each refused, not skipped.
    EXPECT_FALSE(HexDecode("abc").has_value());
    EXPECT_FALSE(HexDecode("zz").has_value());
    EXPECT_FALSE(HexDecode("0x12").has_value());
}
