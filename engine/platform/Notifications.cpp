/*
 * Keeps notification channels and scheduled notifications in memory, mirrors them to a JSON file
 * and shows notifications when they fall due. Open binds the store to a folder and fills both
 * lists; without it, changes stay in memory only. Calls that change a list end in Persist, which
 * rewrites the whole file. Update answers a pending permission request, then takes the due entries
 * out of the list, shows the latest few and saves. A file that cannot be read, or a damaged one
 * that cannot be moved aside, turns saving off so that it is not overwritten.
 */
#include "engine/platform/Notifications.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "engine/core/FileIo.h"
#include "engine/core/Log.h"

// posix_spawn hands this on, so notify-send gets the same environment, where it finds the desktop
// session's message bus.
extern char** environ;

namespace engine {

namespace {

// Fractions are dropped: a fire time of 1000.9 s is saved as 1000, so after a restart it falls due
// slightly earlier.
int64_t ToUnixSeconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// Shows a desktop notification without a shell: the texts go to notify-send as plain arguments.
void DesktopNotify(const Notification& n) {
    Log::Info("notification: " + n.title + " - " + n.text);
    const char* tool = "/usr/bin/notify-send";
    if (access(tool, X_OK) != 0) return;
    std::string app = "--app-name=Crumbfall";
    // The "--" ends the options, so a title such as "-5 lives" is taken as text. The list must end
    // with a null pointer, and the strings it points to must outlive the spawn call.
    std::vector<char*> argv{const_cast<char*>(tool), app.data(), const_cast<char*>("--"),
                            const_cast<char*>(n.title.c_str()), const_cast<char*>(n.text.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, tool, nullptr, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, WNOHANG);  // reaped later by init if it outlives us
    }
}

}  // namespace

Notifications& Notifications::Get() {
    static Notifications n;
    return n;
}

namespace {

// Fire times are whole seconds since 1970 and must fit the clock's time point (nanoseconds in
// 64 bits reach 2262): anything outside 1970 .. 2200 is damaged.
constexpr int64_t kMaxFireTime = 7258118400;  // 2200-01-01

// True means the field was valid or absent; false means a wrong type or range, with out untouched.
// For an int field 3000000000 fails, being above 2147483647, and so does 3.0, which parses as a
// float.
template <class T>
bool ReadField(const nlohmann::json& o, const char* key, T& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;  // absent: the default stands
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) return false;
        out = it->get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!it->is_string()) return false;
        out = it->get<std::string>();
    } else {
        if (!it->is_number_integer()) return false;
        // Compare in the widest type first, so that no conversion can overflow.
        if (it->is_number_unsigned()) {
            const uint64_t v = it->get<uint64_t>();
            if (v > uint64_t(std::numeric_limits<T>::max())) return false;
            out = T(v);
        } else {
            const int64_t v = it->get<int64_t>();
            if (v < int64_t(std::numeric_limits<T>::min()) || v > int64_t(std::numeric_limits<T>::max())) return false;
            out = T(v);
        }
    }
    return true;
}

// The importance is read as a plain int and checked, because only 0 to 4 may be turned into the
// enum. Its start value 3 matches the struct's default, so an object with no fields gives a
// default channel.
bool ReadChannel(const nlohmann::json& c, NotificationChannel& ch) {
    if (!c.is_object()) return false;
    int importance = 3;
    bool ok = ReadField(c, "id", ch.id) && ReadField(c, "name", ch.name) &&
              ReadField(c, "description", ch.description) && ReadField(c, "importance", importance) &&
              ReadField(c, "showBadge", ch.showBadge) && ReadField(c, "lights", ch.enableLights) &&
              ReadField(c, "vibration", ch.enableVibration) && ReadField(c, "bypassDnd", ch.canBypassDnd) &&
              ReadField(c, "lockScreenPrivate", ch.lockScreenPrivate);
    if (!ok || importance < 0 || importance > int(NotificationImportance::High)) return false;
    ch.importance = NotificationImportance(importance);
    return true;
}

bool ReadScheduled(const nlohmann::json& s, Notification& n) {
    if (!s.is_object()) return false;
    int64_t fire = 0;
    bool ok = ReadField(s, "id", n.id) && ReadField(s, "channel", n.channel) && ReadField(s, "title", n.title) &&
              ReadField(s, "text", n.text) && ReadField(s, "fireTime", fire) &&
              ReadField(s, "bigText", n.bigTextStyle) && ReadField(s, "showTimestamp", n.showTimestamp);
    // The largest int is refused because Open works out n.id + 1, which would overflow. A missing
    // id stays 0 and is refused too, while a missing fireTime stays 0 and passes, so that entry is
    // due at the next Update.
    if (!ok || n.id < 1 || n.id == std::numeric_limits<int>::max() || fire < 0 || fire > kMaxFireTime) return false;
    n.fireTime = std::chrono::system_clock::time_point(std::chrono::seconds(fire));
    return true;
}

}  // namespace

