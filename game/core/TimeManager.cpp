/*
 * Keeps the game's clock and the saved record of time-based state: ad cool-downs, daily reward,
 * day counter, rating stage, hot-time gifts and the notification switch. Init must run first: it
 * asks a time server for the clock offset, loads or creates the record, then schedules the
 * notifications. Until the record exists, the methods that need it return neutral values or do
 * nothing. Cool-downs and day checks use Now(), which is UTC plus the offset, while hot time and
 * its notifications follow the device's local clock. Setters that change the record save it at
 * once.
 */
#include "game/core/TimeManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/app/Loop.h"
#include "engine/core/Config.h"
#include "engine/core/Log.h"
#include "engine/platform/Notifications.h"
#include "engine/platform/Sntp.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerAssetManager.h"
#include "game/core/TableDataManager.h"

using namespace std::chrono;

namespace {

std::optional<system_clock::time_point> DefaultTimeQuery(const std::string& host, uint16_t port, int timeoutMs) {
    // Headless runs (tests, the bot, benchmarks) leave the machine only for a server named
    // on the command line.
    engine::App* app = engine::App::Get();
    // A loopback host is let through as well, since asking it does not leave the machine.
    if ((!app || app->headless()) && !TimeManager::s_timeServerOverride && !TimeManager::IsLoopbackHost(host)) {
        engine::Log::Info("time check: headless run, " + host + " is not asked");
        return std::nullopt;
    }
    if (auto r = engine::Sntp::Query(host, port, timeoutMs)) return r->time;
    return std::nullopt;
}

bool DefaultNotificationPermission() {
    return GameManager::Instance && GameManager::Instance->IsRequestNotificationPermission;
}

std::string DefaultText(int id) {
    // With no table manager, or before its localisation rows are loaded, the built-in English
    // texts below are used, so a notification or gift window still has wording.
    if (TableDataManager::HasInstance()) {
        const TableDataManager* table = TableDataManager::Instance();
        if (table && !table->m_LocalizingData.empty()) return table->GetLocalizeText(id);
    }
    switch (id) {
        case TimeManager::kTextNotiTitle: return "Crumbfall Hot Time!";
        case TimeManager::kTextNotiBody: return "Hot Time has started! Drop by for free coins";
        case TimeManager::kTextRewardTitle: return "Hot Time Gift";
        case TimeManager::kTextRewardInfo: return "It's Hot Time! Tap the box for your gift.";
        default: return "NULL Data";
    }
}

struct Window {
    int start;
    int end;
};
constexpr Window kWindows[2] = {{TimeManager::HOT_TIME1_START, TimeManager::HOT_TIME1_END},
                                {TimeManager::HOT_TIME2_START, TimeManager::HOT_TIME2_END}};

// The wall-clock reading START:00:00 minus one minute on the day of `day`, as an unspecified
// time (it must keep its reading through the stored record).
DateTime WindowOpensAfter(const DateTime& day, int start) {
    // Hot-time checks ask whether local time is strictly later than this value. The minute taken
    // off makes the gift due from the very start of the window: for a start of 12 the value is
    // 11:59:00, so 12:00:00 already passes.
    return (day.Date().WithKind(DateTimeKind::Unspecified) + hours(start)) - minutes(1);
}

}  // namespace

// These static hooks can be replaced from outside. openHotTimeReward starts empty, and
// HotTimeReward then opens nothing.
TimeManager::TimeQuery TimeManager::timeQuery = DefaultTimeQuery;
std::function<bool()> TimeManager::notificationPermission = DefaultNotificationPermission;
std::function<std::string(int)> TimeManager::localizeText = DefaultText;
std::function<void(const TimeManager::HotTimeRewardOffer&)> TimeManager::openHotTimeReward;

void TimeManager::ResetHooks() {
    timeQuery = DefaultTimeQuery;
    notificationPermission = DefaultNotificationPermission;
    localizeText = DefaultText;
    openHotTimeReward = nullptr;
}

TimeManager::TimeManager() { Instance = this; }
TimeManager::~TimeManager() {
    // A newer manager may have taken over Instance, so only the current one clears it.
    if (Instance == this) Instance = nullptr;
}

