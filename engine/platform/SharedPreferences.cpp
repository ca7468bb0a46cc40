/*
 * Keeps one process-wide set of values in memory and mirrors it to a JSON file. Open loads and
 * checks the file, getters answer from memory alone, and a put or an effective removal rewrites
 * the whole file. The public methods take the store's mutex first; Persist and Find do not lock,
 * so they must be called with it held.
 */
#include "engine/platform/SharedPreferences.h"

#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"

namespace engine {

namespace {

struct Store {
    std::mutex mutex;
    std::filesystem::path file;
    nlohmann::json values = nlohmann::json::object();
    bool failGetters = false;
};

Store& S() {
    static Store s;
    return s;
}

void Persist(Store& s) {
    // An empty path means no folder is open (before Open or after Close), so changes stay in
    // memory.
    if (s.file.empty()) return;
    const std::filesystem::path tmp = s.file.string() + ".tmp";
    {
        // The block closes the stream before the rename below; a failed write returns early and
        // leaves the old file in place.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << s.values.dump(2) << '\n';
        if (!out) {
            Log::Warning("shared preferences: cannot write " + tmp.string());
            return;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, s.file, ec);
    if (ec) Log::Warning("shared preferences: cannot replace " + s.file.string() + ": " + ec.message());
}

// The pointer refers into s.values, so it is good only under the lock and until the values change.
const nlohmann::json* Find(Store& s, std::string_view key) {
    auto it = s.values.find(std::string(key));
    return it == s.values.end() ? nullptr : &*it;
}

}  // namespace

void SharedPreferences::Open(const std::filesystem::path& dataDir) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    // Emptied first, so that a missing or damaged file does not leave the values of an earlier
    // folder.
    s.values = nlohmann::json::object();
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    s.file = dataDir / kFileName;
    if (!std::filesystem::exists(s.file, ec)) return;
    std::ifstream in(s.file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, bad JSON gives a discarded value, which fails the object check just as
    // a wrong top-level type does. A single entry such as 1.5 or true condemns the whole file.
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    bool good = j.is_object();
    if (good)
        for (auto& [k, v] : j.items())
            if (!v.is_string() && !v.is_number_integer()) good = false;
    if (good) {
        s.values = std::move(j);
        return;
    }
    Log::Warning("shared preferences: " + s.file.string() + " is damaged; starting empty");
    std::filesystem::rename(s.file, s.file.string() + ".damaged", ec);
}

void SharedPreferences::Close() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    s.file.clear();
    s.values = nlohmann::json::object();
    s.failGetters = false;
}

int SharedPreferences::GetInt(std::string_view key, int defaultValue) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    // Tested before the lookup, so even an absent key throws instead of giving the default.
    if (s.failGetters) throw PreferenceTypeError("getInt failed for " + std::string(key));
    const nlohmann::json* v = Find(s, key);
    if (!v) return defaultValue;
    if (!v->is_number_integer()) throw PreferenceTypeError(std::string(key) + " is not an int");
    return v->get<int>();
}

std::string SharedPreferences::GetString(std::string_view key, std::string_view defaultValue) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    if (s.failGetters) throw PreferenceTypeError("getString failed for " + std::string(key));
    const nlohmann::json* v = Find(s, key);
    if (!v) return std::string(defaultValue);
    if (!v->is_string()) throw PreferenceTypeError(std::string(key) + " is not a string");
    return v->get<std::string>();
}

bool SharedPreferences::Contains(std::string_view key) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    return Find(s, key) != nullptr;
}

void SharedPreferences::PutInt(std::string_view key, int value) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    s.values[std::string(key)] = value;
    Persist(s);
}

void SharedPreferences::PutString(std::string_view key, std::string_view value) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    s.values[std::string(key)] = std::string(value);
    Persist(s);
}

void SharedPreferences::Remove(std::string_view key) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    // erase returns the number of entries removed, so an absent key causes no file write.
    if (s.values.erase(std::string(key))) Persist(s);
}

void SharedPreferences::FailGettersForTests(bool fail) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    s.failGetters = fail;
}

}  // namespace engine
