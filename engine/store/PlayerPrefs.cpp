/*
 * Holds a map of texts in one Store shared by the whole process and copies it to and from a JSON
 * file. Open fills the map through LoadFile, the getters and setters touch only the map, and Save
 * or the last ReleaseSaves passes through SaveLocked to write it. The setters and deletes raise
 * the dirty flag only on a real change, and SaveLocked lowers it only after a successful write.
 * The mutex is not recursive: the public functions take it, and the helpers that receive a Store&
 * rely on the caller holding it. A file that could be neither read nor moved aside sets readOnly,
 * which blocks saving until the next Open or Close.
 */
#include "engine/store/PlayerPrefs.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/FileIo.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct Store {
    std::mutex mutex;
    // The transparent comparator lets find take a string_view without building a std::string for
    // each lookup.
    std::map<std::string, std::string, std::less<>> values;
    fs::path dir;
    bool open = false;
    bool warnedNotOpen = false;
    bool dirty = false;       // memory differs from the file
    bool readOnly = false;    // the file exists but cannot be read: never write over it
    bool keptCopy = false;    // a copy of this file was kept aside since Open
    int holds = 0;            // HoldSaves depth: Save only marks while held
    bool savePending = false; // a Save was asked for while held
    // Neither Open nor Close resets this, so a test compares two readings instead of expecting
    // zero.
    size_t writes = 0;
};

Store& S() {
    static Store s;
    return s;
}

fs::path FileIn(const fs::path& dir) {
    return dir / PlayerPrefs::kFileName;
}

// The first free name of <file>.damaged, <file>.2.damaged, ...
fs::path DamagedName(const fs::path& file) {
    std::error_code ec;
    fs::path target = file.string() + ".damaged";
    // symlink_status does not follow links, so a dangling link also counts as a taken name. The
    // search stops at number 999.
    for (int n = 2; fs::symlink_status(target, ec).type() != fs::file_type::not_found && n < 1000; ++n)
        target = file.string() + "." + std::to_string(n) + ".damaged";
    return target;
}

// Moves a damaged file (or whatever stands in its place) aside. False when it could not be
// moved: then nothing may be written over it.
bool KeepDamagedCopy(const fs::path& file, std::string_view why) {
    std::error_code ec;
    const fs::path target = DamagedName(file);
    // A rename within the folder needs no reading, so a FIFO or a folder goes aside as easily as a
    // file.
    fs::rename(file, target, ec);
    if (ec) {
        Log::Error("PlayerPrefs: " + file.string() + " is damaged (" + std::string(why) +
                   "); could not keep it aside: " + ec.message() + "; running without saving");
        return false;
    }
    Log::Warning("PlayerPrefs: " + file.string() + " is damaged (" + std::string(why) + "); kept as " +
                 target.filename().string() + "; starting empty");
    return true;
}

// Loads the file into the store. A missing file is an empty store.
void LoadFile(Store& s, const fs::path& file) {
    // Called with the lock held. The map stays empty on every path but the last, where a fully
    // checked file replaces it.
    s.values.clear();
    const FileRead read = ReadRegularFile(file, PlayerPrefs::kMaxFileBytes);
    switch (read.status) {
        case ReadStatus::Ok: break;
        case ReadStatus::Missing: return;
        case ReadStatus::Unreadable:
            // Progress the player cannot reach now is still progress: never replace it.
            s.readOnly = true;
            Log::Error("PlayerPrefs: cannot read " + file.string() + " (" + read.error +
                       "); the game runs without saving until it can be read");
            return;
        case ReadStatus::NotRegular:
        case ReadStatus::TooLarge:
            // If the move fails the file still stands under its own name, and the flag keeps the
            // next Save from replacing it.
            if (!KeepDamagedCopy(file, read.error)) s.readOnly = true;
            return;
    }
    const std::string& text = read.data;
    // With exceptions off, bad JSON comes back as a discarded value, which the next test turns
    // into a reason for the log.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    const char* why = j.is_discarded() ? (text.empty() ? "empty file" : "not JSON")
                      : !j.is_object() ? "not a JSON object"
                                       : nullptr;
    // Filled apart from the store, so a wrong value halfway through the object leaves no
    // half-loaded map behind.
    std::map<std::string, std::string, std::less<>> values;
    if (!why)
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!it.value().is_string()) {
                why = "a value is not a string";
                break;
            }
            values.emplace(it.key(), it.value().get<std::string>());
        }
    if (why) {
        if (!KeepDamagedCopy(file, why)) s.readOnly = true;
        return;
    }
    s.values = std::move(values);
}

