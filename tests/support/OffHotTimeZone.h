// The game opens its hot-time gift window over whatever shows during the two daily hot-time
// hours (11:00-13:00 and 20:00-22:00 on the device's local clock). The tests of that window fix
// their own clock; every other test, and every game process a test starts, must not meet it
// just because it runs at that hour. So the test binary runs in a time zone whose local clock
// stays out of both windows for at least an hour: UTC itself, or three hours behind it from an
// hour before a window until its end. Either way the local calendar day is the UTC one.
#pragma once

#include <string>

namespace testsupport {

// Minutes to add to a UTC minute of the day (0-1439) to get the chosen local minute.
int OffHotTimeOffsetMinutes(int utcMinuteOfDay);
// The POSIX TZ value for that offset ("UTC0" or "XXX3").
std::string OffHotTimeZone(int utcMinuteOfDay);

}  // namespace testsupport