// --- record -------------------------------------------------------------------------------

void to_json(nlohmann::ordered_json& j, const TimeManager::TimeDataSave& d) {
    // The key strings are the stored format and must match those in from_json; a key renamed on
    // one side only leaves the saved value unread.
    j = nlohmann::ordered_json::object();
    SaveJson::Write(j, "m_adRewardCoin", d.m_adRewardCoin);
    SaveJson::Write(j, "m_adRewardGift", d.m_adRewardGift);
    SaveJson::Write(j, "m_dailyReward", d.m_dailyReward);
    SaveJson::Write(j, "m_hotTimeReward1", d.m_hotTimeReward1);
    SaveJson::Write(j, "m_hotTimeReward2", d.m_hotTimeReward2);
    SaveJson::Write(j, "m_lastPlayTime", d.m_lastPlayTime);
    SaveJson::Write(j, "m_dayCounter", d.m_dayCounter);
    SaveJson::Write(j, "m_adRemove", d.m_adRemove);
    SaveJson::Write(j, "m_rateStage", d.m_rateStage);
    SaveJson::Write(j, "m_notification", d.m_notification);
}

void from_json(const nlohmann::json& j, TimeManager::TimeDataSave& d) {
    SaveJson::Read(j, "m_adRewardCoin", d.m_adRewardCoin);
    SaveJson::Read(j, "m_adRewardGift", d.m_adRewardGift);
    SaveJson::Read(j, "m_dailyReward", d.m_dailyReward);
    SaveJson::Read(j, "m_hotTimeReward1", d.m_hotTimeReward1);
    SaveJson::Read(j, "m_hotTimeReward2", d.m_hotTimeReward2);
    SaveJson::Read(j, "m_lastPlayTime", d.m_lastPlayTime);
    SaveJson::Read(j, "m_dayCounter", d.m_dayCounter);
    SaveJson::Read(j, "m_adRemove", d.m_adRemove);
    SaveJson::Read(j, "m_rateStage", d.m_rateStage);
    SaveJson::Read(j, "m_notification", d.m_notification);
}

TimeManager::TimeDataSave TimeManager::NewRecord(const DateTime& now, const DateTime& localNow) {
    TimeDataSave r;
    r.m_adRewardCoin = now;
    r.m_adRewardGift = now;
    // The minimum date matches no real day, so a new player's first daily reward is open as soon
    // as the server time is known.
    r.m_dailyReward = DateTime::MinValue().WithKind(DateTimeKind::Utc);
    DateTime* fields[2] = {&r.m_hotTimeReward1, &r.m_hotTimeReward2};
    for (int k = 0; k < 2; ++k) {
        const int h = localNow.Hour();
        // A record made inside a window gets today's opening, so that gift is due at once. One
        // made at any other hour, before or after the window, gets tomorrow's.
        const bool inside = h >= kWindows[k].start && h < kWindows[k].end;
        const DateTime day = inside ? localNow : localNow.AddDays(1);
        *fields[k] = WindowOpensAfter(day, kWindows[k].start);
    }
    r.m_lastPlayTime = now;
    r.m_dayCounter = 1;
    r.m_adRemove = 0;
    r.m_rateStage = RATE_STAGE_FIRST;
    r.m_notification = true;
    return r;
}

void TimeManager::SaveState() const {
    // Before Init has filled the record there is nothing to write, so a quit during start-up
    // leaves the stored one alone.
    if (m_timeDataSave) GameData::SaveToPlayerPrefs(kPrefsKey, *m_timeDataSave);
}

void TimeManager::OnApplicationQuit() { SaveState(); }

// --- clock --------------------------------------------------------------------------------

