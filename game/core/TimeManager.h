// The game's clock and calendar.
//
// Once, at start-up, Init asks the time server (SNTP) for the time and keeps the difference to
// the device clock; Now is the device's UTC time corrected by it. On that clock run the
// rewarded-ad cool-downs, the daily reward, the play-day counter, the interstitial spacing and
// the rating-prompt stage. On the device's local wall clock run the two daily sale hours (hot
// time, 11:00-13:00 and 20:00-22:00) with their once-per-window coin reward, and the local
// notifications that announce them (channel "HotTime", the next five days of both windows).
//
// The device clock is DateTime's (DateTime::UtcNow / DateTime::Now), so tests fix it with
// DateTime::SetClockForTests and DateTime::SetLocalOffsetForTests. The time query, the
// notification permission, the texts and the reward window go through the hooks below.
//
// The persistent state is the record TimeDataSave, stored as JSON under "TimeDataSave". The
// hot-time fields hold local wall-clock readings (unspecified kind, written without "Z").
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/app/Time.h"
#include "engine/object/GameObject.h"
#include "game/core/DateTime.h"

class TimeManager : public engine::Component {
public:
    static inline TimeManager* Instance = nullptr;

    static constexpr int COOL_TIME_COIN = 180;
    static constexpr int COOL_TIME_GIFT = 1800;
    static constexpr int HOT_TIME1_START = 11;
    static constexpr int HOT_TIME1_END = 13;
    static constexpr int HOT_TIME2_START = 20;
    static constexpr int HOT_TIME2_END = 22;
    // Seconds that must pass between two interstitial advertisements.
    static constexpr int AD_TIME_SPACING = 120;
    static constexpr int RATE_STAGE_FIRST = 24;
    static constexpr int RATE_STAGE_STEP = 50;
    static constexpr int kQueryTimeoutMs = 3000;
    static constexpr int kNotificationDays = 5;
    static constexpr const char* kPrefsKey = "TimeDataSave";
    static constexpr const char* kChannelId = "HotTime";
    // Text ids: notification title and body, reward window title and info.
    static constexpr int kTextNotiTitle = 150;
    static constexpr int kTextNotiBody = 151;
    static constexpr int kTextRewardTitle = 152;
    static constexpr int kTextRewardInfo = 153;

    class TimeDataSave {
    public:
        DateTime m_adRewardCoin;    // UTC: end of the coin-ad cool-down
        DateTime m_adRewardGift;    // UTC: end of the gift-ad cool-down
        DateTime m_dailyReward;     // UTC: when the daily reward was last given
        DateTime m_hotTimeReward1;  // local wall clock: from when window 1 pays again
        DateTime m_hotTimeReward2;  // local wall clock: the same for window 2
        DateTime m_lastPlayTime;    // UTC: the day last counted as a play day
        int m_dayCounter = 1;
        int m_adRemove = 0;
        int m_rateStage = RATE_STAGE_FIRST;
        bool m_notification = true;
    };

    // What the hot-time reward window is opened with (an ad reward window: first slot coins,
    // second slot none, a callback that does nothing).
    struct HotTimeRewardOffer {
        std::string titleText;
        std::string infoText;
        int slotType1 = 4;   // AdRewardWindow::ItemType::Gold
        int slotType2 = -1;  // AdRewardWindow::ItemType::None
        int count1 = 0;
        int count2 = 0;
    };

    // --- hooks (main thread) ------------------------------------------------------------
    // The time query: host, port, time-out in ms -> the server's time, or none.
    // Default: engine::Sntp::Query.
    using TimeQuery = std::function<std::optional<std::chrono::system_clock::time_point>(
        const std::string& host, uint16_t port, int timeoutMs)>;
    static TimeQuery timeQuery;
    // Whether the notification permission was granted at start-up.
    // Default: GameManager::Instance->IsRequestNotificationPermission.
    static std::function<bool()> notificationPermission;
    // A display text by id. Default: TableDataManager::GetLocalizeText once the text table is
    // loaded, else built-in English texts.
    static std::function<std::string(int)> localizeText;
    // Opens the reward window (WindowManager::Open(ad_reward_window) and, when it opened,
    // AdRewardWindow::SetItem with the offer). No default: without it nothing opens.
    static std::function<void(const HotTimeRewardOffer&)> openHotTimeReward;
    static void ResetHooks();

    // The time server given on the command line ("host" or "host:port"; empty: none). It wins
    // over the settings; without it a headless run asks no server but one on loopback, so
    // tests, the bot and benchmarks never leave the machine.
    static inline std::optional<std::string> s_timeServerOverride;
    // The server Init will ask (host, port), or an empty host for none.
    static std::pair<std::string, uint16_t> TimeServer();
    static bool IsLoopbackHost(const std::string& host);
    // Whether the last time check got an answer (the network then counts as reachable).
    bool HasNetworkTime() const { return m_netTime.has_value(); }

    // The fields.
    std::optional<DateTime> m_netTime;
    double m_offsetTimeSec = 0.0;
    DateTime m_adTime;
    std::optional<TimeDataSave> m_timeDataSave;

    TimeManager();
    ~TimeManager() override;

    // Start-up: time query, state, interstitial spacing, notifications.
    void Init();
    // Device UTC time corrected by the server offset.
    DateTime Now() const;

    bool IsNotification() const;
    void SetNotification(bool bNoti);

    void SetAdCoinCoolTime();
    // Time left of the cool-down (negative once over; zero before Init: no cool-down running).
    DateTime::TimeSpan GetAdCoinCoolTime() const;
    bool IsAdCoinCoolTime() const;
    void SetAdGiftCoolTime();
    DateTime::TimeSpan GetAdGiftCoolTime() const;
    bool IsAdGiftCoolTime() const;

    void SetDailyReward();
    // Due once per UTC calendar day of Now; never when the time server gave no answer.
    bool IsDailyReward() const;

    void SetRateStage(int currentStage);
    bool IsRateStage(int currentStage) const;

    bool IsHotTime() const;
    bool IsHotTimeReward() const;
    void HotTimeReward();

    bool IsAdTime() const;
    void SetAdTime();

    // Counts a new play day (UTC calendar day of Now) and returns the count; 0 before Init.
    int GetDayCounter();

    // Saves the state (when the app quits).
    void OnApplicationQuit();

    // A new record for the given moments (Now and the device's local time).
    static TimeDataSave NewRecord(const DateTime& now, const DateTime& localNow);
    // The window (1 or 2) that holds the local hour, or 0.
    static int HotTimeWindow(int localHour);
    // The notification body of a window: text + " (11:00 ~ 13:00)".
    static std::string NotificationBody(const std::string& text, int start, int end);
    // Cancels or schedules the notifications again (after Init and every SetNotification).
    void NotificationSetting();

private:
    void SaveState() const;
    static std::string Text(int id);
    static bool SameDate(const DateTime& a, const DateTime& b);
};

void to_json(nlohmann::ordered_json& j, const TimeManager::TimeDataSave& d);
void from_json(const nlohmann::json& j, TimeManager::TimeDataSave& d);
