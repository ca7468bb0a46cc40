/*
 * Keeps a player profile, achievements, leaderboards and saved games as JSON files in one folder,
 * and answers requests for them through callbacks. Requests wait in a queue and do their work only
 * when Pump finds them due. A successful Authenticate has to come first: it loads the profile and
 * progress and sets the flag that the other requests check when they run. A saved game is opened
 * first, and the metadata from that answer is then passed to the read or commit. Files are written
 * under a temporary name and renamed into place.
 */
#include "engine/platform/GamesService.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/crypto/Crypto.h"

#if defined(__unix__) || defined(__APPLE__) || defined(__ANDROID__)
#include <fcntl.h>
#include <unistd.h>
// Selects the file descriptor path in WriteFileAtomically, because a standard stream offers no way
// to call fsync.
#define CRUMBFALL_HAVE_FSYNC 1
#endif

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProfileFile = "player.json";
constexpr const char* kAchievementsFile = "achievements.json";
constexpr const char* kLeaderboardsFile = "leaderboards.json";
constexpr const char* kSnapshotTag = ".snapshot";

// Saved-game names are plain words: they become file names inside the cloud folder.
bool IsSafeName(const std::string& name) {
    // With no dot or slash allowed, a name cannot point outside the folder or run into the
    // snapshot tag: "slot-1" passes, while "a.b" and "a/b" fail. The limit is inclusive, so 64
    // characters pass and 65 do not.
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

// Returns nothing for a file that is missing, empty, malformed or not a JSON object at the top
// level. Callers rely on the object check, since looking up a string key in an array or a number
// would throw.
std::optional<nlohmann::json> ReadJsonFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        nlohmann::json j = nlohmann::json::parse(ss.str());
        if (!j.is_object()) return std::nullopt;
        return j;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// This is wall clock time and can jump when the system clock is changed. It is only stored as the
// modification time; the choice between snapshot copies goes by played time instead.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Each byte gives two digits, high half first, so 0xA7 becomes "a7" and the result is twice as
// long as the count passed in.
std::string RandomHex(int bytes) {
    std::random_device rd;
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < bytes; ++i) {
        unsigned v = rd() & 0xFFu;
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}

// The played time written in a snapshot file; -1 when the file cannot be read.
double PlayedSecondsOf(const fs::path& file) {
    auto j = ReadJsonFile(file);
    if (!j) return -1;
    auto it = j->find("played_ms");
    if (it == j->end() || !it->is_number()) return -1;
    return it->get<double>() / 1000.0;
}

}  // namespace

// Writes to a temporary file in the target's own folder and then renames it over the target, so a
// failed write leaves the previous file as it was. Staying in one folder keeps the rename within
// one file system. Each failure path after the temporary file is opened removes it and returns
// false.
bool WriteFileAtomically(const fs::path& file, const std::string& bytes) {
    std::error_code ec;
    // The error is not checked here: if the folder could not be made, opening the temporary file
    // fails and reports it.
    fs::create_directories(file.parent_path(), ec);
    // The temporary name starts with a dot and has no snapshot tag, so nothing mistakes it
    // for a saved game while it is being written.
    const fs::path tmp = file.parent_path() / ("." + file.filename().string() + ".tmp-" + RandomHex(4));
#ifdef CRUMBFALL_HAVE_FSYNC
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may accept only part of the data, so the loop continues from the count already
        // written.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            fs::remove(tmp, ec);
            return false;
        }
        done += size_t(n);
    }
    // The data is flushed to disk before the rename; otherwise a power loss could leave the new
    // name pointing at incomplete content.
    bool ok = ::fsync(fd) == 0;
    // The close stands on the left of && so that it runs even when fsync has failed and the
    // descriptor does not leak.
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        fs::remove(tmp, ec);
        return false;
    }
#else
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.flush();
        if (!out) {
            fs::remove(tmp, ec);
            return false;
        }
    }
