/*
 * Shapes game happenings into analytics events and decides which of them may go out. The plain
 * event methods turn their arguments into a name and parameters for one private sender. The
 * retention methods first bring the day streak in the saved record up to date, then use its flags
 * to send each kind of event at most once a day. Start loads that record, so it has to run before
 * them. Consent is handed to the sink on its own path, and the event methods do not test it.
 */
#include "game/services/FirebaseManager.h"

#include <cstdio>

#include "game/core/GameData.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "game/core/TimeManager.h"
#include "game/services/AdManager.h"
#include "game/services/CMPDataAccess.h"

namespace {

using Param = engine::AnalyticsParam;
using RetentionLog = FirebaseManager::LogDataSave::RetentionLog;

// Whole calendar days from a to b (both UTC).
int64_t DaysBetween(const DateTime& a, const DateTime& b) {
    using namespace std::chrono;
    // Both times are cut to midnight before the subtraction, so dates count and not hours: 23:59
    // to 00:01 of the next day is 1, while 00:01 to 23:59 of the same day is 0. The result is
    // negative when the clock was set back.
    return duration_cast<days>(floor<days>(b.Value()) - floor<days>(a.Value())).count();
}

}  // namespace

void to_json(nlohmann::ordered_json& j, const FirebaseManager::LogDataSave& r) {
    j = nlohmann::ordered_json{{"m_dailyFirstOpen", r.m_dailyFirstOpen.ToJsonText()},
                               {"m_retentionTime", r.m_retentionTime.ToJsonText()},
                               {"m_retentionCounter", r.m_retentionCounter},
                               {"m_retentionLog", r.m_retentionLog},
                               {"m_ump_consent_ui_request", r.m_ump_consent_ui_request},
                               {"m_ump_consent_ui_yes", r.m_ump_consent_ui_yes}};
}

void from_json(const nlohmann::json& j, FirebaseManager::LogDataSave& r) {
    r.m_dailyFirstOpen = j.at("m_dailyFirstOpen").get<DateTime>();
    r.m_retentionTime = j.at("m_retentionTime").get<DateTime>();
    r.m_retentionCounter = j.at("m_retentionCounter").get<int32_t>();
    r.m_retentionLog = j.at("m_retentionLog").get<std::array<bool, 4>>();
    // A record without the two consent counters still loads, with 0 for each. The fields above
    // must be present, since at() throws on a missing key.
    r.m_ump_consent_ui_request = j.value("m_ump_consent_ui_request", 0);
    r.m_ump_consent_ui_yes = j.value("m_ump_consent_ui_yes", 0);
}

void FirebaseManager::LogDataSave::Init(const DateTime& now) {
    // One day back makes DaysBetween give 1, so Log_Daily_First_Open reports the very first day
    // too. The retention time is today instead, so the streak starts at 0 and reaches 1 tomorrow.
    m_dailyFirstOpen = now.AddDays(-1);
    m_retentionTime = now;
    m_retentionCounter = 0;
    m_retentionLog = {};
    m_ump_consent_ui_request = 0;
    m_ump_consent_ui_yes = 0;
}

FirebaseManager::LogDataSave FirebaseManager::LogDataSave::Load(const DateTime& now) {
    if (auto stored = GameData::LoadFromPlayerPrefs<LogDataSave>("LogDataSave")) return *stored;
    LogDataSave r;
    r.Init(now);
    // Stored at once, so the first day stays the start of the streak even when nothing else saves
    // the record in this run.
    r.Save();
    return r;
}

void FirebaseManager::LogDataSave::Save() const { GameData::SaveToPlayerPrefs("LogDataSave", *this); }

FirebaseManager::FirebaseManager() {
    // The first manager stays the shared one; a second leaves Instance alone, both here and in its
    // destructor.
    if (!Instance) Instance = this;
    isLogScreen = SecurityPlayerPrefs::GetInt("LogScreen", 0);
}

FirebaseManager::~FirebaseManager() {
    if (Instance == this) Instance = nullptr;
}

void FirebaseManager::Start() { m_logDataSave = LogDataSave::Load(Now()); }

DateTime FirebaseManager::Now() { return TimeManager::Instance ? TimeManager::Instance->Now() : DateTime::UtcNow(); }

// Only the stored value changes, not the field: the run that quits has seen 0 throughout, and the
// next one reads 1.
void FirebaseManager::OnApplicationQuit() {
    if (isLogScreen == 0) SecurityPlayerPrefs::SetInt("LogScreen", 1);
}

// --- plain events ----------------------------------------------------------------------------

