/*
 * Covers the date type's text form, parsing, zone conversion, clock and calendar arithmetic.
 * Expected values are written out as calendar fields, and most tests go through the fixture's
 * control of process-wide time settings: an injected clock, a fixed local offset or a system time
 * zone. A value's kind decides how it is printed and converted, so kinds are checked beside the
 * readings.
 */
#include "game/core/DateTime.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <optional>
#include <string>

namespace {

using namespace std::chrono;

// The clock and the offset are static settings of the date type, so TearDown drops both; otherwise
// a later test would run on this one's time.
class DateTimeTest : public ::testing::Test {
protected:
    void TearDown() override {
        DateTime::SetClockForTests(nullptr);
        DateTime::SetLocalOffsetForTests(std::nullopt);
        if (savedTz_)
            setenv("TZ", savedTz_->c_str(), 1);
        else
            unsetenv("TZ");
        // The C library keeps its own parsed copy of TZ, which a changed variable does not affect
        // until tzset runs.
        tzset();
    }
    // Switches the process to a system time zone for the test.
    void UseZone(const char* tz) {
        // Just the first call saves the old value. A test that switches to Berlin and then to
        // Tokyo would otherwise save Berlin as the zone to go back to.
        if (!tzTouched_) {
            tzTouched_ = true;
            // Copied into a string at once, because the setenv below may invalidate the pointer
            // that getenv returned.
            if (const char* old = getenv("TZ")) savedTz_ = old;
        }
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    bool tzTouched_ = false;
    std::optional<std::string> savedTz_;
};

DateTime Utc(int y, int mo, int d, int h, int mi, int s) { return DateTime(y, mo, d, h, mi, s, DateTimeKind::Utc); }

}  // namespace

TEST_F(DateTimeTest, TextFormByKind) {
    // Nine hours ahead of UTC: local 08:05:07 on 3 May becomes 23:05:07 on 2 May. Utc and Local
    // values are written with a Z, Unspecified ones without.
    DateTime::SetLocalOffsetForTests(hours(9));
    const struct {
        DateTime value;
        const char* text;
    } cases[] = {
        {Utc(2024, 5, 3, 10, 59, 0), "2024-05-03T10:59:00Z"},
        {DateTime(2024, 5, 3, 10, 59, 0), "2024-05-03T10:59:00"},
        {DateTime(2024, 5, 3, 8, 5, 7, DateTimeKind::Local), "2024-05-02T23:05:07Z"},  // to UTC first
        {DateTime(), "0001-01-01T00:00:00"},
        {DateTime::MaxValue(), "9999-12-31T23:59:59"},
        {Utc(2024, 5, 3, 10, 59, 0).AddSeconds(0.75), "2024-05-03T10:59:00Z"},  // to the second
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.ToJsonText(), c.text);
}

// Surrounding white space and fractions of a second are accepted. Refused are missing parts,
// fields outside the calendar or the clock, numeric offsets, a dot without digits, unpadded
// numbers and extra characters at either end.
TEST_F(DateTimeTest, ParseKeepsTheKindAndRefusesOtherForms) {
    const struct {
        const char* text;
        DateTime value;
        DateTimeKind kind;
    } good[] = {
        {"2024-05-03T10:59:00Z", Utc(2024, 5, 3, 10, 59, 0), DateTimeKind::Utc},
        {" \t2024-05-03T10:59:00\r\n", DateTime(2024, 5, 3, 10, 59, 0), DateTimeKind::Unspecified},
        {"0001-01-01T00:00:00", DateTime(), DateTimeKind::Unspecified},
        {"2024-02-29T23:59:59Z", Utc(2024, 2, 29, 23, 59, 59), DateTimeKind::Utc},
        {"2024-05-03T10:59:00.25Z", Utc(2024, 5, 3, 10, 59, 0).AddSeconds(0.25), DateTimeKind::Utc},
    };
    for (const auto& c : good) {
        const auto parsed = DateTime::Parse(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.value) << c.text;
        // Checked on its own, so the test does not rely on == telling kinds apart.
        EXPECT_EQ(parsed->Kind(), c.kind) << c.text;
    }
    for (const char* bad : {"", "Z", "2024-05-03", "2024-05-03 10:59:00", "2024-13-01T00:00:00",
                            "2023-02-29T00:00:00", "2024-05-03T24:00:00", "2024-05-03T10:60:00",
                            "0000-01-01T00:00:00", "2024-05-03T10:59:00+09:00", "2024-05-03T10:59:00ZZ",
                            "2024-05-03T10:59:00.", "2024-5-3T10:59:00", "x2024-05-03T10:59:00"})
        EXPECT_FALSE(DateTime::Parse(bad).has_value()) << bad;
}

TEST_F(DateTimeTest, TextRoundTripsWithItsKind) {
    // The offset is 5 h 30 min behind UTC, so local 02:00 is 07:30 UTC. An offset that is not in
    // whole hours also catches conversions that drop the minutes.
    DateTime::SetLocalOffsetForTests(minutes(-330));
    const DateTime utc = Utc(2031, 12, 31, 23, 59, 58);
    const DateTime unspecified(2024, 5, 3, 19, 59, 0);
    const DateTime local(2024, 1, 1, 2, 0, 0, DateTimeKind::Local);

    const auto u = DateTime::Parse(utc.ToJsonText());
    ASSERT_TRUE(u);
    EXPECT_EQ(*u, utc);
    EXPECT_EQ(u->Kind(), DateTimeKind::Utc);

    const auto w = DateTime::Parse(unspecified.ToJsonText());
    ASSERT_TRUE(w);
    EXPECT_EQ(*w, unspecified);  // the same wall-clock reading
    EXPECT_EQ(w->Kind(), DateTimeKind::Unspecified);

    // A local time comes back as the same instant in UTC.
    const auto l = DateTime::Parse(local.ToJsonText());
    ASSERT_TRUE(l);
    EXPECT_EQ(l->Kind(), DateTimeKind::Utc);
    EXPECT_EQ(*l, Utc(2024, 1, 1, 7, 30, 0));
    // With the offset still in force, going back to local time restores the original reading.
    EXPECT_EQ(l->ToLocalTime(), local);

    // Through JSON.
    const nlohmann::json j = utc;
    EXPECT_EQ(j, "2031-12-31T23:59:58Z");
    EXPECT_EQ(j.get<DateTime>(), utc);
    // Text that does not parse gives this exception; for a value that is not text at all, the type
    // of exception is left open.
    EXPECT_THROW(nlohmann::json("yesterday").get<DateTime>(), std::invalid_argument);
    EXPECT_ANY_THROW(nlohmann::json(5).get<DateTime>());
}

TEST_F(DateTimeTest, LocalTimeFollowsTheSystemZone) {
    // No fixed offset is set here, so the conversions use the system's zone rules. Berlin is one
    // hour ahead in winter and two in summer: 12:00 UTC reads 13:00 in January and 14:00 in July.
    UseZone("Europe/Berlin");
    const struct {
        DateTime utc;
        DateTime local;
    } cases[] = {
        {Utc(2024, 1, 15, 12, 0, 0), DateTime(2024, 1, 15, 13, 0, 0, DateTimeKind::Local)},
        {Utc(2024, 7, 1, 12, 0, 0), DateTime(2024, 7, 1, 14, 0, 0, DateTimeKind::Local)},  // summer time
        {Utc(2024, 12, 31, 23, 30, 0), DateTime(2025, 1, 1, 0, 30, 0, DateTimeKind::Local)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.utc.ToLocalTime(), c.local) << c.utc.ToJsonText();
        EXPECT_EQ(c.utc.ToLocalTime().Kind(), DateTimeKind::Local);
        EXPECT_EQ(c.local.ToUniversalTime(), c.utc) << c.utc.ToJsonText();
        EXPECT_EQ(c.local.ToJsonText(), c.utc.ToJsonText());
    }
    // Unspecified counts as local when going to UTC and as UTC when going to local.
    EXPECT_EQ(DateTime(2024, 7, 1, 14, 0, 0).ToUniversalTime(), Utc(2024, 7, 1, 12, 0, 0));
    EXPECT_EQ(DateTime(2024, 7, 1, 12, 0, 0).ToLocalTime(), DateTime(2024, 7, 1, 14, 0, 0));

    // A second switch within one process shows that zone data is not kept from the first. Tokyo is
    // nine hours ahead, so 20:00 becomes 05:00 on the 2nd.
    UseZone("Asia/Tokyo");
    EXPECT_EQ(Utc(2024, 7, 1, 20, 0, 0).ToLocalTime().Day(), 2);
}

TEST_F(DateTimeTest, InjectedClockDrivesNowAndToday) {
    // Two hours ahead, 22:30 on 3 May is 00:30 on 4 May. The local date thus differs from the UTC
    // date, and a Today taken from UTC would be caught.
    const auto fixed = sys_days(2024y / May / 3) + hours(22) + minutes(30) + milliseconds(250);
    // The lambda refers to the local variable fixed, so the clock must not be used after this test
    // ends. The cast is needed because fixed counts milliseconds, not the system clock's unit.
    DateTime::SetClockForTests([&] { return time_point_cast<system_clock::duration>(fixed); });
    DateTime::SetLocalOffsetForTests(hours(2));

    const DateTime utc = DateTime::UtcNow();
    EXPECT_EQ(utc.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(utc.ToJsonText(), "2024-05-03T22:30:00Z");
    EXPECT_EQ(utc.Millisecond(), 250);

    const DateTime local = DateTime::Now();
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    EXPECT_EQ(local.Day(), 4);
    EXPECT_EQ(local.Hour(), 0);
    EXPECT_EQ(DateTime::Today(), DateTime(2024, 5, 4, 0, 0, 0, DateTimeKind::Local));
    EXPECT_EQ(local.TimeOfDay(), minutes(30) + milliseconds(250));

    // Null brings the real clock back. The five seconds allow for the time between the two
    // readings.
    DateTime::SetClockForTests(nullptr);
    const auto real = system_clock::now();
    EXPECT_LT(abs(DateTime::UtcNow().ToSysTime() - real), seconds(5));
}

TEST_F(DateTimeTest, CalendarArithmetic) {
    // 2024 is a leap year: one hour later it is 29 February, and two days later 1 March. The day
    // and year carries follow from the calendar, not from fixed month lengths.
    const DateTime t = Utc(2024, 2, 28, 23, 0, 0);
    EXPECT_EQ(t.AddHours(1), Utc(2024, 2, 29, 0, 0, 0));
    EXPECT_EQ(t.AddDays(2), Utc(2024, 3, 1, 23, 0, 0));
    EXPECT_EQ(Utc(2023, 12, 31, 23, 59, 59).AddSeconds(1), Utc(2024, 1, 1, 0, 0, 0));
    EXPECT_EQ(t.AddMinutes(-1).Minute(), 59);
    EXPECT_EQ(DateTime::TotalSeconds(t.AddSeconds(180) - t), 180.0);
    EXPECT_LT(t, t.AddSeconds(0.001));
    EXPECT_EQ(t.Date(), Utc(2024, 2, 28, 0, 0, 0));
    // Days count from Sunday as 0.
    EXPECT_EQ(t.DayOfWeek(), 3);  // a Wednesday
    EXPECT_EQ(t.AddDays(1).Kind(), DateTimeKind::Utc);
    // Results stay inside the calendar's range.
    EXPECT_EQ(DateTime().AddSeconds(-1), DateTime());
    // 1e9 days is over two million years, so the sum has to be clamped before it can overflow.
    EXPECT_EQ(DateTime::MaxValue().AddDays(1e9), DateTime::MaxValue());
    // Building an impossible date throws, whereas Parse returns nothing for one and the Add
    // methods clamp.
    EXPECT_THROW(DateTime(2023, 2, 29), std::out_of_range);
}
