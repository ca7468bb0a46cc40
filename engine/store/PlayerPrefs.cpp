#include "engine/store/PlayerPrefs.h"

#include <fcntl.h>
#include <unistd.h>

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
#include "engine/res/Resources.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct Store {
    std::mutex mutex;
    std::map<std::string, std::string, std::less<>> values;
    fs::path dir;
    bool open = false;
    bool warnedNotOpen = false;
};

Store& S() {
    static Store s;
    return s;
}

fs::path FileIn(const fs::path& dir) {
    return dir / PlayerPrefs::kFileName;
}

// Moves a damaged file aside: <file>.damaged, or <file>.<n>.damaged when that name is taken.
void KeepDamagedCopy(const fs::path& file, std::string_view why) {
    std::error_code ec;
    fs::path target = file.string() + ".damaged";
    for (int n = 2; fs::exists(target, ec) && n < 1000; ++n)
        target = file.string() + "." + std::to_string(n) + ".damaged";
    fs::rename(file, target, ec);
    if (ec) {
        Log::Warning("PlayerPrefs: " + file.string() + " is damaged (" + std::string(why) +
                     "); could not keep it aside: " + ec.message() + "; starting empty");
    } else {
        Log::Warning("PlayerPrefs: " + file.string() + " is damaged (" + std::string(why) + "); kept as " +
                     target.filename().string() + "; starting empty");
    }
}

// Loads the file into `out`. A missing file is an empty store.
void LoadFile(const fs::path& file, std::map<std::string, std::string, std::less<>>& out) {
    out.clear();
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    auto read = Resources::ReadWholeFile(file);
    if (!read) {
        Log::Warning("PlayerPrefs: cannot read " + file.string() + "; starting empty");
        return;
    }
    const std::string& text = *read;
    nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
        KeepDamagedCopy(file, text.empty() ? "empty file" : "not JSON");
        return;
    }
    if (!j.is_object()) {
        KeepDamagedCopy(file, "not a JSON object");
        return;
    }
    std::map<std::string, std::string, std::less<>> values;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it.value().is_string()) {
            KeepDamagedCopy(file, "a value is not a string");
            return;
        }
        values.emplace(it.key(), it.value().get<std::string>());
    }
    out = std::move(values);
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

void FsyncDir(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

fs::path PlayerPrefs::DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return fs::path(xdg) / "crumbfall";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return fs::path(home) / ".local" / "share" / "crumbfall";
    return fs::path("crumbfall-data");
}

bool PlayerPrefs::Open(const fs::path& dataDir) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    s.dir = dataDir;
    s.open = true;
    s.warnedNotOpen = false;
    s.values.clear();
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        Log::Error("PlayerPrefs: cannot create the data folder " + dataDir.string() + ": " + ec.message());
        return false;
    }
    LoadFile(FileIn(dataDir), s.values);
    return true;
}

void PlayerPrefs::Close() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    s.values.clear();
    s.dir.clear();
    s.open = false;
    s.warnedNotOpen = false;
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
    return it == s.values.end() ? std::string(defaultValue) : it->second;
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    auto it = s.values.find(key);
    if (it == s.values.end())
        s.values.emplace(std::string(key), std::string(value));
    else
        it->second.assign(value);
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    auto it = s.values.find(key);
    if (it == s.values.end()) return defaultValue;
    const std::string& t = it->second;
    int v = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || ptr != t.data() + t.size() || t.empty()) return defaultValue;
    return v;
}

void PlayerPrefs::SetInt(std::string_view key, int value) {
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
    if (ec != std::errc() || ptr != t.data() + t.size() || t.empty()) return defaultValue;
    return v;
}

void PlayerPrefs::SetFloat(std::string_view key, float value) {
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
    if (it != s.values.end()) s.values.erase(it);
}

void PlayerPrefs::DeleteAll() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    s.values.clear();
}

size_t PlayerPrefs::Count() {
    std::lock_guard lock(S().mutex);
    return S().values.size();
}

bool PlayerPrefs::Save() {
    Store& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.open) {
        if (!s.warnedNotOpen) Log::Warning("PlayerPrefs: Save before Open; kept in memory only");
        s.warnedNotOpen = true;
        return false;
    }
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : s.values) j[k] = v;
    std::string text;
    try {
        text = j.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
    } catch (...) {
        Log::Error("PlayerPrefs: cannot serialise the store");
        return false;
    }
    text.push_back('\n');

    std::error_code ec;
    fs::create_directories(s.dir, ec);
    const fs::path file = FileIn(s.dir);
    const fs::path tmp = file.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        Log::Error("PlayerPrefs: cannot create " + tmp.string() + ": " + std::strerror(errno));
        return false;
    }
    bool ok = WriteAll(fd, text);
    int err = ok ? 0 : errno;
    if (ok && ::fsync(fd) != 0) ok = false, err = errno;
    if (::close(fd) != 0 && ok) ok = false, err = errno;
    if (ok && std::rename(tmp.c_str(), file.c_str()) != 0) ok = false, err = errno;
    if (!ok) {
        Log::Error("PlayerPrefs: cannot write " + file.string() + ": " + std::strerror(err));
        fs::remove(tmp, ec);
        return false;
    }
    FsyncDir(s.dir);
    return true;
}

}  // namespace engine
