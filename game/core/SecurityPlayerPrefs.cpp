#include "game/core/SecurityPlayerPrefs.h"

#include <array>
#include <map>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>
#include <vector>

#include "engine/core/Config.h"
#include "engine/core/Log.h"
#include "engine/crypto/Crypto.h"
#include "engine/store/PlayerPrefs.h"

namespace {

namespace crypto = engine::crypto;

constexpr int keySize = 256;    // bits
constexpr int blockSize = 128;  // bits
constexpr size_t _hashLen = 32;  // hex digits of a hash
constexpr int kIterations = 1000;
constexpr size_t kMinSaltSize = 8;

struct Settings {
    bool ready = false;
    bool reportedMissing = false;
    std::string _saltForKey;
    std::array<uint8_t, keySize / 8> _keys{};
    std::array<uint8_t, blockSize / 8> _iv{};
    // Store names already worked out, by key: a name is a hash of the key and the salt, and
    // the same few keys are read and written again and again. Goes with the keys it was made
    // from (a new derivation or a reset starts it empty).
    std::map<std::string, std::string, std::less<>> names;
    // The last value read or written under each store name, with the stored text it came
    // from: while the store holds that same text, it reads as that value without being
    // deciphered and checked again (the cipher's key and start vector are fixed, so a text
    // deciphers to one value only).
    struct Known {
        std::string stored;
        std::string value;
    };
    std::map<std::string, Known, std::less<>> values;
};

Settings& State() {
    static Settings s;
    return s;
}

bool Derive(std::string_view phrase1, std::string_view phrase2, std::span<const uint8_t> salt) {
    Settings& s = State();
    s.ready = false;
    s.names.clear();
    s.values.clear();
    if (phrase1.empty() || phrase2.empty() || salt.size() < kMinSaltSize) return false;
    const auto saltBytes = crypto::Pbkdf2HmacSha1(phrase1, salt, kIterations, blockSize / 8);
    const auto keyStream = crypto::Pbkdf2HmacSha1(phrase2, salt, kIterations, keySize / 8 + blockSize / 8);
    if (!saltBytes || !keyStream) return false;
    s._saltForKey = crypto::Base64Encode(crypto::ByteView(*saltBytes));
    std::copy(keyStream->begin(), keyStream->begin() + keySize / 8, s._keys.begin());
    std::copy(keyStream->begin() + keySize / 8, keyStream->end(), s._iv.begin());
    s.ready = true;
    return true;
}

bool HasExpectedForm(std::string_view phrase1, std::string_view phrase2, size_t saltSize) {
    auto all = [](std::string_view t, auto pred) {
        for (char c : t)
            if (!pred(c)) return false;
        return true;
    };
    const auto lowerOrDigit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    const auto alnum = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    return phrase1.size() == 30 && all(phrase1, lowerOrDigit) && phrase2.size() == 38 && all(phrase2, alnum) &&
           saltSize == 8;
}

// Derived keys, loading the build settings on first use.
const Settings* Ready() {
    Settings& s = State();
    if (s.ready) return &s;
    const engine::Config& cfg = engine::Config::Get();
    const std::string p1 = cfg.GetString("store_pass_phrase_1");
    const std::string p2 = cfg.GetString("store_pass_phrase_2");
    const auto salt = cfg.GetHexBytes("store_salt");
    if (salt && Derive(p1, p2, *salt)) {
        if (!HasExpectedForm(p1, p2, salt->size()))
            engine::Log::Warning("SecurityPlayerPrefs: the store settings are not of the expected form");
        return &s;
    }
    if (!s.reportedMissing) {
        s.reportedMissing = true;
        engine::Log::Error("SecurityPlayerPrefs: the store settings are missing or invalid; nothing is stored");
    }
    return nullptr;
}

std::string_view Trim(std::string_view t) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!t.empty() && space(t.front())) t.remove_prefix(1);
    while (!t.empty() && space(t.back())) t.remove_suffix(1);
    return t;
}

