/*
 * Drives TimeManager through a whole run with every outside source replaced: the device clock, the
 * time server, the permission, the texts and the reward window. The hooks read the fixture's
 * fields, so a test moves time or changes the server's answer by assigning to them. SetUp creates
 * the component without calling Init, which leaves room to check the behaviour before any state
 * exists. Restart then builds a new component and calls Init, so whatever survives it has passed
 * through the stored record. Server-corrected time governs cool-downs and daily rewards, while hot
 * time follows the device's local clock.
 */
#include "game/core/TimeManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Config.h"
#include "engine/core/Log.h"
#include "engine/platform/Notifications.h"
#include "engine/res/TestTempDir.h"
#include "engine/store/PlayerPrefs.h"
#include "game/core/GameData.h"
#include "game/core/PlayerAssetManager.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "support/EngineFixture.h"

using namespace std::chrono;

namespace {

constexpr std::array<uint8_t, 8> kSalt{0x31, 0x41, 0x59, 0x26, 0x53, 0x58, 0x97, 0x93};

// A time manager on a fixed device clock (UTC instant + local offset), a scripted time server,
// a scripted notification permission and recorded reward windows.
class TimeManagerTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The store is closed and reopened in the test's own directory, so records of other tests
        // cannot leak in. This has to precede any Init, which reads and writes the record.
        engine::PlayerPrefs::Close();
        ASSERT_TRUE(engine::PlayerPrefs::Open(dir.path()));
        ASSERT_TRUE(SecurityPlayerPrefs::Configure("t1m2e3m4a5n6a7g8e9r0t1e2s3t4s5",
                                                   "TimeManagerTestPassPhraseAbCdEfGhIjKlM", kSalt));
        ASSERT_TRUE(engine::Config::LoadFromString(
            R"({"time_server_host":"time.test","time_server_port":1123,"network_reachable":true})"));
        // The lambda reads `device` at each call, so assigning to the field is enough to move
        // time. It holds `this`, as do the hooks below, so TearDown has to remove them before the
        // fixture goes away.
        DateTime::SetClockForTests([this] { return device; });
        SetOffset(hours(9));
        SetUtc(2024, 5, 3, 10, 0);
        TimeManager::timeQuery = [this](const std::string& host, uint16_t port, int timeoutMs)
            -> std::optional<system_clock::time_point> {
            // The query is recorded before the answer is chosen, so a server that stays silent
            // still shows up as asked.
            queries.push_back(host + ":" + std::to_string(port) + "/" + std::to_string(timeoutMs));
            if (!serverAhead) return std::nullopt;
            return device + *serverAhead;
        };
        TimeManager::notificationPermission = [this] { return permission; };
        // Texts become "T" plus their id, so the tests can tell which id was requested without
        // loading a text table.
        TimeManager::localizeText = [](int id) { return "T" + std::to_string(id); };
        TimeManager::openHotTimeReward = [this](const TimeManager::HotTimeRewardOffer& o) { offers.push_back(o); };
        engine::Notifications::Get().Reset();
        engine::Log::SetSink([this](engine::LogLevel, std::string_view m) { log.emplace_back(m); });
        // Only creates the component. Tests call Init themselves after setting the clock and
        // server they need.
        Start();
    }
    void TearDown() override {
        engine::Log::SetSink(nullptr);
        engine::Notifications::Get().Reset();
        TimeManager::ResetHooks();
        DateTime::SetClockForTests(nullptr);
        DateTime::SetLocalOffsetForTests(std::nullopt);
        engine::Config::Get().Clear();
        engine::PlayerPrefs::Close();
        SecurityPlayerPrefs::ResetSettings();
        EngineFixture::TearDown();
    }

    // Keeps a copy of the offset because SetLocal and LocalInstant need it. Call it before
    // SetLocal: a later change leaves the instant alone and shifts the local reading.
    void SetOffset(minutes m) {
        offset = m;
        DateTime::SetLocalOffsetForTests(m);
    }
    void SetUtc(int y, int mo, int d, int h, int mi, int s = 0) {
        device = sys_days(year(y) / mo / d) + hours(h) + minutes(mi) + seconds(s);
    }
    // Sets the device clock so that its local wall clock reads the given time.
    void SetLocal(int y, int mo, int d, int h, int mi, int s = 0) {
        SetUtc(y, mo, d, h, mi, s);
        // Local time is UTC plus the offset, so the offset is taken off: 12:00 at +9 hours becomes
        // 03:00 UTC.
        device -= offset;
    }
    void Advance(system_clock::duration d) { device += d; }
    // A new run: a fresh component whose Init reads the stored state.
    void Start() {
        // The old component is destroyed, but the preferences, the clock and the recorded queries
        // and offers stay, as they would for a relaunch on the same device.
        if (tm) engine::GameObject::DestroyImmediate(tm->gameObject());
        tm = engine::GameObject::Create("TimeManager")->AddComponent<TimeManager>();
    }
    void Restart() {
        Start();
        tm->Init();
    }
    static std::string Stored() { return SecurityPlayerPrefs::GetString(TimeManager::kPrefsKey); }
    // The UTC instant at which a clock with the given offset shows that hour: 11:00 at +9 hours is
    // 02:00 UTC.
    static system_clock::time_point LocalInstant(int y, int mo, int d, int h, minutes off) {
        return sys_days(year(y) / mo / d) + hours(h) - off;
    }
    const std::vector<engine::Notification>& Scheduled() const { return engine::Notifications::Get().Scheduled(); }

    testsupport::TestTempDir dir{"timemanager"};
    system_clock::time_point device;
    minutes offset{0};
    // How far the server is ahead of the device. Zero is an answer that agrees with the device;
    // nullopt means no answer at all.
    std::optional<seconds> serverAhead = seconds(0);
    bool permission = true;
    std::vector<std::string> queries;
    std::vector<TimeManager::HotTimeRewardOffer> offers;
    std::vector<std::string> log;
    TimeManager* tm = nullptr;
};

}  // namespace