void TimeManager::Init() {
    // Clearing both first means a failed query leaves Now() on the device clock and m_netTime
    // empty, which also keeps the daily reward closed.
    m_netTime.reset();
    m_offsetTimeSec = 0.0;

    const engine::Config& cfg = engine::Config::Get();
    const auto [host, port] = TimeServer();
    // The configuration can shorten the wait but not extend it past kQueryTimeoutMs, as the query
    // runs inside Init.
    const int timeoutMs = std::clamp(cfg.GetInt("time_server_timeout_ms", kQueryTimeoutMs), 100, kQueryTimeoutMs);
    if (!host.empty() && timeQuery) {
        if (auto t = timeQuery(host, port, timeoutMs)) {
            m_netTime = DateTime::FromSysTime(*t);
            // The offset is server time minus device time: a server at 12:00:30 and a device at
            // 12:00:00 give +30 seconds.
            m_offsetTimeSec = DateTime::TotalSeconds(*m_netTime - DateTime::UtcNow());
        }
    }

    // The record comes after the clock because a new one is stamped with the corrected Now().
    m_timeDataSave = GameData::LoadFromPlayerPrefs<TimeDataSave>(kPrefsKey);
    if (!m_timeDataSave) {
        m_timeDataSave = NewRecord(Now(), DateTime::Now());
        SaveState();
    }
    // Ad spacing is counted from start-up, so the first interstitial also has to wait.
    m_adTime = Now();
    NotificationSetting();
}

bool TimeManager::IsLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

std::pair<std::string, uint16_t> TimeManager::TimeServer() {
    const engine::Config& cfg = engine::Config::Get();
    std::string host;
    int port = cfg.GetInt("time_server_port", 123);
    // The override wins over the configuration, even when time_server_enabled is off. An empty
    // host means that no query is made.
    if (s_timeServerOverride) {
        host = *s_timeServerOverride;
        // Only a single colon separates a port: "localhost:1230" gives port 1230, while "::1" has
        // several colons, stays whole and keeps the configured port.
        if (size_t colon = host.rfind(':'); colon != std::string::npos && host.find(':') == colon) {
            port = std::atoi(host.c_str() + colon + 1);
            host.resize(colon);
        }
    } else if (cfg.GetBool("time_server_enabled", true)) {
        host = cfg.GetString("time_server_host");
    }
    // Non-numeric port text becomes 0 in atoi and ends up here as 123. The check also keeps the
    // cast to uint16_t from wrapping.
    if (port < 1 || port > 65535) port = 123;
    return {host, uint16_t(port)};
}

DateTime TimeManager::Now() const { return DateTime::UtcNow().AddSeconds(m_offsetTimeSec); }

bool TimeManager::SameDate(const DateTime& a, const DateTime& b) { return a.Date() == b.Date(); }

// --- cool-downs ---------------------------------------------------------------------------

void TimeManager::SetAdCoinCoolTime() {
    if (!m_timeDataSave) return;
    // The end of the cool-down is stored, not its start, so the time left is a plain subtraction
    // and the wait carries on across restarts.
    m_timeDataSave->m_adRewardCoin = Now() + seconds(COOL_TIME_COIN);
    SaveState();
}

DateTime::TimeSpan TimeManager::GetAdCoinCoolTime() const {
    if (!m_timeDataSave) return DateTime::TimeSpan::zero();
    // The result turns negative once the cool-down is over, so a caller that displays it has to
    // handle that; IsAdCoinCoolTime tests for more than zero.
    return m_timeDataSave->m_adRewardCoin - Now();
}

bool TimeManager::IsAdCoinCoolTime() const { return GetAdCoinCoolTime() > DateTime::TimeSpan::zero(); }

void TimeManager::SetAdGiftCoolTime() {
    if (!m_timeDataSave) return;
    m_timeDataSave->m_adRewardGift = Now() + seconds(COOL_TIME_GIFT);
    SaveState();
}

DateTime::TimeSpan TimeManager::GetAdGiftCoolTime() const {
    if (!m_timeDataSave) return DateTime::TimeSpan::zero();
    return m_timeDataSave->m_adRewardGift - Now();
}

bool TimeManager::IsAdGiftCoolTime() const { return GetAdGiftCoolTime() > DateTime::TimeSpan::zero(); }

// --- daily reward, day counter, rating ----------------------------------------------------

void TimeManager::SetDailyReward() {
    if (!m_timeDataSave) return;
    m_timeDataSave->m_dailyReward = Now();
    SaveState();
}

