// The encrypted preference store over the platform store (engine::PlayerPrefs).
//
// A key is stored under the name MD5hex(key + saltForKey); its value is
// Base64(AES-256-CBC/PKCS7(value + tail)), where the 32-hex-digit integrity tail is
// MD5hex(value + store name of the key). Because the tail is bound to the key, a value copied
// under another key's name fails the check. A value that was changed, cut short, is not Base64,
// fails to decrypt, or was written with other settings reads as absent: the getter gives its
// default.
//
// The derivation inputs (two pass phrases and an 8-byte salt) are build settings, read from
// engine::Config ("store_pass_phrase_1", "store_pass_phrase_2", "store_salt" as hex) the first
// time the store is used, unless Configure gave them first. Keys are derived once. Until valid
// settings are available every getter gives its default and every setter does nothing (an error
// is logged once, never the settings themselves).
//
// Set operations change memory only; Save writes the platform store to disk.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class SecurityPlayerPrefs {
public:
    // Derives the store keys from explicit settings (tests, tools). False when a pass phrase is
    // empty or the salt is shorter than 8 bytes; the earlier keys are then forgotten and the next
    // use falls back on the build settings.
    static bool Configure(std::string_view passPhrase1, std::string_view passPhrase2,
                          std::span<const uint8_t> salt);
    // Forgets the derived keys; the next use reads the build settings again.
    static void ResetSettings();
    // Whether keys are derived (loading them from the build settings if needed).
    static bool IsReady();

    static void SetInt(std::string_view key, int value);
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetLong(std::string_view key, int64_t value);
    static int64_t GetLong(std::string_view key, int64_t defaultValue = 0);
    static void SetFloat(std::string_view key, float value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static void SetBool(std::string_view key, bool value);  // "True" / "False"
    static bool GetBool(std::string_view key, bool defaultValue = false);
    static void SetString(std::string_view key, std::string_view value);
    // defaultValue when absent, unverified or empty.
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});

    static void DeleteKey(std::string_view key);
    // Empties the whole platform store.
    static void DeleteAll();
    // Writes the platform store to disk; false when that fails.
    static bool Save();

    // MD5 of the UTF-8 bytes of text as 32 lower-case hex digits.
    static std::string MakeHash(std::string_view text);
    // The platform store's name for key (empty when the store has no settings). For tests and
    // diagnostics.
    static std::string StoreName(std::string_view key);

private:
    static void SetSecurityValue(std::string_view key, std::string_view value);
    static std::string GetSecurityValue(std::string_view key);
    static std::string Encrypt(std::string_view plain);
    static std::string Decrypt(std::string_view cipherBase64);
};