void Notifications::Open(const std::filesystem::path& dataDir) {
    file_ = dataDir / kFileName;
    scheduled_.clear();
    channels_.clear();
    nextId_ = 1;
    readOnly_ = false;
    const FileRead read = ReadRegularFile(file_, kMaxFileBytes);
    if (read.status == ReadStatus::Missing) return;
    if (read.status == ReadStatus::Unreadable) {
        readOnly_ = true;
        Log::Error("notifications: cannot read " + file_.string() + " (" + read.error +
                   "); scheduling works for this run only");
        return;
    }
    nlohmann::json j;
    std::string damage;
    if (!read.ok()) {
        damage = read.error;
    } else {
        // With exceptions off, broken JSON gives a discarded value, which is not an object, so the
        // one test below catches both cases.
        j = nlohmann::json::parse(read.data, nullptr, false);
        if (!j.is_object()) damage = "not a JSON object";
    }
    size_t dropped = 0;
    if (damage.empty()) {
        auto list = [&](const char* key) {
            auto it = j.find(key);
            if (it == j.end()) return nlohmann::json::array();
            if (!it->is_array()) {
                ++dropped;
                return nlohmann::json::array();
            }
            return *it;
        };
        for (const auto& c : list("channels")) {
            NotificationChannel ch;
            if (ReadChannel(c, ch))
                channels_.push_back(std::move(ch));
            else
                ++dropped;
        }
        for (const auto& e : list("scheduled")) {
            Notification n;
            if (!ReadScheduled(e, n)) {
                ++dropped;
                continue;
            }
            // Keeps the next id above every loaded one: ids 3 and 7 give 8.
            nextId_ = std::max(nextId_, n.id + 1);
            scheduled_.push_back(std::move(n));
        }
        // One bad entry is enough to mark the file as damaged: with 5 entries and 1 bad, the file
        // is moved aside and the other 4 are saved to a new one.
        if (dropped) damage = std::to_string(dropped) + " entries out of range or of the wrong type";
    }
    if (damage.empty()) return;
    // Keep what was there aside, then go on with what could be read.
    std::error_code ec;
    std::filesystem::path aside = file_.string() + ".damaged";
    // Looks for a free name: ".damaged", then ".2.damaged", ".3.damaged" and so on. symlink_status
    // does not follow links, so a dangling link also counts as taken.
    for (int k = 2; std::filesystem::symlink_status(aside, ec).type() != std::filesystem::file_type::not_found &&
                    k < 1000;
         ++k)
        aside = file_.string() + "." + std::to_string(k) + ".damaged";
    std::filesystem::rename(file_, aside, ec);
    if (ec) {
        readOnly_ = true;
        Log::Error("notifications: " + file_.string() + " is damaged (" + damage + ") and cannot be moved aside (" +
                   ec.message() + "); scheduling works for this run only");
        scheduled_.clear();
        channels_.clear();
        return;
    }
    Log::Warning("notifications: " + file_.string() + " is damaged (" + damage + "); kept as " +
                 aside.filename().string() + ", " + std::to_string(scheduled_.size()) + " still scheduled");
    // The rename took the file away, so what was read has to be written out again. With both lists
    // empty no file is made.
    if (!scheduled_.empty() || !channels_.empty()) Persist();
}

void Notifications::Persist() {
    if (file_.empty() || readOnly_) return;
    nlohmann::json j;
    j["channels"] = nlohmann::json::array();
    for (auto& c : channels_)
        j["channels"].push_back({{"id", c.id},
                                 {"name", c.name},
                                 {"description", c.description},
                                 {"importance", int(c.importance)},
                                 {"showBadge", c.showBadge},
                                 {"lights", c.enableLights},
                                 {"vibration", c.enableVibration},
                                 {"bypassDnd", c.canBypassDnd},
                                 {"lockScreenPrivate", c.lockScreenPrivate}});
    j["scheduled"] = nlohmann::json::array();
    for (auto& n : scheduled_)
        j["scheduled"].push_back({{"id", n.id},
                                  {"channel", n.channel},
                                  {"title", n.title},
                                  {"text", n.text},
                                  {"fireTime", ToUnixSeconds(n.fireTime)},
                                  {"bigText", n.bigTextStyle},
                                  {"showTimestamp", n.showTimestamp}});
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    std::string error;
    // The replace handler puts U+FFFD in place of invalid UTF-8; the default one would throw on a
    // title with broken bytes. A failure is logged once, then not again until a save has
    // succeeded.
    if (!WriteFileAtomically(file_, j.dump(1, '\t', false, nlohmann::json::error_handler_t::replace), &error,
                             0644)) {
        if (!warnedWrite_) Log::Error("notifications: cannot save: " + error + "; the previous file is kept");
        warnedWrite_ = true;
        return;
    }
    warnedWrite_ = false;
}