bool TimeManager::IsDailyReward() const {
    // The reward needs a server answer from this run; the device clock alone does not open it.
    // After that it opens once the UTC date differs from that of the last claim.
    if (!m_netTime || !m_timeDataSave) return false;
    return !SameDate(Now(), m_timeDataSave->m_dailyReward);
}

int TimeManager::GetDayCounter() {
    if (!m_timeDataSave) return 0;
    const DateTime now = Now();
    // The counter counts dates on which this is called, not days elapsed: a count of 3 saved on
    // Monday becomes 4 on a first call on Friday, and later calls that day return 4 again.
    if (SameDate(now, m_timeDataSave->m_lastPlayTime)) return m_timeDataSave->m_dayCounter;
    m_timeDataSave->m_lastPlayTime = now;
    // At the largest int the counter stays put instead of overflowing.
    if (m_timeDataSave->m_dayCounter < std::numeric_limits<int>::max()) ++m_timeDataSave->m_dayCounter;
    SaveState();
    return m_timeDataSave->m_dayCounter;
}

// Moves the threshold beyond currentStage, so IsRateStage turns false until a later stage is
// reached. With a threshold of 50 and stage 120, steps is 70 / 50 + 1 = 2 and the new threshold is
// 150; stage 50 gives 100. The 64-bit sum is capped at the largest int.
void TimeManager::SetRateStage(int currentStage) {
    if (!m_timeDataSave) return;
    int& rate = m_timeDataSave->m_rateStage;
    if (currentStage >= rate) {
        // As many steps of 50 as it takes to pass currentStage.
        const int64_t steps = (int64_t(currentStage) - rate) / RATE_STAGE_STEP + 1;
        rate = int(std::min<int64_t>(rate + steps * RATE_STAGE_STEP, std::numeric_limits<int>::max()));
    }
    SaveState();
}

bool TimeManager::IsRateStage(int currentStage) const {
    return m_timeDataSave && currentStage >= m_timeDataSave->m_rateStage;
}

// --- interstitial spacing -----------------------------------------------------------------

bool TimeManager::IsAdTime() const { return DateTime::TotalSeconds(Now() - m_adTime) > AD_TIME_SPACING; }

// This time lives in memory only and is not part of the saved record.
void TimeManager::SetAdTime() { m_adTime = Now(); }

// --- hot time -----------------------------------------------------------------------------

int TimeManager::HotTimeWindow(int localHour) {
    // The start hour belongs to the window and the end hour does not. The result is 1 or 2, so
    // callers subtract 1 to index kWindows.
    for (int k = 0; k < 2; ++k)
        if (localHour >= kWindows[k].start && localHour < kWindows[k].end) return k + 1;
    return 0;
}

bool TimeManager::IsHotTime() const { return HotTimeWindow(DateTime::Now().Hour()) != 0; }

bool TimeManager::IsHotTimeReward() const {
    if (!m_timeDataSave) return false;
    const DateTime local = DateTime::Now();
    const int k = HotTimeWindow(local.Hour());
    if (k == 0) return false;
    const DateTime& field = k == 1 ? m_timeDataSave->m_hotTimeReward1 : m_timeDataSave->m_hotTimeReward2;
    // The field holds the moment after which the next gift is due, so days without play do not add
    // up to several gifts.
    return local > field;
}

void TimeManager::HotTimeReward() {
    if (!m_timeDataSave) return;
    const DateTime local = DateTime::Now();
    const int k = HotTimeWindow(local.Hour());
    if (k == 0) return;
    DateTime& field = k == 1 ? m_timeDataSave->m_hotTimeReward1 : m_timeDataSave->m_hotTimeReward2;
    bool due = false;
    if (local > field) {
        // The field moves to tomorrow's opening and is saved before the offer is shown, so a
        // second call in this window finds nothing due. A claim on the 5th at 12:30, with a start
        // of 12, stores the 6th at 11:59.
        field = WindowOpensAfter(local.AddDays(1), kWindows[k - 1].start);
        due = true;
    }
    SaveState();
    if (!due || !openHotTimeReward) return;
    HotTimeRewardOffer offer;
    offer.titleText = Text(kTextRewardTitle);
    offer.infoText = Text(kTextRewardInfo);
    offer.count1 = PlayerAssetManager::HOT_TIME_COIN;
    offer.count2 = 0;
    openHotTimeReward(offer);
}