#endif
    fs::rename(tmp, file, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

GamesService& GamesService::Get() {
    static GamesService s;
    return s;
}

// Whatever was loaded from the previous folder is dropped and the player is signed out, so a new
// Authenticate has to load the state of this one. Requests already queued stay queued and use the
// new folder when they run.
void GamesService::SetCloudFolder(const fs::path& folder) {
    folder_ = folder;
    achievements_.clear();
    leaderboards_.clear();
    profile_ = {};
    signedIn_ = false;
}

// Waiting requests are discarded without their callbacks being called. The folder and the pump
// counter are kept, so the next sign-in reads the same files again.
void GamesService::Reset() {
    signedIn_ = false;
    queue_.clear();
    script_ = {};
    savedGameClient_ = true;
    profile_ = {};
    achievements_.clear();
    leaderboards_.clear();
}

void GamesService::Queue(std::function<void()> fn) {
    // The delay is at least one pump, so no callback runs inside the call that made the request.
    // Queued at pump 10 with a delay of 0 or 1, a request is due at pump 11; with 3 it is due at
    // 13.
    const int delay = script_.answerDelayFrames < 1 ? 1 : script_.answerDelayFrames;
    queue_.push_back({pumps_ + delay, std::move(fn)});
}

void GamesService::Pump() {
    ++pumps_;
    if (queue_.empty()) return;  // the usual frame: nothing asked
    // An answer may queue another request; that one waits for a later pump.
    std::deque<Pending> due;
    // Due entries are moved out before any of them runs, because a callback that queues a request
    // changes queue_ and would invalidate this iterator. Entries that fall due together keep the
    // order in which they were queued.
    for (auto it = queue_.begin(); it != queue_.end();) {
        if (it->due <= pumps_) {
            due.push_back(std::move(*it));
            it = queue_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& p : due) p.fn();
}

// ---------------------------------------------------------------------------------------
// Sign-in

void GamesService::LoadProfile() {
    const fs::path file = folder_ / kProfileFile;
    // On a non-const object, operator[] adds a null for a missing key, so the type test also
    // covers an absent id. It has to come before get, which throws on the wrong type.
    if (auto j = ReadJsonFile(file); j && (*j)["id"].is_string() && !(*j)["id"].get<std::string>().empty()) {
        profile_.id = (*j)["id"].get<std::string>();
        profile_.name = (*j)["name"].is_string() ? (*j)["name"].get<std::string>() : "Player";
        return;
    }
    // No usable profile was found, so a new identity is made with 16 random hex digits and saved
    // for later sign-ins. If the save fails, the identity holds in memory only and the next
    // sign-in makes another.
    profile_.id = "local-" + RandomHex(8);
    const char* user = std::getenv("USER");
    profile_.name = (user && *user) ? user : "Player";
    nlohmann::json j = {{"id", profile_.id}, {"name", profile_.name}};
    if (!WriteFileAtomically(file, j.dump(1, '\t')))
        Log::Warning("games service: cannot write the player profile in " + folder_.string());
}

void GamesService::Authenticate(std::function<void(SignInStatus)> answer) {
    // The callback is dropped here and never called, so a caller that must go on needs its own
    // timeout.
    if (script_.signInNeverAnswers) return;
    // The status is fixed when the request is made. The failure switches for reports and saved
    // games are read later, when the queued work runs.
    const SignInStatus status = script_.signInAnswer;
    Queue([this, status, answer = std::move(answer)] {
        if (status == SignInStatus::Success) {
            LoadProfile();
            LoadProgress();
            // Set after both loads and before the callback, so the callback already sees the
            // signed-in state with its data in place.
            signedIn_ = true;
        }
        if (answer) answer(status);
    });
}

// ---------------------------------------------------------------------------------------
// Achievements and leaderboards

void GamesService::LoadProgress() {
    // Clearing first makes a repeated sign-in replace the progress instead of merging with it. A
    // missing or unreadable file leaves its map empty.
    achievements_.clear();
    leaderboards_.clear();
    if (auto j = ReadJsonFile(folder_ / kAchievementsFile)) {
        for (auto& [id, v] : j->items()) {
            if (!v.is_object()) continue;
            AchievementState a;
            a.id = id;
            if (v["progress"].is_number()) a.progress = v["progress"].get<double>();
            if (v["unlocked"].is_boolean()) a.unlocked = v["unlocked"].get<bool>();
            achievements_[id] = a;
        }
    }
    if (auto j = ReadJsonFile(folder_ / kLeaderboardsFile)) {
        for (auto& [id, v] : j->items()) {
            if (!v.is_object() || !v["best"].is_number_integer()) continue;
            LeaderboardEntry e;
            e.id = id;
            e.bestScore = v["best"].get<int64_t>();
            // An entry that lacks a last score takes the best one: {"best": 500} loads with both
            // at 500.
            e.lastScore = v["last"].is_number_integer() ? v["last"].get<int64_t>() : e.bestScore;
            e.hasScore = true;
            leaderboards_[id] = e;
        }
    }
}

bool GamesService::SaveProgress() const {
    nlohmann::json a = nlohmann::json::object();
    for (auto& [id, s] : achievements_) a[id] = {{"progress", s.progress}, {"unlocked", s.unlocked}};
    nlohmann::json l = nlohmann::json::object();
    for (auto& [id, e] : leaderboards_) l[id] = {{"best", e.bestScore}, {"last", e.lastScore}};
    bool ok = WriteFileAtomically(folder_ / kAchievementsFile, a.dump(1, '\t'));
    // The write stands before && ok so that the leaderboards are still saved when the achievements
    // file failed.
    ok = WriteFileAtomically(folder_ / kLeaderboardsFile, l.dump(1, '\t')) && ok;
    return ok;
}

void GamesService::ReportProgress(const std::string& id, double progress, std::function<void(bool)> answer) {
    Queue([this, id, progress, answer = std::move(answer)] {
        bool ok = signedIn_ && !id.empty() && !script_.failReports;
        if (ok) {
            AchievementState& a = achievements_[id];
            a.id = id;
            // Progress only rises and stops at 100: after 40, a report of 25 leaves 40, and a
            // report of 130 gives 100 and unlocks the achievement on the next line.
            if (progress > a.progress) a.progress = progress > 100 ? 100 : progress;
            if (a.progress >= 100) a.unlocked = true;
            // If saving fails, the answer is false but the new progress stays in memory, and the
            // next successful save writes it.
            ok = SaveProgress();
        }
        if (answer) answer(ok);
    });
}

void GamesService::ReportScore(const std::string& id, int64_t score, std::function<void(bool)> answer) {
    Queue([this, id, score, answer = std::move(answer)] {
        bool ok = signedIn_ && !id.empty() && !script_.failReports;
        if (ok) {
            LeaderboardEntry& e = leaderboards_[id];
            e.id = id;
            e.lastScore = score;
            // The first score becomes the best whatever its value, even a negative one. After that
            // only a higher score replaces it, while lastScore follows each report.
            if (!e.hasScore || score > e.bestScore) e.bestScore = score;
            e.hasScore = true;
            ok = SaveProgress();
        }
        if (answer) answer(ok);
    });
}

std::vector<AchievementState> GamesService::Achievements() const {
    std::vector<AchievementState> out;
    for (auto& [id, a] : achievements_) out.push_back(a);
    return out;
}

std::vector<LeaderboardEntry> GamesService::Leaderboards() const {
    std::vector<LeaderboardEntry> out;
    for (auto& [id, e] : leaderboards_) out.push_back(e);
    return out;
}

// ---------------------------------------------------------------------------------------
// Saved games

std::vector<fs::path> GamesService::SnapshotFiles(const std::string& filename) const {
    std::vector<fs::path> out;
    std::error_code ec;
    // The tag directly after the name keeps similar names apart: "slot1.snapshot" does not match
    // "slot10.snapshot.json". Copies with extra text before the extension, such as "slot1.snapshot
    // (2).json", do match and become candidates.
    const std::string prefix = filename + kSnapshotTag;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".json")) out.push_back(it->path());
    }
    // Directory order is unspecified, so sorting makes the order of the candidates repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

