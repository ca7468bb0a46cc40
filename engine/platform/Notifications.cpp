#include "engine/platform/Notifications.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

extern char** environ;

namespace engine {

namespace {

int64_t ToUnixSeconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// Shows a desktop notification without a shell: the texts go to notify-send as plain arguments.
void DesktopNotify(const Notification& n) {
    Log::Info("notification: " + n.title + " - " + n.text);
    const char* tool = "/usr/bin/notify-send";
    if (access(tool, X_OK) != 0) return;
    std::string app = "--app-name=Crumbfall";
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

void Notifications::Open(const std::filesystem::path& dataDir) {
    file_ = dataDir / "notifications.json";
    scheduled_.clear();
    channels_.clear();
    std::ifstream in(file_);
    if (!in) return;
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) {
        Log::Warning("notifications.json is damaged; starting with none scheduled");
        return;
    }
    try {
        for (auto& c : j.value("channels", nlohmann::json::array())) {
            NotificationChannel ch;
            ch.id = c.value("id", "");
            ch.name = c.value("name", "");
            ch.description = c.value("description", "");
            ch.importance = NotificationImportance(c.value("importance", 3));
            ch.showBadge = c.value("showBadge", true);
            ch.enableLights = c.value("lights", false);
            ch.enableVibration = c.value("vibration", false);
            ch.canBypassDnd = c.value("bypassDnd", false);
            ch.lockScreenPrivate = c.value("lockScreenPrivate", true);
            channels_.push_back(ch);
        }
        for (auto& s : j.value("scheduled", nlohmann::json::array())) {
            Notification n;
            n.id = s.value("id", 0);
            n.channel = s.value("channel", "");
            n.title = s.value("title", "");
            n.text = s.value("text", "");
            n.fireTime = std::chrono::system_clock::time_point(std::chrono::seconds(s.value("fireTime", int64_t(0))));
            n.bigTextStyle = s.value("bigText", false);
            n.showTimestamp = s.value("showTimestamp", false);
            nextId_ = std::max(nextId_, n.id + 1);
            scheduled_.push_back(n);
        }
    } catch (const std::exception&) {
        Log::Warning("notifications.json is damaged; starting with none scheduled");
        scheduled_.clear();
        channels_.clear();
    }
}

void Notifications::Persist() const {
    if (file_.empty()) return;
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
    auto tmp = file_;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (!out) return;
        out << j.dump(1, '\t');
    }
    std::filesystem::rename(tmp, file_, ec);
}

void Notifications::RequestPermission() {
    if (permission_ == PermissionStatus::Granted || permission_ == PermissionStatus::Denied) return;
    permission_ = PermissionStatus::Pending;
}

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
    bool changed = false;
    for (size_t i = 0; i < scheduled_.size();) {
        if (scheduled_[i].fireTime <= now) {
            Notification due = scheduled_[i];
            scheduled_.erase(scheduled_.begin() + long(i));
            changed = true;
            if (show)
                show(due);
            else
                DesktopNotify(due);
        } else {
            ++i;
        }
    }
    if (changed) Persist();
}

void Notifications::Reset() {
    file_.clear();
    initialized_ = false;
    permission_ = PermissionStatus::NotRequested;
    scriptedAnswer_ = PermissionStatus::Granted;
    channels_.clear();
    scheduled_.clear();
    nextId_ = 1;
    show = nullptr;
}

}  // namespace engine
