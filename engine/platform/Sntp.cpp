#include "engine/platform/Sntp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "engine/core/Log.h"

namespace engine {

namespace {

uint32_t ReadBE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Resolves host to an IPv4 address, giving up after timeoutMs.
std::optional<sockaddr_in> Resolve(const std::string& host, int timeoutMs) {
    auto task = std::make_shared<std::packaged_task<std::optional<sockaddr_in>()>>([host] {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* res = nullptr;
        if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return std::optional<sockaddr_in>{};
        sockaddr_in addr{};
        std::memcpy(&addr, res->ai_addr, sizeof addr);
        freeaddrinfo(res);
        return std::optional<sockaddr_in>{addr};
    });
    auto result = task->get_future();
    std::thread([task] { (*task)(); }).detach();  // the thread owns the task; abandoned on time-out
    if (result.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) return std::nullopt;
    return result.get();
}

struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

namespace {

constexpr int MonthFromDate(const char* d) {
    // __DATE__ is "Mmm dd yyyy".
    constexpr const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    for (int m = 0; m < 12; ++m)
        if (kMonths[3 * m] == d[0] && kMonths[3 * m + 1] == d[1] && kMonths[3 * m + 2] == d[2]) return m + 1;
    return 1;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
constexpr int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

constexpr int64_t BuildDay() {
    const char* d = __DATE__;
    const int day = (d[4] == ' ' ? 0 : d[4] - '0') * 10 + (d[5] - '0');
    const int year = (d[7] - '0') * 1000 + (d[8] - '0') * 100 + (d[9] - '0') * 10 + (d[10] - '0');
    return DaysFromCivil(year, MonthFromDate(d), day);
}

constexpr uint64_t kEra = uint64_t(1) << 32;

}  // namespace

int64_t Sntp::BuildUnixSeconds() {
    // The day before the build day: __DATE__ is local time.
    return (BuildDay() - 1) * 86400;
}

std::optional<SntpResult> Sntp::ParseReply(const uint8_t* data, size_t size, int64_t notBeforeUnix) {
    if (!data || size != size_t(kPacketSize)) return std::nullopt;
    const int leap = data[0] >> 6;
    const int mode = data[0] & 0x7;
    const int stratum = data[1];
    // Leap indicator 3: the server's clock is not synchronised. Stratum 0 is a "kiss of death"
    // message, 16 and above mean unsynchronised.
    if (mode != 4 || leap == 3 || stratum == 0 || stratum >= 16) return std::nullopt;
    const uint64_t seconds = ReadBE32(data + 40);
    const uint64_t fraction = ReadBE32(data + 44);
    if (seconds == 0 && fraction == 0) return std::nullopt;
    // The 32-bit seconds wrap every 136 years (first in February 2036): take the era that puts
    // the time on or after the earliest acceptable one.
    const uint64_t floor1900 = uint64_t(notBeforeUnix) + kSeconds1900To1970;
    uint64_t full = seconds;
    while (full < floor1900) full += kEra;
    if (full > floor1900 + kMaxYearsAhead * 366ull * 86400ull) return std::nullopt;
    SntpResult r;
    r.millisSince1900 = full * 1000 + ((fraction * 1000) >> 32);
    const int64_t unixMs = int64_t(r.millisSince1900) - int64_t(kSeconds1900To1970 * 1000);
    r.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(unixMs));
    return r;
}

std::optional<SntpResult> Sntp::Query(const std::string& host, uint16_t port, int timeoutMs) {
    if (host.empty()) return std::nullopt;
    const auto start = std::chrono::steady_clock::now();
    auto msLeft = [&] {
        return timeoutMs -
               int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                       .count());
    };
    auto addr = Resolve(host, timeoutMs);
    if (!addr) {
        Log::Warning("time server: no address for the configured host");
        return std::nullopt;
    }
    addr->sin_port = htons(port);

    Socket s;
    s.fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (s.fd < 0) return std::nullopt;
    // Connected: only datagrams from the server's address and port arrive.
    if (connect(s.fd, reinterpret_cast<sockaddr*>(&*addr), sizeof *addr) != 0) return std::nullopt;

    uint8_t packet[kPacketSize] = {};
    packet[0] = 0x1B;  // leap 0, version 3, mode 3 (client)
    // A random transmit time that the server must echo as the reply's originate time, so that
    // a stray or forged datagram is not taken for the answer.
    std::random_device rd;
    for (int i = 40; i < 48; ++i) packet[i] = uint8_t(rd());
    if (send(s.fd, packet, sizeof packet, 0) != ssize_t(sizeof packet)) return std::nullopt;

    // Replies that fail a check are dropped and the wait goes on: only a sound one counts.
    for (int left = msLeft(); left > 0; left = msLeft()) {
        timeval tv{};
        tv.tv_sec = left / 1000;
        tv.tv_usec = (left % 1000) * 1000;
        setsockopt(s.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // One byte more than a packet, so that an over-long reply is seen as such.
        uint8_t reply[kPacketSize + 1] = {};
        const ssize_t n = recv(s.fd, reply, sizeof reply, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        if (n == kPacketSize && std::memcmp(reply + 24, packet + 40, 8) != 0) continue;
        if (auto r = ParseReply(reply, size_t(n))) return r;
    }
    return std::nullopt;
}

}  // namespace engine