TEST_F(TimeManagerTest, OffsetFromTheTimeServerMovesNowButNotLocalTime) {
    serverAhead = seconds(90);
    tm->Init();
    ASSERT_EQ(queries, std::vector<std::string>{"time.test:1123/3000"});
    ASSERT_TRUE(tm->m_netTime.has_value());
    EXPECT_DOUBLE_EQ(tm->m_offsetTimeSec, 90.0);
    EXPECT_EQ(tm->Now().ToSysTime(), device + seconds(90));
    EXPECT_EQ(tm->Now().Kind(), DateTimeKind::Utc);
    Advance(seconds(3600));
    // Now moves with the device clock and keeps the 90 s found at Init.
    EXPECT_EQ(tm->Now().ToSysTime(), device + seconds(90));

    // The cool-down runs on the corrected clock.
    tm->SetAdCoinCoolTime();
    EXPECT_EQ(tm->GetAdCoinCoolTime(), seconds(180));
    // Hot time follows the device's local clock: 10:59:00 local plus 90 s is still not 11:00.
    SetLocal(2024, 5, 3, 10, 59);
    // The corrected clock reads 11:00:30 here, which is inside the window, so a false result shows
    // that the correction was not applied.
    EXPECT_FALSE(tm->IsHotTime());
}

TEST_F(TimeManagerTest, NoTimeCheckWithoutServerNetworkOrAnswer) {
    const struct {
        const char* what;
        const char* config;
        bool answer;
        bool queried;
    } cases[] = {
        {"no server set", R"({"time_server_host":"","network_reachable":true})", true, false},
        {"switched off", R"({"time_server_enabled":false,"time_server_host":"time.test","network_reachable":true})", true,
         false},
        {"no answer", R"({"time_server_host":"time.test","network_reachable":true})", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(engine::Config::LoadFromString(c.config));
        queries.clear();
        // The first two cases have an answer 500 s ahead waiting, so the zero offset below also
        // shows that it was never fetched.
        serverAhead = c.answer ? std::optional<seconds>(seconds(500)) : std::nullopt;
        Restart();
        EXPECT_EQ(!queries.empty(), c.queried);
        if (c.queried) {
            // The config of this case names no port, and the 1123 from SetUp does not carry over.
            EXPECT_EQ(queries[0], "time.test:123/3000");  // default port
        }
        EXPECT_FALSE(tm->m_netTime.has_value());
        EXPECT_EQ(tm->m_offsetTimeSec, 0.0);
        EXPECT_EQ(tm->Now().ToSysTime(), device);
        // Everything works on the device clock, but the daily reward is not offered.
        EXPECT_FALSE(tm->IsDailyReward());
        // The record is kept from case to case, but the clock stays on one day, so the counter
        // remains at 1.
        EXPECT_EQ(tm->GetDayCounter(), 1);
    }
}

TEST_F(TimeManagerTest, NewRecordIsStoredAtOnceInItsTextForm) {
    SetLocal(2024, 5, 3, 12, 0);  // inside window 1, before window 2
    tm->Init();
    const std::string text = Stored();
    // UTC fields carry "Z"; the hot-time fields keep their local wall-clock reading without it.
    EXPECT_NE(text.find("\"m_adRewardCoin\": \"2024-05-03T03:00:00Z\""), std::string::npos) << text;
    // The earliest date stands for a reward that was never taken, which makes the first one due at
    // once.
    EXPECT_NE(text.find("\"m_dailyReward\": \"0001-01-01T00:00:00Z\""), std::string::npos) << text;
    // Each window field holds the minute before the opening from which it may pay. Window 1 is
    // open now, so it gets today's 10:59 and can pay immediately; window 2 gets tomorrow's 19:59.
    EXPECT_NE(text.find("\"m_hotTimeReward1\": \"2024-05-03T10:59:00\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"m_hotTimeReward2\": \"2024-05-04T19:59:00\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"m_dayCounter\": 1"), std::string::npos) << text;
    EXPECT_NE(text.find("\"m_rateStage\": 24"), std::string::npos) << text;
    EXPECT_NE(text.find("\"m_notification\": true"), std::string::npos) << text;
    // The fields keep a fixed order in the text, with the coin time ahead of the notification
    // switch.
    EXPECT_LT(text.find("m_adRewardCoin"), text.find("m_notification"));

    // A damaged record counts as missing and is replaced.
    SecurityPlayerPrefs::SetString(TimeManager::kPrefsKey, "{\"m_dayCounter\": \"many\"}");
    Restart();
    ASSERT_TRUE(tm->m_timeDataSave.has_value());
    EXPECT_EQ(tm->m_timeDataSave->m_dayCounter, 1);
    EXPECT_NE(Stored().find("\"m_dayCounter\": 1"), std::string::npos);
}

TEST_F(TimeManagerTest, CoolDownsAtTheirEdges) {
    // Before the time check no cool-down is running.
    EXPECT_EQ(tm->GetAdCoinCoolTime(), seconds(0));
    EXPECT_EQ(tm->GetAdGiftCoolTime(), seconds(0));
    EXPECT_FALSE(tm->IsAdCoinCoolTime());
    tm->SetAdCoinCoolTime();  // nothing without state
    EXPECT_FALSE(tm->IsAdCoinCoolTime());

    tm->Init();
    EXPECT_FALSE(tm->IsAdCoinCoolTime());  // a new record has none running
    EXPECT_FALSE(tm->IsAdGiftCoolTime());
    const system_clock::time_point start = device;
    tm->SetAdCoinCoolTime();
    tm->SetAdGiftCoolTime();
    // The new component has to take both start times from the store, so the cases below test the
    // saved values.
    Restart();  // stored

    const struct {
        int after;
        bool coin;
        bool gift;
    } cases[] = {{179, true, true}, {180, false, true}, {181, false, true},
                 {1799, false, true}, {1800, false, false}, {1801, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        // The clock is set from `start` each time and not advanced, so the cases do not add up.
        device = start + seconds(c.after);
        EXPECT_EQ(tm->IsAdCoinCoolTime(), c.coin);
        EXPECT_EQ(tm->IsAdGiftCoolTime(), c.gift);
        // The remaining time is not cut off at zero: at 181 s the coin value is -1 s. A cool-down
        // is running only while the value is above zero, so at exactly 180 s it is over.
        EXPECT_EQ(tm->GetAdCoinCoolTime(), seconds(180 - c.after));
        EXPECT_EQ(tm->GetAdGiftCoolTime(), seconds(1800 - c.after));
    }
}

// Whole UTC dates of the corrected clock are compared, year included.
TEST_F(TimeManagerTest, DailyRewardOncePerDay) {
    struct Moment {
        int y, mo, d, h, mi;
    };
    const struct {
        const char* what;
        Moment taken;
        Moment now;
        bool due;
    } cases[] = {
        {"same day later", {2024, 5, 3, 0, 10}, {2024, 5, 3, 23, 59}, false},
        {"next day", {2024, 5, 3, 23, 59}, {2024, 5, 4, 0, 0}, true},
        {"same day and month a year later", {2024, 5, 3, 12, 0}, {2025, 5, 3, 12, 0}, true},
        {"same day of another month", {2024, 5, 3, 12, 0}, {2024, 6, 3, 12, 0}, true},
        {"across the year end", {2024, 12, 31, 23, 59}, {2025, 1, 1, 0, 0}, true},
        {"1 January, same day", {2025, 1, 1, 0, 0}, {2025, 1, 1, 18, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins without a record, so the reward is due before it is taken. The server
        // agrees with the device here, which matters because no daily reward is offered without a
        // time check.
        engine::PlayerPrefs::DeleteAll();
        SetUtc(c.taken.y, c.taken.mo, c.taken.d, c.taken.h, c.taken.mi);
        Restart();
        ASSERT_TRUE(tm->IsDailyReward());
        tm->SetDailyReward();
        EXPECT_FALSE(tm->IsDailyReward());
        SetUtc(c.now.y, c.now.mo, c.now.d, c.now.h, c.now.mi);
        // The second run reads the stored date back and repeats the time check at the new moment.
        Restart();
        EXPECT_EQ(tm->IsDailyReward(), c.due);
    }

    // A first launch on 1 January is offered the reward too.
    engine::PlayerPrefs::DeleteAll();
    // The "never taken" date is itself a 1 January, in year 1. Comparing only day and month would
    // take this launch for a day already rewarded.
    SetUtc(2026, 1, 1, 9, 0);
    Restart();
    EXPECT_TRUE(tm->IsDailyReward());

    // The day is that of the corrected clock: 23:59:30 on the device, the server a minute ahead.
    engine::PlayerPrefs::DeleteAll();
    SetUtc(2026, 1, 1, 9, 0);
    Restart();
    tm->SetDailyReward();
    SetUtc(2026, 1, 1, 23, 59, 30);
    serverAhead = seconds(60);
    Restart();
    // The corrected time is 00:00:30 on 2 January, so the reward taken on 1 January no longer
    // blocks it, although the device still shows the old day.
    EXPECT_TRUE(tm->IsDailyReward());
}

TEST_F(TimeManagerTest, DayCounterCountsEachNewDayOnce) {
    EXPECT_EQ(tm->GetDayCounter(), 0);  // no state yet
    SetUtc(2024, 12, 30, 8, 0);
    tm->Init();
    EXPECT_EQ(tm->GetDayCounter(), 1);
    SetUtc(2024, 12, 30, 23, 59);
    EXPECT_EQ(tm->GetDayCounter(), 1);
    SetUtc(2024, 12, 31, 0, 0);
    // Reading the counter is what advances it: the first call on a new date adds one, and the
    // second call on that date leaves it alone.
    EXPECT_EQ(tm->GetDayCounter(), 2);
    EXPECT_EQ(tm->GetDayCounter(), 2);
    SetUtc(2025, 1, 1, 0, 0);
    Restart();  // counted days are stored
    EXPECT_EQ(tm->GetDayCounter(), 3);
    SetUtc(2026, 1, 1, 12, 0);  // same day and month a year later is a new day
    // A gap of a year adds one, not the number of days passed: the counter counts days on which
    // the game was used.
    EXPECT_EQ(tm->GetDayCounter(), 4);
    Restart();
    EXPECT_EQ(tm->GetDayCounter(), 4);
}

TEST_F(TimeManagerTest, RatingPromptLadder) {
    EXPECT_FALSE(tm->IsRateStage(100));  // no state
    tm->Init();
    EXPECT_FALSE(tm->IsRateStage(23));
    EXPECT_TRUE(tm->IsRateStage(24));
    // Prompts fall at 24, 74, 124 and so on, 50 apart. Setting a stage picks the first of these
    // above it, so 24 itself moves on to 74, and 300 goes straight to 324, past 224 and 274.
    const std::pair<int, int> steps[] = {{10, 24}, {24, 74}, {80, 124}, {124, 174}, {300, 324}};
    for (auto [stage, next] : steps) {
        tm->SetRateStage(stage);
        EXPECT_EQ(tm->m_timeDataSave->m_rateStage, next) << "at stage " << stage;
    }
    Restart();
    EXPECT_EQ(tm->m_timeDataSave->m_rateStage, 324);
    EXPECT_FALSE(tm->IsRateStage(323));
    EXPECT_TRUE(tm->IsRateStage(324));
}

TEST_F(TimeManagerTest, InterstitialSpacing) {
    tm->Init();  // the spacing starts at the time check
    Advance(seconds(120));
    // Exactly 120 s is still too soon. The spacing must be exceeded, unlike the cool-downs, which
    // end on the second; below, one millisecond more is enough.
    EXPECT_FALSE(tm->IsAdTime());
    Advance(seconds(1));
    EXPECT_TRUE(tm->IsAdTime());
    tm->SetAdTime();
    EXPECT_FALSE(tm->IsAdTime());
    Advance(seconds(120));
    EXPECT_FALSE(tm->IsAdTime());
    Advance(milliseconds(1));
    EXPECT_TRUE(tm->IsAdTime());
}

TEST_F(TimeManagerTest, HotTimeWindowsAtTheirEdges) {
    // The opening minute belongs to a window and the closing hour does not: 11:00 is hot and 13:00
    // is not. Init is not called, since this question needs no stored state.
    const struct {
        int h, mi;
        bool hot;
    } cases[] = {{10, 59, false}, {11, 0, true}, {12, 59, true}, {13, 0, false},
                 {19, 59, false}, {20, 0, true}, {21, 59, true}, {22, 0, false}};
    // The second offset is minus 5:30. With it 21:59 local is 03:29 UTC on the next day, so code
    // that used UTC hours or dropped the half hour would give wrong answers.
    for (minutes off : {minutes(9 * 60), minutes(-330)}) {
        SetOffset(off);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.h) + ":" + std::to_string(c.mi));
            SetLocal(2024, 5, 3, c.h, c.mi);
            EXPECT_EQ(tm->IsHotTime(), c.hot);
        }
    }
}

TEST_F(TimeManagerTest, HotTimeRewardPaysEachWindowOncePerDay) {
    EXPECT_FALSE(tm->IsHotTimeReward());  // no state
    SetLocal(2024, 5, 3, 12, 0);          // record created inside window 1
    tm->Init();

    struct Step {
        int d, h, mi;
        bool due;
    };
    // The steps build on each other and must stay in time order, because each payment moves its
    // window's field to the next day.
    const Step steps[] = {
        {3, 12, 0, true},    // window 1 pays at once
        {3, 12, 50, false},  // once per window and day
        {3, 20, 5, false},   // window 2 only from the next day
        {4, 10, 59, false},  // outside the windows
        {4, 11, 0, true},    // next day, window 1 opens
        {4, 12, 59, false},
        {4, 13, 0, false},
        {4, 19, 59, false},
        {4, 20, 0, true},
        {4, 21, 59, false},
        {5, 11, 30, true},
    };
    size_t paid = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.d) + " " + std::to_string(s.h) + ":" + std::to_string(s.mi));
        SetLocal(2024, 5, s.d, s.h, s.mi);
        EXPECT_EQ(tm->IsHotTimeReward(), s.due);
        // Called at each step, due or not. When nothing is due it must open no window, which the
        // count of offers confirms.
        tm->HotTimeReward();
        if (s.due) ++paid;
        ASSERT_EQ(offers.size(), paid);
        Restart();  // the window fields are stored (and read back with their local reading)
    }
    const TimeManager::HotTimeRewardOffer& o = offers.front();
    EXPECT_EQ(o.titleText, "T152");
    EXPECT_EQ(o.infoText, "T153");
    EXPECT_EQ(o.slotType1, 4);
    EXPECT_EQ(o.count1, PlayerAssetManager::HOT_TIME_COIN);
    EXPECT_EQ(o.count1, 500);
    // The offer fills only its first slot; the second carries -1 and a count of 0.
    EXPECT_EQ(o.slotType2, -1);
    EXPECT_EQ(o.count2, 0);
    // The last payment was on 5 May at 11:30. The field moves to 10:59 on the following day
    // whatever the minute of payment, so the next reward is ready as soon as the window opens.
    EXPECT_EQ(tm->m_timeDataSave->m_hotTimeReward1, DateTime(2024, 5, 6, 10, 59, 0));
}