void GamesService::OpenWithAutomaticConflictResolution(
    const std::string& filename, std::function<void(SavedGameStatus, SnapshotMetadata)> answer) {
    Queue([this, filename, answer = std::move(answer)] {
        SnapshotMetadata meta;
        meta.filename = filename;
        if (!signedIn_ || !savedGameClient_ || script_.failOpen) {
            if (answer) answer(SavedGameStatus::InternalError, meta);
            return;
        }
        if (!IsSafeName(filename)) {
            if (answer) answer(SavedGameStatus::BadInputError, meta);
            return;
        }
        // With no file found, this main path stays in the metadata with exists left unset, and the
        // open still succeeds as a new saved game.
        meta.file = folder_ / (filename + kSnapshotTag + ".json");
        // Longest played time wins; on a tie the main file, then the first by name.
        double best = -2;
        // With copies at 120 and 300 seconds, the one at 300 is taken. An unreadable copy counts
        // as -1, which still beats the starting -2, so it is chosen when nothing better exists and
        // a later read reports an error.
        for (const fs::path& candidate : SnapshotFiles(filename)) {
            const double played = PlayedSecondsOf(candidate);
            const bool isMain = candidate == meta.file;
            if (played > best || (played == best && isMain)) {
                best = played;
                meta.file = candidate;
                meta.exists = true;
            }
        }
        if (meta.exists) {
            meta.playedSeconds = best;
            if (auto j = ReadJsonFile(meta.file)) {
                if ((*j)["description"].is_string()) meta.description = (*j)["description"].get<std::string>();
                if ((*j)["modified_ms"].is_number_integer()) meta.lastModifiedMs = (*j)["modified_ms"].get<int64_t>();
            }
        }
        meta.isOpen = true;
        if (answer) answer(SavedGameStatus::Success, meta);
    });
}

