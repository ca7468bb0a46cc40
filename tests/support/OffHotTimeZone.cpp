#include "support/OffHotTimeZone.h"

#include <cstdlib>
#include <ctime>

#include "game/core/TimeManager.h"

namespace testsupport {

int OffHotTimeOffsetMinutes(int utcMinuteOfDay) {
    // From an hour before a window until its end, UTC would meet the window within the hour.
    auto near = [&](int start, int end) { return utcMinuteOfDay > (start - 1) * 60 && utcMinuteOfDay < end * 60; };
    return near(TimeManager::HOT_TIME1_START, TimeManager::HOT_TIME1_END) ||
                   near(TimeManager::HOT_TIME2_START, TimeManager::HOT_TIME2_END)
               ? -180
               : 0;
}

std::string OffHotTimeZone(int utcMinuteOfDay) {
    return OffHotTimeOffsetMinutes(utcMinuteOfDay) == 0 ? "UTC0" : "XXX3";  // POSIX: hours west of UTC
}

namespace {

// Set before any test runs, so the game's local clock and every child process inherit it.
[[maybe_unused]] const bool kZoneSet = [] {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    ::setenv("TZ", OffHotTimeZone(utc.tm_hour * 60 + utc.tm_min).c_str(), 1);
    ::tzset();
    return true;
}();

}  // namespace
}  // namespace testsupport