void FirebaseManager::Send(const std::string& name, const std::vector<Param>& params) {
    engine::AnalyticsSink::Get().LogEvent(name, params);
}

void FirebaseManager::LogEvent(const std::string& eventCategory, const std::string& eventLabel1, int64_t value1,
                               const std::string& eventLabel2, int64_t value2) {
    Send(eventCategory, {{eventLabel1, value1}, {eventLabel2, value2}});
}

void FirebaseManager::LogEvent(const std::string& eventCategory) { Send(eventCategory); }

void FirebaseManager::LogEvent(const std::string& eventCategory, const std::string& eventLabel,
                               const std::string& value) {
    Send(eventCategory, {{eventLabel, value}});
}

// The first visit to stage 1 comes with a count of 0, while LogEvent_Play expects 1 for the first
// play, so the count has to rise between the two calls for both first-time events to go out.
void FirebaseManager::LogEvent_Enter(int stage, int playcnt) {
    if (stage == 1 && playcnt == 0) LogEvent("Stage_Enter_0001");
}

void FirebaseManager::LogEvent_Play(int stage, int playcnt) {
    if (stage == 1 && playcnt == 1) LogEvent("Stage_Play_0001", "Stage", 1, "Count", 1);
    LogEvent("Stage_Play", "Stage", stage, "Count", playcnt);
}

void FirebaseManager::LogEvent_Clear(int stage, int clearcnt, int playcnt) {
    if (stage == 1 && playcnt == 1) {
        LogEvent("Stage_Clear_0001", "Stage", 1, "Count", 1);
        // The play count is 1 on this branch, so the rate needs no division. The early return
        // skips no milestone, as stage 1 is not one of them.
        LogEvent("Stage_Clear", "Stage", 1, "Rate", int64_t(clearcnt) * 100);
        return;
    }
    // The rate is a whole percentage, rounded down: 2 clears in 3 plays give 66. Widening to 64
    // bits before the multiplication keeps a large count from overflowing, and a play count of 0
    // gives 0 instead of a division by zero.
    LogEvent("Stage_Clear", "Stage", stage, "Rate", playcnt > 0 ? int64_t(clearcnt) * 100 / playcnt : 0);
    // Milestone stages send their own event on every clear, repeats included, and report it a
    // second time through TrackEvent.
    if (stage == 50 || stage == 100 || stage == 200 || stage == 500) {
        const std::string name = "StageClear_" + std::to_string(stage);
        LogEvent(name);
        engine::AnalyticsSink::Get().TrackEvent(name);
    }
}

void FirebaseManager::LogEvent_Fail(int stage, int failcnt, int playcnt) {
    LogEvent("Stage_Fail", "Stage", stage, "Rate", playcnt > 0 ? int64_t(failcnt) * 100 / playcnt : 0);
}

void FirebaseManager::LogEvent_Score(int stage, int score) { LogEvent("Stage_Score", "Stage", stage, "Score", score); }

void FirebaseManager::LogEvent_Star(int stage, int starcnt) { LogEvent("Stage_Star", "Stage", stage, "Star", starcnt); }

void FirebaseManager::LogEvent_CashItem_H(int stage, int usecnt) {
    LogEvent("Item_Use", "Stage", stage, "CashItem_H", usecnt);
}

void FirebaseManager::LogEvent_CashItem_B(int stage, int usecnt) {
    LogEvent("Item_Use", "Stage", stage, "CashItem_B", usecnt);
}

void FirebaseManager::LogEvent_CashItem_L(int stage, int usecnt) {
    LogEvent("Item_Use", "Stage", stage, "CashItem_L", usecnt);
}

void FirebaseManager::LogEvent_Continue(int stage, int usecnt) {
    LogEvent("Stage_Continue", "Stage", stage, "Count", usecnt);
}

void FirebaseManager::LogEvent_AdLocation(int stage, const std::string& location) {
    // The location serves as the parameter's name and the value is a constant 1, so each place
    // adds up under its own name. LogEvent_UseGold uses its type in the same way.
    LogEvent("Ad_Location", "Stage", stage, location, 1);
}

void FirebaseManager::LogEvent_UseGold(int stage, const std::string& type, int gold) {
    LogEvent("Gold_Use", "Stage", stage, type, gold);
}

void FirebaseManager::LogDayCounter(int day, int stage) { LogEvent("Day_Counter", "Day", day, "Stage", stage); }

void FirebaseManager::LogEvent_PlayTime(int stage, int playtime) {
    LogEvent("Stage_PlayTime", "Stage", stage, "Time", playtime);
}

