// The app's default shared preferences, as a phone keeps them for the consent platform: typed
// values (whole numbers and texts) under string keys, in "<data dir>/shared_prefs.json".
//
// - One store per process (static API), bound to the data folder by Open; before that it works
//   in memory only.
// - Every change is written at once (temporary file, then rename), like Android's apply.
// - A typed getter meets a key stored under the other type: it throws PreferenceTypeError, as
//   Android's getters throw a ClassCastException. Callers that must not stop catch it.
// - A damaged file reads as empty; it is kept aside as "shared_prefs.json.damaged".
// - Tests can make every getter fail (FailGettersForTests) to exercise the callers' handling.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

class PreferenceTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SharedPreferences {
public:
    static constexpr const char* kFileName = "shared_prefs.json";

    static void Open(const std::filesystem::path& dataDir);
    static void Close();  // forgets the folder and every value (tests)

    // The value under key, or defaultValue when the key is absent. Throws PreferenceTypeError
    // when the key holds the other type (or when getters are set to fail).
    static int GetInt(std::string_view key, int defaultValue);
    static std::string GetString(std::string_view key, std::string_view defaultValue);
    static bool Contains(std::string_view key);

    static void PutInt(std::string_view key, int value);
    static void PutString(std::string_view key, std::string_view value);
    static void Remove(std::string_view key);

    static void FailGettersForTests(bool fail);
};

}  // namespace engine
