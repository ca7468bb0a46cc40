#include "engine/platform/Sntp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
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

std::optional<SntpResult> Sntp::ParseReply(const uint8_t* data, size_t size) {
    if (!data || size != size_t(kPacketSize)) return std::nullopt;
    int mode = data[0] & 0x7;
    int stratum = data[1];
    if (mode != 4 || stratum == 0) return std::nullopt;
    uint64_t seconds = ReadBE32(data + 40);
    uint64_t fraction = ReadBE32(data + 44);
    if (seconds == 0 && fraction == 0) return std::nullopt;
    SntpResult r;
    r.millisSince1900 = seconds * 1000 + ((fraction * 1000) >> 32);
    int64_t unixMs = int64_t(r.millisSince1900) - int64_t(kSeconds1900To1970 * 1000);
    r.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(unixMs));
    return r;
}

std::optional<SntpResult> Sntp::Query(const std::string& host, uint16_t port, int timeoutMs) {
    if (host.empty()) return std::nullopt;
    auto start = std::chrono::steady_clock::now();
    auto addr = Resolve(host, timeoutMs);
    if (!addr) {
        Log::Warning("time server: no address for the configured host");
        return std::nullopt;
    }
    addr->sin_port = htons(port);
    int left = timeoutMs - int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count());
    left = std::max(left, 1);

    Socket s;
    s.fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (s.fd < 0) return std::nullopt;
    if (connect(s.fd, reinterpret_cast<sockaddr*>(&*addr), sizeof *addr) != 0) return std::nullopt;
    timeval tv{};
    tv.tv_sec = left / 1000;
    tv.tv_usec = (left % 1000) * 1000;
    setsockopt(s.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

    uint8_t packet[kPacketSize] = {};
    packet[0] = 0x1B;  // leap 0, version 3, mode 3 (client)
    if (send(s.fd, packet, sizeof packet, 0) != ssize_t(sizeof packet)) return std::nullopt;

    // One byte more than a packet, so that an over-long reply is seen as such.
    uint8_t reply[kPacketSize + 1] = {};
    ssize_t n = recv(s.fd, reply, sizeof reply, 0);
    if (n <= 0) return std::nullopt;
    return ParseReply(reply, size_t(n));
}

}  // namespace engine
