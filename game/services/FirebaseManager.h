// Analytics and attribution: every event the game reports, with its exact name and parameter
// names, and the retention record from which the day streak and its events come. Events go to
// the local analytics sink (engine/platform/AnalyticsSink.h), which records them only after
// SetConsent has granted analytics storage from the player's consent decision.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/object/GameObject.h"
#include "engine/platform/AnalyticsSink.h"
#include "game/core/DateTime.h"

class FirebaseManager : public engine::Component {
public:
    static inline FirebaseManager* Instance = nullptr;

    // The retention record, stored as JSON under "LogDataSave".
    struct LogDataSave {
        enum class RetentionLog : int32_t { retention = 0, inter_ad = 1, reward_ad = 2, play_retention = 3, end = 4 };

        DateTime m_dailyFirstOpen;
        DateTime m_retentionTime;
        int32_t m_retentionCounter = 0;  // days of the streak after the first; -1 once it ended
        std::array<bool, 4> m_retentionLog{};
        int32_t m_ump_consent_ui_request = 0;
        int32_t m_ump_consent_ui_yes = 0;

        bool& Flag(RetentionLog f) { return m_retentionLog[size_t(f)]; }
        // A new record: daily first open one day back, retention time now.
        void Init(const DateTime& now);
        static LogDataSave Load(const DateTime& now);
        void Save() const;
    };

    int isLogScreen = 0;
    LogDataSave m_logDataSave;

    FirebaseManager();
    ~FirebaseManager() override;

    // --- plain events
    void LogEvent(const std::string& eventCategory, const std::string& eventLabel1, int64_t value1,
                  const std::string& eventLabel2, int64_t value2);
    void LogEvent(const std::string& eventCategory);
    void LogEvent(const std::string& eventCategory, const std::string& eventLabel, const std::string& value);

    void LogEvent_Enter(int stage, int playcnt);
    void LogEvent_Play(int stage, int playcnt);
    void LogEvent_Clear(int stage, int clearcnt, int playcnt);
    void LogEvent_Fail(int stage, int failcnt, int playcnt);
    void LogEvent_Score(int stage, int score);
    void LogEvent_Star(int stage, int starcnt);
    void LogEvent_CashItem_H(int stage, int usecnt);
    void LogEvent_CashItem_B(int stage, int usecnt);
    void LogEvent_CashItem_L(int stage, int usecnt);
    void LogEvent_Continue(int stage, int usecnt);
    void LogEvent_AdLocation(int stage, const std::string& location);
    void LogEvent_UseGold(int stage, const std::string& type, int gold);
    void LogDayCounter(int day, int stage);
    void LogEvent_PlayTime(int stage, int playtime);
    // Screen-view hook: sends nothing.
    void LogScreen(const std::string& log, int stage) { (void)log, (void)stage; }

    // --- retention and consent
    void Log_Retention();
    void Log_Retention_Play();
    void Log_Retention_inter_ad();
    void Log_Retention_reward_ad();
    void Log_Daily_First_Open();
    // Sets the analytics consent types and the attribution switches from the player's consent
    // decision (granted only with consent, or where none is needed).
    void SetConsent();
    int GetRetentionCounter();
    // Streak days 3, 7 and 14 send the retention events.
    static bool IsRetentionDay(int day) { return day >= 0 && day <= 14 && ((0x4088 >> day) & 1); }

    void OnApplicationQuit();

protected:
    void Start() override;

private:
    void Send(const std::string& name, const std::vector<engine::AnalyticsParam>& params = {});
    void LogRetentionOnce(LogDataSave::RetentionLog flag, const char* prefix);
    static DateTime Now();
};

void to_json(nlohmann::ordered_json& j, const FirebaseManager::LogDataSave& r);
void from_json(const nlohmann::json& j, FirebaseManager::LogDataSave& r);
