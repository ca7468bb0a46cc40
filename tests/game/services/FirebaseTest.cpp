// Analytics events with their exact names and parameters, and the day streak behind the
// retention events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/AnalyticsSink.h"
#include "game/core/DateTime.h"
#include "game/services/FirebaseManager.h"
#include "support/PlayFixture.h"

namespace {

using nlohmann::ordered_json;

// Checks what the manager sends to the analytics sink under a clock the test sets. StartOn
// replaces the manager as a new launch would, so the streak has to come from its stored record,
// while now decides which day it is. Names and Events read the result back from the sink.
class FirebaseTest : public testsupport::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        // The lambda reads now on every call, so assigning now moves the clock for all code that
        // uses it. It captures this fixture, so TearDown has to remove it before the object is
        // gone.
        DateTime::SetClockForTests([this] { return now.ToSysTime(); });
        Sink().SetConsent({true, true, true, true});
        Sink().SetOptIn(true);
        Sink().SetDataSharingLimited(false);
    }
    void TearDown() override {
        DateTime::SetClockForTests(nullptr);
        PlayFixture::TearDown();
    }
    static engine::AnalyticsSink& Sink() { return engine::AnalyticsSink::Get(); }
    // One start of the app on day `day` after the first: a new manager loads the record, and
    // the end of the start-up logs the retention and first-open events.
    FirebaseManager* StartOn(int day, int hour = 9) {
        // Day 3 falls on 1 January 2027, so any streak that reaches it also crosses the year end.
        // A negative day puts the clock back.
        now = DateTime(2026, 12, 29, hour, 0, 0, DateTimeKind::Utc).AddDays(day);
        // The old manager goes at once, not at the end of a frame, so the new one does not exist
        // beside it.
        if (manager) engine::GameObject::DestroyImmediate(manager->gameObject());
        manager = engine::GameObject::Create("Firebase")->AddComponent<FirebaseManager>();
        // The new component gets one frame to start before anything is logged through it.
        Frames(1);
        manager->Log_Retention();
        manager->Log_Daily_First_Open();
        return manager;
    }
    // Matches only at the start of a name, so "retention_d" does not pick up "play_retention_d3".
    std::vector<std::string> Names(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& n : Sink().EventNames())
            if (n.rfind(prefix, 0) == 0) out.push_back(n);
        return out;
    }
    std::vector<ordered_json> Events() const {
        std::vector<ordered_json> out;
        for (ordered_json e : Sink().analyticsEvents()) out.push_back(e);
        return out;
    }

    DateTime now{2026, 12, 29, 9, 0, 0, DateTimeKind::Utc};
    FirebaseManager* manager = nullptr;
};

TEST_F(FirebaseTest, TheStreakSendsRetentionOnDaysThreeSevenAndFourteenOnly) {
    using Days = std::vector<int>;
    using Names_ = std::vector<std::string>;
    // Five starts with day 3 twice give four first opens and one retention event. With day 2
    // missing, six days in a row afterwards still send no retention event, though each day has its
    // first open. A date earlier than the last one does not count as a new day, so 0, -1, -1 gives
    // one first open.
    struct Case {
        const char* name;
        Days starts;
        Names_ retention;
        int firstOpens;
    } cases[] = {
        {"days 0 to 3, twice on day 3", {0, 1, 2, 3, 3}, {"retention_d3"}, 4},
        {"fifteen days in a row", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {"retention_d3", "retention_d7", "retention_d14"}, 15},
        {"a missed day ends the streak for good", {0, 1, 3, 4, 5, 6, 7, 8}, {}, 8},
        {"the clock goes back", {0, -1, -1}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Relaunch();
        // The manager belonged to the scene before the relaunch. Cleared here, or StartOn would
        // try to destroy it through a stale pointer.
        manager = nullptr;
        engine::PlayerPrefs::DeleteAll();
        // The stored streak and the recorded events both have to be empty for each case. Opening
        // the sink starts a new run without consent, so it is granted again below.
        Sink().Open(dataDir);
        Sink().SetConsent({true, true, true, true});
        for (int d : c.starts) StartOn(d);
        EXPECT_EQ(Names("retention_d"), c.retention);
        EXPECT_EQ(int(Names("daily_first_open").size()), c.firstOpens);
    }
}

TEST_F(FirebaseTest, PlayAndAdRetentionAreSentOncePerStreakDay) {
    for (int d = 0; d <= 3; ++d) StartOn(d);
    // Repeated calls on one day must add nothing: two plays, three interstitials and one reward
    // end as one event each, named after streak day 3.
    for (int i = 0; i < 2; ++i) manager->Log_Retention_Play();
    for (int i = 0; i < 3; ++i) manager->Log_Retention_inter_ad();
    manager->Log_Retention_reward_ad();
    EXPECT_EQ(Names("play_retention_d"), std::vector<std::string>{"play_retention_d3"});
    EXPECT_EQ(Names("inter_ad_retention_d"), std::vector<std::string>{"inter_ad_retention_d3"});
    EXPECT_EQ(Names("reward_ad_retention_d"), std::vector<std::string>{"reward_ad_retention_d3"});
    // Left running into day 4 and a level started: the streak moves on, nothing is due.
    now = now.AddDays(1);
    // The play call itself moves the counter from 3 to 4, without a new manager or Log_Retention.
    // Day 4 has no retention event, so the count stays at one.
    manager->Log_Retention_Play();
    EXPECT_EQ(Names("play_retention_d").size(), 1u);
    EXPECT_EQ(manager->m_logDataSave.m_retentionCounter, 4);
}

TEST_F(FirebaseTest, TheFirstOpenOfADayCarriesItsDateAcrossTheYearEnd) {
    now = DateTime(2026, 12, 31, 23, 0, 0, DateTimeKind::Utc);
    manager = engine::GameObject::Create("Firebase")->AddComponent<FirebaseManager>();
    Frames(1);
    manager->Log_Retention();
    manager->Log_Daily_First_Open();
    // Only ninety minutes later and with the same manager, but on a new date. The day is counted
    // by calendar date, not by elapsed hours, so a second first open is due and the counter
    // becomes 1.
    now = DateTime(2027, 1, 1, 0, 30, 0, DateTimeKind::Utc);
    manager->Log_Retention();
    manager->Log_Daily_First_Open();
    std::vector<ordered_json> opens;
    for (const ordered_json& e : Events())
        if (e["event"] == "daily_first_open") opens.push_back(e["params"]);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0], ordered_json({{"date", "26-12-31"}}));
    EXPECT_EQ(opens[1], ordered_json({{"date", "27-01-01"}}));
    EXPECT_EQ(manager->m_logDataSave.m_retentionCounter, 1);
}