// A text as a JSON string. The store's values are mostly Base64 and plain keys, which need no
// escaping and are copied as they are; any other text goes through the JSON library, so the
// file stays byte for byte what the library writes (bad UTF-8 replaced by U+FFFD).
void AppendJsonString(std::string& out, const std::string& text) {
    // One pass without an early exit, so that the compiler tests many bytes at a time: the
    // values are long, and nearly all of them are plain.
    unsigned escaped = 0;
    for (const char c : text) {
        // char may be signed. The cast keeps bytes from 0x80 up as large numbers, so non-ASCII
        // text meets the 0x7F test and goes to the library.
        const auto u = static_cast<unsigned char>(c);
        escaped |= unsigned(u < 0x20) | unsigned(u >= 0x7F) | unsigned(u == '"') | unsigned(u == '\\');
    }
    if (escaped) {
        out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    out.push_back('"');
    out += text;
    out.push_back('"');
}

// The file's text: one object of strings, keys sorted, a tab per level and a final newline.
std::string StoreText(const Store& s) {
    if (s.values.empty()) return "{}\n";
    // Only a reservation. One pair a/b gives 4 + 1 + 1 + 8 = 14, its exact length; further pairs
    // and escapes can exceed the sum, and the string then grows.
    size_t size = 4;
    for (const auto& [k, v] : s.values) size += k.size() + v.size() + 8;
    std::string text;
    text.reserve(size);
    text += "{\n";
    bool first = true;
    for (const auto& [k, v] : s.values) {
        if (!first) text += ",\n";
        first = false;
        text.push_back('\t');
        AppendJsonString(text, k);
        text += ": ";
        AppendJsonString(text, v);
    }
    text += "\n}\n";
    return text;
}

// The order of the tests decides the answer: a closed or read-only store fails even while saves
// are held, and a held save answers true although nothing is on disk yet.
bool SaveLocked(Store& s) {
    if (!s.open) {
        if (!s.warnedNotOpen) Log::Warning("PlayerPrefs: Save before Open; kept in memory only");
        s.warnedNotOpen = true;
        return false;
    }
    if (s.readOnly) return false;
    if (s.holds > 0) {
        s.savePending = true;
        return true;
    }
    if (!s.dirty) return true;
    std::string text;
    // Building the text can run out of memory. The file is untouched at this point and dirty stays
    // set, so a later Save tries again.
    try {
        text = StoreText(s);
    } catch (...) {
        Log::Error("PlayerPrefs: cannot serialise the store");
        return false;
    }
    std::error_code ec;
    // The folder may have vanished since Open, or Open may have failed to create it. ec is not
    // read, because the write below reports a folder that is still lacking.
    fs::create_directories(s.dir, ec);
    std::string error;
    if (!WriteFileAtomically(FileIn(s.dir), text, &error)) {
        Log::Error("PlayerPrefs: cannot save: " + error + "; the previous file is kept");
        return false;
    }
    ++s.writes;
    // Cleared only here: after a failed write the map still counts as changed and the next Save
    // repeats the attempt.
    s.dirty = false;
    return true;
}

}  // namespace

fs::path PlayerPrefs::DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return fs::path(xdg) / "crumbfall";
    const char* home = std::getenv("HOME");
    // An empty HOME is treated like an unset one; otherwise the path would become relative to the
    // working folder.
    if (home && home[0] != '\0') return fs::path(home) / ".local" / "share" / "crumbfall";
    return fs::path("crumbfall-data");
}

// True means only that the folder exists. A damaged or unreadable file does not change the result,
// so a caller who cares asks IsReadOnly.
bool PlayerPrefs::Open(const fs::path& dataDir) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    s.dir = dataDir;
    // Set before the folder is created, so after a failure the store stays bound and each later
    // Save tries to create the folder again.
    s.open = true;
    s.warnedNotOpen = false;
    s.values.clear();
    s.dirty = false;
    s.readOnly = false;
    s.keptCopy = false;
    // Holds do not survive Open; HoldSaves has to come after it to have an effect.
    s.holds = 0;
    s.savePending = false;
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        Log::Error("PlayerPrefs: cannot create the data folder " + dataDir.string() + ": " + ec.message());
        return false;
    }
    LoadFile(s, FileIn(dataDir));
    return true;
}

// Writes nothing, so changes since the last successful Save are lost; call Save first to keep
// them.
void PlayerPrefs::Close() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    s.values.clear();
    s.dir.clear();
    s.open = false;
    s.warnedNotOpen = false;
    s.dirty = false;
    s.readOnly = false;
    s.keptCopy = false;
    s.holds = 0;
    s.savePending = false;
}