TEST_F(TimeManagerTest, RecordMadeBeforeAWindowWaitsForTheNextDay) {
    // Made before either window opens, the record sets both to the next day. Both times below are
    // hot time, yet neither pays, in contrast to a record made inside window 1.
    SetLocal(2024, 5, 3, 9, 0);
    tm->Init();
    for (auto [h, mi] : {std::pair{11, 30}, std::pair{20, 5}}) {
        SetLocal(2024, 5, 3, h, mi);
        EXPECT_FALSE(tm->IsHotTimeReward());
        tm->HotTimeReward();
    }
    EXPECT_TRUE(offers.empty());
    SetLocal(2024, 5, 4, 11, 0);
    EXPECT_TRUE(tm->IsHotTimeReward());
}

// The ten notifications: next start of each window (today when its hour is still ahead, else
// tomorrow), then one per window for five days.
TEST_F(TimeManagerTest, NotificationsForTheNextFiveDays) {
    // A window that opens at this very moment counts as passed: at 11:00 the first window-1
    // notification is for 4 May, while at 10:59 it would still be for the 3rd.
    const struct {
        int h, mi;
        int firstDay1, firstDay2;  // day of May of the first window-1 / window-2 notification
    } cases[] = {{9, 0, 3, 3}, {11, 0, 4, 3}, {12, 0, 4, 3}, {19, 59, 4, 3}, {20, 0, 4, 4}, {21, 30, 4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + ":" + std::to_string(c.mi));
        engine::Notifications::Get().Reset();
        SetLocal(2024, 5, 3, c.h, c.mi);
        Restart();
        const auto& n = Scheduled();
        ASSERT_EQ(n.size(), 10u);
        for (int d = 0; d < 5; ++d) {
            // The list holds pairs by window, not times in order. At 12:00 the first entry is 4
            // May 11:00 and the second is 3 May 20:00.
            const engine::Notification& w1 = n[size_t(2 * d)];
            const engine::Notification& w2 = n[size_t(2 * d + 1)];
            EXPECT_EQ(w1.fireTime, LocalInstant(2024, 5, c.firstDay1 + d, 11, offset));
            EXPECT_EQ(w2.fireTime, LocalInstant(2024, 5, c.firstDay2 + d, 20, offset));
            EXPECT_EQ(w1.text, "T151 (11:00 ~ 13:00)");
            EXPECT_EQ(w2.text, "T151 (20:00 ~ 22:00)");
            for (const engine::Notification* x : {&w1, &w2}) {
                EXPECT_EQ(x->channel, "HotTime");
                EXPECT_EQ(x->title, "T150");
                EXPECT_TRUE(x->bigTextStyle);
                EXPECT_TRUE(x->showTimestamp);
            }
        }
    }

    const auto channels = engine::Notifications::Get().GetChannels();
    ASSERT_EQ(channels.size(), 1u);
    const engine::NotificationChannel& ch = channels[0];
    EXPECT_EQ(ch.id, "HotTime");
    EXPECT_EQ(ch.name, "HotTime");
    EXPECT_EQ(ch.description, "HotTime notifications");
    EXPECT_EQ(ch.importance, engine::NotificationImportance::High);
    EXPECT_TRUE(ch.showBadge);
    EXPECT_FALSE(ch.enableLights);
    EXPECT_FALSE(ch.enableVibration);
    EXPECT_FALSE(ch.canBypassDnd);
    EXPECT_TRUE(ch.lockScreenPrivate);
    EXPECT_TRUE(engine::Notifications::Get().initialized());

    // Without a text table the built-in English texts are used.
    TimeManager::localizeText = nullptr;
    // Switching on again rebuilds the schedule, which is how the changed texts reach the
    // notifications.
    tm->SetNotification(true);
    EXPECT_EQ(Scheduled()[0].title, "Crumbfall Hot Time!");
    EXPECT_EQ(Scheduled()[0].text, "Hot Time has started! Drop by for free coins (11:00 ~ 13:00)");
}

