// A calendar date and time of day with a kind: UTC, local wall-clock time, or unspecified (a
// wall-clock value that belongs to no zone). The value is kept as the wall-clock reading of its
// kind, to the microsecond, between 0001-01-01T00:00:00 and 9999-12-31T23:59:59.999999 (results
// outside that range are clamped).
//
// Comparisons and differences look at the wall-clock values only and ignore the kinds, so a UTC
// time and a local one should be brought to one kind before they are compared.
//
// Text form (stored records):
//   ToSortableString  "2024-05-03T10:59:00" (the value as it stands, to the second)
//   ToJsonText        UTC and local times: converted to UTC, then "2024-05-03T01:59:00Z";
//                     unspecified times: the sortable form unchanged
//   Parse             the sortable form, optionally with a fraction of a second, surrounded by
//                     any white space; a trailing "Z" gives a UTC time, none an unspecified one
// A local time therefore comes back from its text as UTC: values that must keep their
// wall-clock reading through a record (the daily sale hours) are held as unspecified times.
//
// The clock: UtcNow/Now/Today read the system clock, or the function given to
// SetClockForTests. Local time uses the system's time zone (localtime_r/mktime), or a fixed
// offset given to SetLocalOffsetForTests.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

class DateTime {
public:
    using Duration = std::chrono::microseconds;
    using TimeSpan = Duration;
    // The wall-clock value counted on the civil calendar from 1970-01-01 (for a local or
    // unspecified time this is its reading, not an instant).
    using TimePoint = std::chrono::sys_time<Duration>;
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // 0001-01-01T00:00:00, unspecified (the smallest date-time).
    constexpr DateTime() = default;
    // Throws std::out_of_range for a date or time that does not exist (month 13, 30 February,
    // hour 24, a year outside 1-9999).
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
             DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(TimePoint value, DateTimeKind kind);

    static DateTime MinValue();
    static DateTime MaxValue();
    // A UTC instant as a UTC date-time.
    static DateTime FromSysTime(std::chrono::system_clock::time_point utc);

    static DateTime UtcNow();  // kind Utc
    static DateTime Now();     // kind Local
    static DateTime Today();   // local midnight of Now, kind Local

    // nullptr restores the system clock.
    static void SetClockForTests(Clock clock);
    // A fixed local offset from UTC instead of the system's zone; std::nullopt restores it.
    static void SetLocalOffsetForTests(std::optional<std::chrono::minutes> offset);

    DateTimeKind Kind() const { return kind_; }
    TimePoint Value() const { return value_; }
    std::chrono::year_month_day YearMonthDay() const;
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Millisecond() const;
    // 0 = Sunday … 6 = Saturday.
    int DayOfWeek() const;
    // Midnight of the same day, same kind.
    DateTime Date() const;
    TimeSpan TimeOfDay() const;

    // The same wall-clock value with another kind.
    DateTime WithKind(DateTimeKind kind) const { return DateTime(value_, kind); }
    // Utc stays; Local is converted; Unspecified is taken as local time.
    DateTime ToUniversalTime() const;
    // Local stays; Utc is converted; Unspecified is taken as UTC.
    DateTime ToLocalTime() const;
    // The instant this time stands for (Unspecified taken as local, as ToUniversalTime does).
    std::chrono::system_clock::time_point ToSysTime() const;

    DateTime Add(Duration d) const;
    DateTime AddSeconds(double seconds) const;
    DateTime AddMinutes(double minutes) const;
    DateTime AddHours(double hours) const;
    DateTime AddDays(double days) const;
    DateTime operator+(Duration d) const { return Add(d); }
    DateTime operator-(Duration d) const { return Add(-d); }
    DateTime& operator+=(Duration d) { return *this = Add(d); }
    DateTime& operator-=(Duration d) { return *this = Add(-d); }
    friend Duration operator-(const DateTime& a, const DateTime& b) { return a.value_ - b.value_; }
    // Seconds of a span as a double.
    static double TotalSeconds(Duration d) { return std::chrono::duration<double>(d).count(); }

    friend bool operator==(const DateTime& a, const DateTime& b) { return a.value_ == b.value_; }
    friend std::strong_ordering operator<=>(const DateTime& a, const DateTime& b) { return a.value_ <=> b.value_; }

    std::string ToSortableString() const;
    std::string ToJsonText() const;
    static std::optional<DateTime> Parse(std::string_view text);

private:
    static TimePoint Clamp(TimePoint t);
    static Duration LocalOffsetAtUtc(std::chrono::sys_seconds utc);
    static TimePoint LocalToUtc(TimePoint local);

    TimePoint value_ = kMinValue;
    DateTimeKind kind_ = DateTimeKind::Unspecified;

    static constexpr TimePoint kMinValue =
        TimePoint(std::chrono::sys_days(std::chrono::year(1) / 1 / 1).time_since_epoch());
    static constexpr TimePoint kMaxValue =
        TimePoint(std::chrono::sys_days(std::chrono::year(9999) / 12 / 31).time_since_epoch() +
                  std::chrono::hours(24) - Duration(1));
};

// JSON: a string in the text form above. Reading anything else throws std::invalid_argument
// (or the JSON library's type error).
template <class BasicJsonType>
void to_json(BasicJsonType& j, const DateTime& d) {
    j = d.ToJsonText();
}
template <class BasicJsonType>
void from_json(const BasicJsonType& j, DateTime& d) {
    const auto parsed = DateTime::Parse(j.template get<std::string>());
    if (!parsed) throw std::invalid_argument("not a date and time: " + j.template get<std::string>());
    d = *parsed;
}