// Also true when a damaged file could not be moved aside, not only when reading failed.
bool PlayerPrefs::IsReadOnly() {
    std::lock_guard lock(S().mutex);
    return S().open && S().readOnly;
}

// Holds nest, and each needs its own ReleaseSaves.
void PlayerPrefs::HoldSaves() {
    std::lock_guard lock(S().mutex);
    ++S().holds;
}

bool PlayerPrefs::ReleaseSaves() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    // After two holds and one Save, the first release leaves the count at 1 and only the second
    // writes. A release without a hold leaves the count at 0.
    if (s.holds > 0) --s.holds;
    if (s.holds > 0 || !s.savePending) return true;
    s.savePending = false;
    return SaveLocked(s);
}

size_t PlayerPrefs::WriteCount() {
    std::lock_guard lock(S().mutex);
    return S().writes;
}

void PlayerPrefs::KeepCopyAside(std::string_view why) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.open || s.keptCopy) return;
    // Set before the attempt, so a missing file or a failed copy also uses up the one try of this
    // Open.
    s.keptCopy = true;
    const fs::path file = FileIn(s.dir);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return;
    const fs::path target = DamagedName(file);
    // A copy and not a rename: the store goes on using the original. Without options copy_file
    // refuses to overwrite an existing target.
    fs::copy_file(file, target, ec);
    if (ec)
        Log::Error("PlayerPrefs: " + std::string(why) + "; could not keep a copy of " + file.string() + ": " +
                   ec.message());
    else
        Log::Warning("PlayerPrefs: " + std::string(why) + "; a copy of the store is kept as " +
                     target.filename().string());
}

bool PlayerPrefs::IsOpen() {
    std::lock_guard lock(S().mutex);
    return S().open;
}

fs::path PlayerPrefs::DataDir() {
    std::lock_guard lock(S().mutex);
    return S().open ? S().dir : fs::path();
}

fs::path PlayerPrefs::FilePath() {
    std::lock_guard lock(S().mutex);
    return S().open ? FileIn(S().dir) : fs::path();
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    auto it = s.values.find(key);
    // The result is a copy made under the lock, so later changes to the key do not reach it.
    return it == s.values.end() ? std::string(defaultValue) : it->second;
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    auto it = s.values.find(key);
    if (it == s.values.end()) {
        s.values.emplace(std::string(key), std::string(value));
        s.dirty = true;
    } else if (it->second != value) {
        // Storing an equal value skips this branch, which lets Save leave the disk alone.
        it->second.assign(value);
        s.dirty = true;
    }
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    auto it = s.values.find(key);
    if (it == s.values.end()) return defaultValue;
    const std::string& t = it->second;
    int v = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // from_chars must consume the whole text: "12" gives 12, while "12x", " 12" and "99999999999"
    // (out of range for a 32-bit int) give the default.
    if (ec != std::errc() || ptr != t.data() + t.size() || t.empty()) return defaultValue;
    return v;
}

void PlayerPrefs::SetInt(std::string_view key, int value) {
    // Takes no lock here, since SetString takes it and a second lock on the same thread would
    // hang.
    SetString(key, std::to_string(value));
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    auto it = s.values.find(key);
    if (it == s.values.end()) return defaultValue;
    const std::string& t = it->second;
    float v = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // "1.5" is read whole, but "1,5" stops at the comma and gives the default.
    if (ec != std::errc() || ptr != t.data() + t.size() || t.empty()) return defaultValue;
    return v;
}

void PlayerPrefs::SetFloat(std::string_view key, float value) {
    // Ample for the shortest form of a float, such as "0.1" for 0.1f. If the conversion failed,
    // the key would keep its old value.
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return;
    SetString(key, std::string_view(buf, size_t(ptr - buf)));
}

bool PlayerPrefs::HasKey(std::string_view key) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    return s.values.find(key) != s.values.end();
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    auto it = s.values.find(key);
    if (it != s.values.end()) {
        s.values.erase(it);
        s.dirty = true;
    }
}

void PlayerPrefs::DeleteAll() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    // Tested before the map is cleared; emptying an already empty store needs no write.
    if (!s.values.empty()) s.dirty = true;
    s.values.clear();
}

size_t PlayerPrefs::Count() {
    std::lock_guard lock(S().mutex);
    return S().values.size();
}

bool PlayerPrefs::Save() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    return SaveLocked(s);
}

}  // namespace engine
