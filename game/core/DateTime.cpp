/*
 * Keeps a calendar date and time as a microsecond count plus a kind: UTC, local or unspecified.
 * The count holds the reading as written, so changing between UTC and local shifts the count as
 * well as the kind. Calendar fields are worked out from it on demand. Current time and zone offset
 * come from the system unless the two process-wide test hooks replace them. Arithmetic saturates
 * at the smallest and largest values, while the field constructor throws and Parse turns that into
 * nullopt.
 */
#include "game/core/DateTime.h"

#include <time.h>

#include <cmath>
#include <cstdio>

namespace {

using namespace std::chrono;

// An empty function stands for the system clock, so setting an empty Clock undoes a test override.
DateTime::Clock& ClockFn() {
    static DateTime::Clock fn;
    return fn;
}
// While set, this one offset applies to all dates, with no daylight-saving changes; nullopt goes
// back to the platform's zone rules.
std::optional<minutes>& OffsetOverride() {
    static std::optional<minutes> offset;
    return offset;
}

system_clock::time_point ReadClock() {
    const auto& fn = ClockFn();
    return fn ? fn() : system_clock::now();
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Reads exactly n decimal digits at text[pos].
bool Digits(std::string_view text, size_t pos, size_t n, int& out) {
    // Checked before any indexing. Signs and spaces are refused too, and out is written only once
    // all n digits have passed.
    if (pos + n > text.size()) return false;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

}  // namespace

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind)
    : kind_(kind) {
    const year_month_day ymd{std::chrono::year(year), std::chrono::month(unsigned(month)),
                             std::chrono::day(unsigned(day))};
    // Both kinds of test are needed: the chrono month and day types need not preserve large or
    // negative inputs, so the plain ranges are tested on the ints, while ok() catches dates such
    // as 2023-02-29 that pass the ranges.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || !ymd.ok())
        throw std::out_of_range("DateTime: no such date");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        throw std::out_of_range("DateTime: no such time of day");
    value_ = TimePoint(sys_days(ymd).time_since_epoch() + hours(hour) + minutes(minute) + seconds(second));
}

DateTime::DateTime(TimePoint value, DateTimeKind kind) : value_(Clamp(value)), kind_(kind) {}

DateTime DateTime::MinValue() { return DateTime(kMinValue, DateTimeKind::Unspecified); }
DateTime DateTime::MaxValue() { return DateTime(kMaxValue, DateTimeKind::Unspecified); }

// floor rounds towards the past, also before 1970, where a plain cast would round towards zero and
// land later than the instant given.
DateTime DateTime::FromSysTime(system_clock::time_point utc) {
    return DateTime(floor<Duration>(utc), DateTimeKind::Utc);
}

DateTime DateTime::UtcNow() { return FromSysTime(ReadClock()); }
DateTime DateTime::Now() { return UtcNow().ToLocalTime(); }
DateTime DateTime::Today() { return Now().Date(); }

void DateTime::SetClockForTests(Clock clock) { ClockFn() = std::move(clock); }
void DateTime::SetLocalOffsetForTests(std::optional<minutes> offset) { OffsetOverride() = offset; }

DateTime::TimePoint DateTime::Clamp(TimePoint t) {
    if (t < kMinValue) return kMinValue;
    if (t > kMaxValue) return kMaxValue;
    return t;
}

// Flooring matters for negative counts: one second before 1970 must fall on 1969-12-31 with a time
// of day of 23:59:59, not on 1970-01-01.
year_month_day DateTime::YearMonthDay() const { return year_month_day(floor<days>(value_)); }
int DateTime::Year() const { return int(YearMonthDay().year()); }
int DateTime::Month() const { return int(unsigned(YearMonthDay().month())); }
int DateTime::Day() const { return int(unsigned(YearMonthDay().day())); }
int DateTime::Hour() const { return int(duration_cast<hours>(TimeOfDay()).count()); }
// The cast gives whole minutes since midnight, so the remainder drops the hours: 13:45 is 825
// minutes, and 825 % 60 = 45. Second and Millisecond work the same way.
int DateTime::Minute() const { return int(duration_cast<minutes>(TimeOfDay()).count() % 60); }
int DateTime::Second() const { return int(duration_cast<seconds>(TimeOfDay()).count() % 60); }
int DateTime::Millisecond() const { return int(duration_cast<milliseconds>(TimeOfDay()).count() % 1000); }
// Sunday is 0 and Saturday is 6.
int DateTime::DayOfWeek() const { return int(weekday(floor<days>(value_)).c_encoding()); }

DateTime DateTime::Date() const { return DateTime(TimePoint(floor<days>(value_)), kind_); }
DateTime::TimeSpan DateTime::TimeOfDay() const { return value_ - floor<days>(value_); }

// The offset is positive east of UTC, and is looked up for the given instant because daylight
// saving changes it over the year. If the system cannot convert the time, it counts as zero.
DateTime::Duration DateTime::LocalOffsetAtUtc(sys_seconds utc) {
    if (const auto& o = OffsetOverride()) return *o;
    const time_t t = time_t(utc.time_since_epoch().count());
    struct tm local {};
    if (!localtime_r(&t, &local)) return Duration::zero();
    return seconds(local.tm_gmtoff);
}

DateTime::TimePoint DateTime::LocalToUtc(TimePoint local) {
    if (const auto& o = OffsetOverride()) return local - *o;
    // mktime works in whole seconds, so the fraction is set aside here and added back at the end.
    // With floor it is never negative.
    const auto secs = floor<seconds>(local);
    const auto rest = local - secs;
    const auto dayPoint = floor<days>(secs);
    const year_month_day ymd(dayPoint);
    const hh_mm_ss<seconds> hms(secs - dayPoint);
    struct tm tm {};
    tm.tm_year = int(ymd.year()) - 1900;
    tm.tm_mon = int(unsigned(ymd.month())) - 1;
    tm.tm_mday = int(unsigned(ymd.day()));
    tm.tm_hour = int(hms.hours().count());
    tm.tm_min = int(hms.minutes().count());
    tm.tm_sec = int(hms.seconds().count());
    // A negative value makes mktime work out for itself whether daylight saving applies at that
    // local time; 0 or 1 would assert an answer.
    tm.tm_isdst = -1;
    const time_t t = mktime(&tm);
    if (t == time_t(-1)) {
        // mktime gives -1 both for failure and for 1969-12-31T23:59:59 UTC; fall back on the
        // offset at the reading taken as UTC.
        return local - LocalOffsetAtUtc(secs);
    }
    return TimePoint(seconds(t)) + rest;
}

// An unspecified value is taken as local here but as UTC in ToLocalTime. At an offset of +9 hours,
// an unspecified 12:00 becomes 03:00 UTC through this method and 21:00 local through the other.
DateTime DateTime::ToUniversalTime() const {
    if (kind_ == DateTimeKind::Utc) return *this;
    return DateTime(LocalToUtc(value_), DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const {
    if (kind_ == DateTimeKind::Local) return *this;
    return DateTime(value_ + LocalOffsetAtUtc(floor<seconds>(value_)), DateTimeKind::Local);
}

system_clock::time_point DateTime::ToSysTime() const {
    return time_point_cast<system_clock::duration>(ToUniversalTime().value_);
}

// The span is compared with the distance left to each limit, so value_ + d is computed only when
// it is known to fit.
DateTime DateTime::Add(Duration d) const {
    // Saturate instead of overflowing for absurd spans.
    if (d > kMaxValue - value_) return DateTime(kMaxValue, kind_);
    if (d < kMinValue - value_) return DateTime(kMinValue, kind_);
    return DateTime(value_ + d, kind_);
}

DateTime DateTime::AddSeconds(double s) const {
    // NaN would fail both limit comparisons below and reach the integer cast, which is undefined
    // for it.
    if (std::isnan(s)) return *this;
    const double us = std::round(s * 1e6);
    // The limits are tested while still in double, because casting a value too large for int64_t
    // is undefined. 1.5 seconds passes and becomes 1500000 microseconds.
    const double limit = double((kMaxValue - kMinValue).count());
    if (us >= limit) return DateTime(kMaxValue, kind_);
    if (us <= -limit) return DateTime(kMinValue, kind_);
    return Add(Duration(int64_t(us)));
}
DateTime DateTime::AddMinutes(double m) const { return AddSeconds(m * 60.0); }
DateTime DateTime::AddHours(double h) const { return AddSeconds(h * 3600.0); }
DateTime DateTime::AddDays(double d) const { return AddSeconds(d * 86400.0); }

// Zero-padded fields from year to second make text order equal time order. The fraction is cut
// off, not rounded, so 23:59:59.9 prints as 23:59:59.
std::string DateTime::ToSortableString() const {
    const year_month_day ymd = YearMonthDay();
    const hh_mm_ss<seconds> hms(floor<seconds>(TimeOfDay()));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(hms.hours().count()), int(hms.minutes().count()),
                  int(hms.seconds().count()));
    return buf;
}

// Parse reads both forms back, but without the fraction, and a local value returns as UTC.
std::string DateTime::ToJsonText() const {
    if (kind_ == DateTimeKind::Unspecified) return ToSortableString();
    return ToUniversalTime().ToSortableString() + "Z";
}

std::optional<DateTime> DateTime::Parse(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    // Only a trailing Z marks UTC. A numeric offset such as +09:00 is refused further down, where
    // a '.' is the only character accepted after the seconds.
    DateTimeKind kind = DateTimeKind::Unspecified;
    if (!text.empty() && text.back() == 'Z') {
        kind = DateTimeKind::Utc;
        text.remove_suffix(1);
    }
    // yyyy-MM-ddTHH:mm:ss
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The length test comes first and guards the direct indexing of the separators.
    if (text.size() < 19 || !Digits(text, 0, 4, y) || text[4] != '-' || !Digits(text, 5, 2, mo) ||
        text[7] != '-' || !Digits(text, 8, 2, d) || text[10] != 'T' || !Digits(text, 11, 2, h) ||
        text[13] != ':' || !Digits(text, 14, 2, mi) || text[16] != ':' || !Digits(text, 17, 2, s))
        return std::nullopt;
    Duration fraction{0};
    if (text.size() > 19) {
        // An optional fraction of a second: '.' and 1 to 7 digits (kept to the microsecond).
        if (text[19] != '.' || text.size() == 20 || text.size() > 27) return std::nullopt;
        int64_t us = 0;
        size_t n = 0;
        for (size_t i = 20; i < text.size(); ++i, ++n) {
            const char c = text[i];
            if (c < '0' || c > '9') return std::nullopt;
            // A seventh digit must still be a digit but is dropped: .1234567 gives 123456
            // microseconds.
            if (n < 6) us = us * 10 + (c - '0');
        }
        // Pads short fractions to six places: .5 leaves us = 5 and n = 1, and five more
        // multiplications give 500000.
        for (; n < 6; ++n) us *= 10;
        fraction = Duration(us);
    }
    try {
        // Digits admits impossible fields such as month 13; the constructor's range checks reject
        // them by throwing.
        DateTime result(y, mo, d, h, mi, s, kind);
        return DateTime(result.value_ + fraction, kind);
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}