void Notifications::RequestPermission() {
    // Once answered, the status stays until Reset, and asking again changes nothing.
    if (permission_ == PermissionStatus::Granted || permission_ == PermissionStatus::Denied) return;
    permission_ = PermissionStatus::Pending;
}

// DeleteChannel also drops the notifications scheduled on the channel, so register first and send
// afterwards: registering the same id again clears them.
void Notifications::RegisterChannel(const NotificationChannel& ch) {
    DeleteChannel(ch.id);
    channels_.push_back(ch);
    Persist();
}

void Notifications::DeleteChannel(const std::string& id) {
    std::erase_if(channels_, [&](const NotificationChannel& c) { return c.id == id; });
    std::erase_if(scheduled_, [&](const Notification& n) { return n.channel == id; });
    Persist();
}

int Notifications::Send(Notification n) {
    // With ids 5 and 9 still scheduled, they become 1 and 2 and the new one gets 3. Ids returned
    // before that no longer match.
    if (nextId_ >= std::numeric_limits<int>::max()) {
        // Ids ran out: number what is still scheduled afresh.
        nextId_ = 1;
        for (Notification& s : scheduled_) s.id = nextId_++;
    }
    n.id = nextId_++;
    scheduled_.push_back(n);
    Persist();
    return n.id;
}

void Notifications::CancelAllScheduled() {
    scheduled_.clear();
    Persist();
}
void Notifications::CancelAllDisplayed() {}
void Notifications::CancelAll() { CancelAllScheduled(); }

void Notifications::Update(std::chrono::system_clock::time_point now) {
    if (permission_ == PermissionStatus::Pending && scriptedAnswer_ != PermissionStatus::Pending)
        permission_ = scriptedAnswer_;
    // Most frames nothing is due: look before partitioning (which takes a buffer).
    if (std::none_of(scheduled_.begin(), scheduled_.end(), [now](const Notification& n) { return !(n.fireTime > now); }))
        return;
    // One pass: the due ones move to the end in their order, then leave together.
    auto firstDue = std::stable_partition(scheduled_.begin(), scheduled_.end(),
                                          [now](const Notification& n) { return n.fireTime > now; });
    if (firstDue == scheduled_.end()) return;
    // The due entries get their own list and leave scheduled_ before any is shown, so a show
    // callback may call Send or CancelAllScheduled without disturbing the loop below.
    std::vector<Notification> due(std::make_move_iterator(firstDue), std::make_move_iterator(scheduled_.end()));
    scheduled_.erase(firstDue, scheduled_.end());
    // A pile that fell due while the game was away shows as its latest few, not as thousands.
    std::stable_sort(due.begin(), due.end(),
                     [](const Notification& a, const Notification& b) { return a.fireTime < b.fireTime; });
    // With 10 due, from is 7 and entries 7, 8 and 9 are shown, oldest first; the others leave the
    // list without being shown.
    const size_t from = due.size() > kShowAtMost ? due.size() - kShowAtMost : 0;
    if (from > 0)
        Log::Info("notifications: " + std::to_string(due.size()) + " fell due; showing the latest " +
                  std::to_string(kShowAtMost));
    for (size_t i = from; i < due.size(); ++i) {
        if (show)
            show(due[i]);
        else
            DesktopNotify(due[i]);
    }
    Persist();
}

// Sets the fields directly and does not call Persist, so the file on disk stays as it is and a
// later Open of the same folder reads it again.
void Notifications::Reset() {
    file_.clear();
    initialized_ = false;
    permission_ = PermissionStatus::NotRequested;
    scriptedAnswer_ = PermissionStatus::Granted;
    channels_.clear();
    scheduled_.clear();
    nextId_ = 1;
    readOnly_ = false;
    warnedWrite_ = false;
    show = nullptr;
}

}  // namespace engine
