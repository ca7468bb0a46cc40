#include "support/OffHotTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "game/core/TimeManager.h"

// Whatever minute of the day a test binary starts at, the local clock it then runs on stays out
// of both hot-time windows for the next hour and keeps the UTC calendar day.
TEST(OffHotTimeZone, EveryStartingMinuteOfTheDayStaysAnHourAwayFromHotTime) {
    for (int m = 0; m < 24 * 60; ++m) {
        const int local = m + testsupport::OffHotTimeOffsetMinutes(m);
        ASSERT_GE(local, 0) << "UTC minute " << m;
        for (int k = 0; k < 60; ++k)
            ASSERT_EQ(TimeManager::HotTimeWindow((local + k) % (24 * 60) / 60), 0)
                << "UTC minute " << m << " meets hot time " << k << " minutes later";
    }
}

// The zone's TZ text reads as the offset it stands for (a malformed one would quietly read as
// UTC), and the test binary runs in one of them.
TEST(OffHotTimeZone, TheZoneTextReadsAsItsOffsetAndTheBinaryRunsInIt) {
    const std::string running = std::getenv("TZ") ? std::getenv("TZ") : "";
    EXPECT_TRUE(running == "UTC0" || running == "XXX3") << running;
    const std::time_t now = std::time(nullptr);
    for (const int m : {0, 12 * 60}) {
        ::setenv("TZ", testsupport::OffHotTimeZone(m).c_str(), 1);
        ::tzset();
        std::tm utc{}, local{};
        gmtime_r(&now, &utc);
        localtime_r(&now, &local);
        const int offset = ((local.tm_hour - utc.tm_hour) * 60 + local.tm_min - utc.tm_min + 2 * 1440) % 1440;
        EXPECT_EQ(offset, (testsupport::OffHotTimeOffsetMinutes(m) + 1440) % 1440) << testsupport::OffHotTimeZone(m);
    }
    ::setenv("TZ", running.c_str(), 1);
    ::tzset();
}