// --- notifications ------------------------------------------------------------------------

bool TimeManager::IsNotification() const { return m_timeDataSave && m_timeDataSave->m_notification; }

void TimeManager::SetNotification(bool bNoti) {
    if (!m_timeDataSave) return;
    // The flag has to be set before NotificationSetting, which reads it from the record to choose
    // between scheduling and cancelling.
    m_timeDataSave->m_notification = bNoti;
    SaveState();
    NotificationSetting();
}

std::string TimeManager::Text(int id) { return localizeText ? localizeText(id) : DefaultText(id); }

std::string TimeManager::NotificationBody(const std::string& text, int start, int end) {
    char buf[32];
    // Hours are padded to two digits: 9 and 11 add " (09:00 ~ 11:00)".
    std::snprintf(buf, sizeof buf, " (%02d:00 ~ %02d:00)", start, end);
    return text + buf;
}

void TimeManager::NotificationSetting() {
    if (!m_timeDataSave) return;
    // Without permission nothing is scheduled or cancelled; a changed switch is still saved and
    // takes effect at the next call made with permission.
    if (!(notificationPermission && notificationPermission())) return;

    // The next start of each window on the local clock.
    const DateTime local = DateTime::Now();
    DateTime nextStart[2];
    for (int k = 0; k < 2; ++k) {
        // Once the start hour has come, the next start is tomorrow's, even while the window is
        // open. For a start of 12, 11:59 gives today and 12:05 gives tomorrow.
        const DateTime day = local.Hour() < kWindows[k].start ? local : local.AddDays(1);
        nextStart[k] = day.Date().WithKind(DateTimeKind::Local) + hours(kWindows[k].start);
    }

    engine::Notifications& service = engine::Notifications::Get();
    service.Initialize();

    if (!m_timeDataSave->m_notification) {
        service.CancelAllScheduled();
        service.CancelAll();
        service.DeleteChannel(kChannelId);
        return;
    }

    bool channelReady = false;
    for (const engine::NotificationChannel& ch : service.GetChannels()) {
        if (ch.id != kChannelId) continue;
        if (ch.importance == engine::NotificationImportance::High)
            channelReady = true;
        else
            engine::Log::Info("isChannel faise");
        break;
    }
    // A missing channel, or one whose importance is not High, is deleted and registered afresh
    // before anything is sent to it.
    if (!channelReady) {
        engine::Log::Info("RegisterNotificationChannel");
        service.DeleteChannel(kChannelId);
        engine::NotificationChannel ch;
        ch.id = kChannelId;
        ch.name = "HotTime";
        ch.description = "HotTime notifications";
        ch.importance = engine::NotificationImportance::High;
        ch.showBadge = true;
        ch.enableLights = false;
        ch.enableVibration = false;
        ch.canBypassDnd = false;
        ch.lockScreenPrivate = true;
        service.RegisterChannel(ch);
    }

    // This method runs at every Init and every switch change, so the earlier schedule has to go or
    // each run would add another full set.
    service.CancelAllDisplayed();
    service.CancelAllScheduled();
    service.CancelAll();

    // The texts are fixed at scheduling time, so notifications already scheduled keep the old
    // language until this runs again.
    const std::string title = Text(kTextNotiTitle);
    const std::string body = Text(kTextNotiBody);
    // The schedule covers kNotificationDays days with two notifications a day; after that they
    // stop unless another run renews it.
    for (int d = 0; d < kNotificationDays; ++d) {
        for (int k = 0; k < 2; ++k) {
            engine::Notification n;
            n.channel = kChannelId;
            n.title = title;
            n.text = NotificationBody(body, kWindows[k].start, kWindows[k].end);
            n.fireTime = nextStart[k].AddDays(d).ToSysTime();
            n.bigTextStyle = true;
            n.showTimestamp = true;
            service.Send(n);
        }
    }
}