TEST_F(FirebaseTest, LevelEventsCarryTheirNamesAndParametersAsWritten) {
    manager = engine::GameObject::Create("Firebase")->AddComponent<FirebaseManager>();
    Frames(1);
    // The order of these calls matters, since the whole event list is compared in sequence,
    // including the keys inside each event. Rates are whole percentages rounded down: 1 of 1 is
    // 100, 2 of 3 is 66 and 1 of 3 is 33.
    manager->LogEvent_Enter(1, 0);
    manager->LogEvent_Enter(1, 1);  // nothing: stage 1 was ended before
    manager->LogEvent_Play(1, 1);
    manager->LogEvent_Clear(1, 1, 1);
    manager->LogEvent_Clear(200, 2, 3);
    manager->LogEvent_Fail(7, 1, 3);
    manager->LogEvent_CashItem_B(7, 2);
    manager->LogEvent_AdLocation(0, "Shop_Validate");
    manager->LogEvent_UseGold(12, "Item_2", 900);
    manager->LogDayCounter(5, 12);
    manager->LogEvent_PlayTime(12, 83);
    // clang-format off
    const std::vector<ordered_json> expected = {
        {{"event", "Stage_Enter_0001"}},
        {{"event", "Stage_Play_0001"}, {"params", {{"Stage", 1}, {"Count", 1}}}},
        {{"event", "Stage_Play"},      {"params", {{"Stage", 1}, {"Count", 1}}}},
        {{"event", "Stage_Clear_0001"}, {"params", {{"Stage", 1}, {"Count", 1}}}},
        {{"event", "Stage_Clear"},     {"params", {{"Stage", 1}, {"Rate", 100}}}},
        {{"event", "Stage_Clear"},     {"params", {{"Stage", 200}, {"Rate", 66}}}},
        {{"event", "StageClear_200"}},
        {{"event", "Stage_Fail"},      {"params", {{"Stage", 7}, {"Rate", 33}}}},
        {{"event", "Item_Use"},        {"params", {{"Stage", 7}, {"CashItem_B", 2}}}},
        {{"event", "Ad_Location"},     {"params", {{"Stage", 0}, {"Shop_Validate", 1}}}},
        {{"event", "Gold_Use"},        {"params", {{"Stage", 12}, {"Item_2", 900}}}},
        {{"event", "Day_Counter"},     {"params", {{"Day", 5}, {"Stage", 12}}}},
        {{"event", "Stage_PlayTime"},  {"params", {{"Stage", 12}, {"Time", 83}}}},
    };
    // clang-format on
    EXPECT_EQ(Events(), expected);
    // Of all these events, only the clear of stage 200 also goes to the attribution list.
    ASSERT_EQ(Sink().attributionEvents().size(), 1u);
    EXPECT_EQ(Sink().attributionEvents()[0]["event"], "StageClear_200");
}

TEST_F(FirebaseTest, NothingIsRecordedWithoutConsent) {
    // Opening the sink again discards the consent that SetUp granted.
    Sink().Open(dataDir);  // a new run: no consent set yet
    manager = engine::GameObject::Create("Firebase")->AddComponent<FirebaseManager>();
    Frames(1);
    // One event is sent before SetConsent and one after it, as both an unset consent and a refused
    // one must block recording.
    manager->LogEvent_Play(3, 1);
    manager->SetConsent();  // no ad network decision and nothing stored: nothing granted
    manager->LogEvent_Clear(50, 1, 1);
    EXPECT_TRUE(Sink().analyticsEvents().empty());
    EXPECT_TRUE(Sink().attributionEvents().empty());
    // Not even an empty file may be left behind.
    EXPECT_FALSE(std::filesystem::exists(dataDir / engine::AnalyticsSink::kAnalyticsFile));
}

}  // namespace