TEST_F(TimeManagerTest, ExistingChannelKeptOnlyWithHighImportance) {
    auto& service = engine::Notifications::Get();
    engine::NotificationChannel mine{"HotTime", "HotTime", "kept", engine::NotificationImportance::High};
    // Registered before Init, so the manager finds a channel with its own id and High importance
    // already in place.
    service.RegisterChannel(mine);
    tm->Init();
    ASSERT_EQ(service.GetChannels().size(), 1u);
    EXPECT_EQ(service.GetChannels()[0].description, "kept");
    // The kept description shows that the channel was not replaced, and the empty count shows that
    // no registration was attempted by the manager.
    EXPECT_EQ(std::count(log.begin(), log.end(), "RegisterNotificationChannel"), 0);
    EXPECT_EQ(Scheduled().size(), 10u);

    // The same id is registered again with Low importance, which the manager does not accept; it
    // has to put its own channel in place.
    service.RegisterChannel({"HotTime", "HotTime", "quiet", engine::NotificationImportance::Low});
    log.clear();
    tm->SetNotification(true);
    ASSERT_EQ(service.GetChannels().size(), 1u);
    EXPECT_EQ(service.GetChannels()[0].description, "HotTime notifications");
    EXPECT_EQ(service.GetChannels()[0].importance, engine::NotificationImportance::High);
    // The whole log is compared, so both messages must match letter for letter, in this order,
    // with nothing between them.
    EXPECT_EQ(log, (std::vector<std::string>{"isChannel faise", "RegisterNotificationChannel"}));
    EXPECT_EQ(Scheduled().size(), 10u);  // the old ten replaced, not added to
}

