// The local notification service: channels, scheduling, cancelling and the permission request,
// shaped like a phone's notification service.
//
// Scheduled notifications are kept in "<data dir>/notifications.json" so that they survive a
// restart and can be listed (`crumbfall --list-notifications`). While the game runs, one that
// falls due is shown as a desktop notification (notify-send, when installed) and logged.
// Tests script the permission answer.
//
// The file is read with every field checked (types, id and fire-time ranges); a file that is not
// a regular file, larger than kMaxFileBytes, not JSON or holds bad entries is moved aside as
// "notifications.json.damaged" and the entries that could be read stay scheduled. A file that
// cannot be read is never written over. Saves are atomic and checked; a failed save keeps the
// old file. Notifications that fell due together are handled in one pass: the latest
// kShowAtMost are shown and one log line counts the rest.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class NotificationImportance { None = 0, Min = 1, Low = 2, Default = 3, High = 4 };
enum class PermissionStatus { NotRequested, Pending, Granted, Denied };

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    NotificationImportance importance = NotificationImportance::Default;
    bool showBadge = true;
    bool enableLights = false;
    bool enableVibration = false;
    bool canBypassDnd = false;
    bool lockScreenPrivate = true;
};

struct Notification {
    int id = 0;  // set by Send
    std::string channel;
    std::string title;
    std::string text;
    std::chrono::system_clock::time_point fireTime;
    bool bigTextStyle = false;
    bool showTimestamp = false;
};

class Notifications {
public:
    static Notifications& Get();
    static constexpr const char* kFileName = "notifications.json";
    static constexpr size_t kMaxFileBytes = 1u << 20;  // some 9,000 entries; the game keeps ten
    static constexpr size_t kShowAtMost = 3;

    // Binds the store to a folder and loads what was scheduled there.
    void Open(const std::filesystem::path& dataDir);
    void Initialize() { initialized_ = true; }
    bool initialized() const { return initialized_; }

    // Permission: the request answers on a later frame (Update) with the scripted answer.
    void RequestPermission();
    PermissionStatus permission() const { return permission_; }
    void ScriptPermissionAnswer(PermissionStatus answer) { scriptedAnswer_ = answer; }

    std::vector<NotificationChannel> GetChannels() const { return channels_; }
    void RegisterChannel(const NotificationChannel& ch);
    void DeleteChannel(const std::string& id);

    int Send(Notification n);  // schedules; returns its id
    void CancelAllScheduled();
    void CancelAllDisplayed();
    void CancelAll();
    const std::vector<Notification>& Scheduled() const { return scheduled_; }

    // Called once per frame with the wall clock: answers a pending permission request and
    // shows the notifications that fell due.
    void Update(std::chrono::system_clock::time_point now);
    // Whether Update has anything to do: a permission request to answer or a notification
    // scheduled (the loop reads the wall clock only then).
    bool HasWork() const { return permission_ == PermissionStatus::Pending || !scheduled_.empty(); }
    // How a due notification is shown (default: notify-send + the log). Tests replace it.
    std::function<void(const Notification&)> show;

    void Reset();  // forget everything (tests)

private:
    void Persist();
    std::filesystem::path file_;
    bool readOnly_ = false;
    bool warnedWrite_ = false;
    bool initialized_ = false;
    PermissionStatus permission_ = PermissionStatus::NotRequested;
    PermissionStatus scriptedAnswer_ = PermissionStatus::Granted;
    std::vector<NotificationChannel> channels_;
    std::vector<Notification> scheduled_;
    int nextId_ = 1;
};

}  // namespace engine