template <class T>
std::optional<T> ParseInteger(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    T v{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<float> ParseFloat(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    float v = 0.0f;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

bool SecurityPlayerPrefs::Configure(std::string_view passPhrase1, std::string_view passPhrase2,
                                    std::span<const uint8_t> salt) {
    return Derive(passPhrase1, passPhrase2, salt);
}

void SecurityPlayerPrefs::ResetSettings() { State() = Settings{}; }

bool SecurityPlayerPrefs::IsReady() { return Ready() != nullptr; }

std::string SecurityPlayerPrefs::MakeHash(std::string_view text) { return crypto::Md5Hex(text); }

std::string SecurityPlayerPrefs::StoreName(std::string_view key) {
    if (!Ready()) return {};
    Settings& s = State();
    if (auto it = s.names.find(key); it != s.names.end()) return it->second;
    std::string salted(key);
    salted += s._saltForKey;
    std::string name = MakeHash(salted);
    s.names.emplace(std::string(key), name);
    return name;
}

std::string SecurityPlayerPrefs::Encrypt(std::string_view plain) {
    const Settings* s = Ready();
    if (!s) return {};
    const auto cipher = crypto::Aes256CbcEncrypt(s->_keys, s->_iv, plain);
    if (!cipher) return {};
    return crypto::Base64Encode(crypto::ByteView(*cipher));
}

std::string SecurityPlayerPrefs::Decrypt(std::string_view cipherBase64) {
    const Settings* s = Ready();
    if (!s) return {};
    const auto cipher = crypto::Base64Decode(cipherBase64);
    // Only the text this store writes: a changed digit whose change falls in the spare bits of
    // the last Base64 digit decodes to the same bytes, and is refused all the same.
    if (!cipher || crypto::Base64Encode(crypto::ByteView(*cipher)) != cipherBase64) return {};
    const auto plain = crypto::Aes256CbcDecrypt(s->_keys, s->_iv, *cipher);
    if (!plain) return {};
    return crypto::ToString(*plain);
}

void SecurityPlayerPrefs::SetSecurityValue(std::string_view key, std::string_view value) {
    const std::string name = StoreName(key);
    if (name.empty()) return;
    Settings& s = State();
    auto known = s.values.find(name);
    // The same value again over its own text: the text would come out the same.
    if (known != s.values.end() && known->second.value == value &&
        engine::PlayerPrefs::GetString(name, "") == known->second.stored)
        return;
    std::string plain(value);
    plain += MakeHash(std::string(value) + name);
    std::string cipher = Encrypt(plain);
    if (cipher.empty()) return;
    engine::PlayerPrefs::SetString(name, cipher);
    s.values.insert_or_assign(name, Settings::Known{std::move(cipher), std::string(value)});
}

std::string SecurityPlayerPrefs::GetSecurityValue(std::string_view key) {
    const std::string name = StoreName(key);
    if (name.empty()) return {};
    const std::string stored = engine::PlayerPrefs::GetString(name, "");
    if (stored.empty()) return {};
    Settings& s = State();
    if (auto known = s.values.find(name); known != s.values.end() && known->second.stored == stored)
        return known->second.value;
    const std::string plain = Decrypt(stored);
    // A value that fails its check reads as its default and the next save drops it: keep the
    // file as it is first, so that nothing the player had is lost for good.
    auto untrusted = [] {
        engine::PlayerPrefs::KeepCopyAside("a stored value failed its integrity check");
        return std::string();
    };
    if (plain.size() < _hashLen) return untrusted();
    const std::string_view head = std::string_view(plain).substr(0, plain.size() - _hashLen);
    const std::string_view tail = std::string_view(plain).substr(plain.size() - _hashLen);
    if (MakeHash(std::string(head) + name) != tail) return untrusted();
    s.values.insert_or_assign(name, Settings::Known{stored, std::string(head)});
    return std::string(head);
}

void SecurityPlayerPrefs::SetInt(std::string_view key, int value) { SetSecurityValue(key, std::to_string(value)); }

int SecurityPlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    return ParseInteger<int>(GetSecurityValue(key)).value_or(defaultValue);
}

void SecurityPlayerPrefs::SetLong(std::string_view key, int64_t value) {
    SetSecurityValue(key, std::to_string(value));
}

int64_t SecurityPlayerPrefs::GetLong(std::string_view key, int64_t defaultValue) {
    return ParseInteger<int64_t>(GetSecurityValue(key)).value_or(defaultValue);
}

void SecurityPlayerPrefs::SetFloat(std::string_view key, float value) {
    // Shortest text that reads back exactly, '.' whatever the locale.
    std::array<char, 64> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    if (ec != std::errc()) return;
    SetSecurityValue(key, std::string_view(buf.data(), size_t(end - buf.data())));
}

float SecurityPlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    return ParseFloat(GetSecurityValue(key)).value_or(defaultValue);
}

void SecurityPlayerPrefs::SetBool(std::string_view key, bool value) {
    SetSecurityValue(key, value ? "True" : "False");
}

bool SecurityPlayerPrefs::GetBool(std::string_view key, bool defaultValue) {
    const std::string v = GetSecurityValue(key);
    const std::string_view t = Trim(v);
    if (EqualsIgnoreCase(t, "true")) return true;
    if (EqualsIgnoreCase(t, "false")) return false;
    return defaultValue;
}

void SecurityPlayerPrefs::SetString(std::string_view key, std::string_view value) { SetSecurityValue(key, value); }

std::string SecurityPlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    std::string v = GetSecurityValue(key);
    if (v.empty()) return std::string(defaultValue);
    return v;
}

void SecurityPlayerPrefs::DeleteKey(std::string_view key) {
    const std::string name = StoreName(key);
    if (!name.empty()) engine::PlayerPrefs::DeleteKey(name);
}

void SecurityPlayerPrefs::DeleteAll() { engine::PlayerPrefs::DeleteAll(); }

bool SecurityPlayerPrefs::Save() { return engine::PlayerPrefs::Save(); }