void GamesService::CommitUpdate(const SnapshotMetadata& metadata, double playedSeconds,
                                const std::string& description, const std::string& bytes,
                                std::function<void(SavedGameStatus, SnapshotMetadata)> answer) {
    Queue([this, metadata, playedSeconds, description, bytes, answer = std::move(answer)] {
        SnapshotMetadata meta = metadata;
        // The name is checked again because the metadata comes back from the caller and is about
        // to form a path.
        if (!signedIn_ || !meta.isOpen || script_.failCommit || !IsSafeName(meta.filename)) {
            if (answer) answer(SavedGameStatus::InternalError, meta);
            return;
        }
        // A commit always lands in the main file of the name: the resolved version becomes it.
        const fs::path file = folder_ / (meta.filename + kSnapshotTag + ".json");
        const int64_t now = NowMs();
        // Played time is cut to whole milliseconds, so 12.3456 seconds is stored as 12345 and
        // reads back as 12.345. The data is Base64 text because JSON strings must be valid UTF-8
        // and the saved bytes can be anything.
        nlohmann::json j = {
            {"name", meta.filename},
            {"played_ms", int64_t(playedSeconds * 1000.0)},
            {"description", description},
            {"modified_ms", now},
            {"data", crypto::Base64Encode(std::string_view(bytes))},
        };
        if (!WriteFileAtomically(file, j.dump(1, '\t'))) {
            Log::Warning("games service: cannot write the saved game in " + folder_.string());
            if (answer) answer(SavedGameStatus::InternalError, meta);
            return;
        }
        meta.file = file;
        meta.exists = true;
        meta.playedSeconds = playedSeconds;
        meta.description = description;
        meta.lastModifiedMs = now;
        // The returned metadata is closed, so another read or commit with it fails until the game
        // is opened again. The failure paths above return it with isOpen unchanged.
        meta.isOpen = false;
        if (answer) answer(SavedGameStatus::Success, meta);
    });
}

void GamesService::ReadBinaryData(const SnapshotMetadata& metadata,
                                  std::function<void(SavedGameStatus, std::string)> answer) {
    Queue([this, metadata, answer = std::move(answer)] {
        if (!signedIn_ || !metadata.isOpen || script_.failRead) {
            if (answer) answer(SavedGameStatus::InternalError, {});
            return;
        }
        if (!metadata.exists) {  // never written: an empty saved game
            if (answer) answer(SavedGameStatus::Success, {});
            return;
        }
        auto j = ReadJsonFile(metadata.file);
        // A chosen file that cannot be parsed or has no data text is an error, unlike a game never
        // written, so the caller does not take a damaged save for an empty one.
        if (!j || !(*j)["data"].is_string()) {
            if (answer) answer(SavedGameStatus::InternalError, {});
            return;
        }
        auto bytes = crypto::Base64Decode((*j)["data"].get<std::string>());
        if (!bytes) {
            if (answer) answer(SavedGameStatus::InternalError, {});
            return;
        }
        if (answer) answer(SavedGameStatus::Success, std::string(bytes->begin(), bytes->end()));
    });
}

}  // namespace engine