TEST_F(TimeManagerTest, SwitchingNotificationsOffCancelsAllAndDeletesTheChannel) {
    auto& service = engine::Notifications::Get();
    tm->Init();
    service.RegisterChannel({"Other", "Other", "", engine::NotificationImportance::Default});
    // A notification from another channel joins the ten, which makes eleven. Switching off cancels
    // it as well, since all notifications are cancelled, but only the HotTime channel is deleted.
    service.Send({0, "Other", "a", "b", device + hours(1)});
    ASSERT_EQ(Scheduled().size(), 11u);

    tm->SetNotification(false);
    EXPECT_FALSE(tm->IsNotification());
    EXPECT_TRUE(Scheduled().empty());
    const auto channels = service.GetChannels();
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].id, "Other");

    Restart();  // the switch is stored and a new run keeps it off
    EXPECT_FALSE(tm->IsNotification());
    EXPECT_TRUE(Scheduled().empty());

    tm->SetNotification(true);
    EXPECT_EQ(Scheduled().size(), 10u);
    // The untouched "Other" channel and the newly registered HotTime one.
    EXPECT_EQ(service.GetChannels().size(), 2u);
}

TEST_F(TimeManagerTest, WithoutPermissionNothingIsScheduledOrCancelled) {
    permission = false;
    auto& service = engine::Notifications::Get();
    // Placed before Init so that a cancellation would be noticed: without permission this entry
    // must survive both Init and switching off.
    service.Send({0, "HotTime", "old", "old", device + hours(1)});
    tm->Init();
    ASSERT_EQ(Scheduled().size(), 1u);
    EXPECT_EQ(Scheduled()[0].title, "old");
    EXPECT_TRUE(service.GetChannels().empty());
    // Without permission Init does not even initialise the notification service, so no channel
    // appears either.
    EXPECT_FALSE(service.initialized());

    tm->SetNotification(false);  // stored, but nothing cancelled
    EXPECT_FALSE(tm->IsNotification());
    EXPECT_EQ(Scheduled().size(), 1u);
    Restart();
    EXPECT_FALSE(tm->IsNotification());

    // Before the state exists the switch reads off and cannot be set.
    Start();
    EXPECT_FALSE(tm->IsNotification());
    tm->SetNotification(true);
    EXPECT_FALSE(tm->m_timeDataSave.has_value());
}
