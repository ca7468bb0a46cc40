// A one-shot SNTP time query over UDP.
//
// The reply is checked before it is used: exactly 48 bytes, server mode (4), a leap indicator
// other than 3 (unsynchronised), a stratum from 1 to 15, the request's random transmit time
// echoed as its originate time, and a non-zero transmit time that falls between the build's own
// date and kMaxYearsAhead years after it. The 32-bit seconds are read in the era that puts them
// there (times after the 2036 wrap are valid). A reply that fails a check is dropped and the
// wait goes on for a sound one; any failure on the way (name lookup, socket, send, the receive
// time-out) gives no time. The name lookup runs on a helper
// thread and is abandoned at the time-out, so a hanging resolver cannot hold the caller longer.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

struct SntpResult {
    // Milliseconds since 1900-01-01 00:00:00 UTC from the transmit timestamp.
    uint64_t millisSince1900 = 0;
    // The same instant as a system-clock time point.
    std::chrono::system_clock::time_point time;
};

class Sntp {
public:
    static constexpr int kPacketSize = 48;
    static constexpr uint64_t kSeconds1900To1970 = 2208988800ull;
    static constexpr uint64_t kMaxYearsAhead = 20;

    // Unix seconds of the day before this build's date: no honest time is earlier.
    static int64_t BuildUnixSeconds();

    // Blocks for at most about timeoutMs (the lookup and the receive wait share it).
    static std::optional<SntpResult> Query(const std::string& host, uint16_t port, int timeoutMs = 3000);

    // Checks a reply and reads its transmit time; exposed for tests.
    // The originate time is checked by Query, not here.
    static std::optional<SntpResult> ParseReply(const uint8_t* data, size_t size,
                                                int64_t notBeforeUnix = BuildUnixSeconds());
};

}  // namespace engine