// --- retention -----------------------------------------------------------------------------

int FirebaseManager::GetRetentionCounter() {
    LogDataSave& r = m_logDataSave;
    // Asking for the counter also moves it on, which is why the log methods call this before they
    // look at a flag. With the record at day 0 on the 1st, a call on the 2nd gives 1, another on
    // the 2nd changes nothing, and the next one on the 4th finds two days gone and gives -1, which
    // no later call undoes.
    if (r.m_retentionCounter < 0) return -1;
    const DateTime now = Now();
    const int64_t days = DaysBetween(r.m_retentionTime, now);
    if (days == 1) {
        // The flags belong to a single day, so they are cleared together with the step. Saving
        // here, even if no event follows, lets tomorrow be compared with today; otherwise a
        // restart would find a gap of two days and end the streak.
        r.m_retentionTime = now;
        ++r.m_retentionCounter;
        r.m_retentionLog = {};
        r.Save();
    } else if (days >= 2) {
        // One missed day ends the streak for good; saved with the record's next save.
        r.m_retentionCounter = -1;
        r.m_retentionLog = {true, true, true, true};
    }
    return r.m_retentionCounter;
}

void FirebaseManager::Log_Retention() {
    const int day = GetRetentionCounter();
    if (day < 0 || m_logDataSave.Flag(RetentionLog::retention)) return;
    // The flag is stored before the event goes out, so an interruption between the two can lose
    // the event but not send it twice. It is set on days without an event as well.
    m_logDataSave.Flag(RetentionLog::retention) = true;
    m_logDataSave.Save();
    if (IsRetentionDay(day)) LogEvent("retention_d" + std::to_string(day));
}

void FirebaseManager::LogRetentionOnce(RetentionLog flag, const char* prefix) {
    const int day = GetRetentionCounter();
    // The counter must be fetched first, as a new day clears yesterday's flags. On day 3 the
    // prefix "play_retention_d" becomes "play_retention_d3"; on day 4 nothing is sent and the flag
    // stays unset.
    if (day < 0 || m_logDataSave.Flag(flag) || !IsRetentionDay(day)) return;
    m_logDataSave.Flag(flag) = true;
    m_logDataSave.Save();
    LogEvent(prefix + std::to_string(day));
}

void FirebaseManager::Log_Retention_Play() { LogRetentionOnce(RetentionLog::play_retention, "play_retention_d"); }
void FirebaseManager::Log_Retention_inter_ad() { LogRetentionOnce(RetentionLog::inter_ad, "inter_ad_retention_d"); }
void FirebaseManager::Log_Retention_reward_ad() { LogRetentionOnce(RetentionLog::reward_ad, "reward_ad_retention_d"); }

void FirebaseManager::Log_Daily_First_Open() {
    const DateTime now = Now();
    // Zero means the day was already reported. A clock set back gives a negative number and stays
    // silent too, until the date passes the stored one.
    if (DaysBetween(m_logDataSave.m_dailyFirstOpen, now) <= 0) return;
    m_logDataSave.m_dailyFirstOpen = now;
    m_logDataSave.Save();
    char date[16];
    // Year, month and day with two digits each: day 5 of month 3 in 2031 gives "31-03-05".
    std::snprintf(date, sizeof date, "%02d-%02d-%02d", now.Year() % 100, now.Month(), now.Day());
    LogEvent("daily_first_open", "date", std::string(date));
}

// --- consent -------------------------------------------------------------------------------

void FirebaseManager::SetConsent() {
    // The player's decision from the consent gate; without one (no ad network answer), the
    // stored consent values decide, and with none of those nothing is granted.
    std::optional<bool> given = AdManager::Instance ? AdManager::Instance->ConsentGiven() : std::nullopt;
    // A refusal from the ad manager is an answer and stands; only a missing answer sends the
    // question on to the stored values.
    if (!given && CMPDataAccess::HasDecision()) given = CMPDataAccess::CheckConsents();
    const bool granted = given.value_or(false);
    engine::AnalyticsSink& sink = engine::AnalyticsSink::Get();
    // One decision sets all four consent types alike, and the sharing limit is its opposite.
    sink.SetConsent({granted, granted, granted, granted});
    sink.SetDataSharingLimited(!granted);
    // Stopped tracking is resumed only on a grant. A refusal leaves that state as it is and works
    // through the limit above and the opt-out below.
    if (granted && sink.IsTrackingStopped()) sink.SetTrackingStopped(false);
    sink.SetOptIn(granted);
}
