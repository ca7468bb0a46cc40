#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "engine/platform/Sntp.h"

using namespace engine;

namespace {

// A one-shot UDP responder on 127.0.0.1 that answers the first request with a scripted reply
// (or stays silent).
class Responder {
public:
    explicit Responder(std::function<std::vector<uint8_t>()> reply) {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        timeval tv{5, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        thread_ = std::thread([this, reply] {
            uint8_t buf[64];
            sockaddr_in from{};
            socklen_t flen = sizeof from;
            ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen);
            if (n <= 0) return;
            requestFirstByte_ = buf[0];
            requestSize_ = int(n);
            std::vector<uint8_t> r = reply();
            if (!r.empty()) sendto(fd_, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&from), flen);
        });
    }
    ~Responder() {
        thread_.join();
        close(fd_);
    }
    uint16_t port() const { return port_; }
    std::atomic<int> requestFirstByte_{-1};
    std::atomic<int> requestSize_{0};

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

std::vector<uint8_t> Reply(uint8_t mode, uint8_t stratum, uint32_t seconds, uint32_t fraction, size_t size = 48) {
    std::vector<uint8_t> p(size, 0);
    p[0] = uint8_t((3 << 3) | mode);
    if (size > 1) p[1] = stratum;
    if (size >= 48) {
        for (int i = 0; i < 4; ++i) {
            p[40 + i] = uint8_t(seconds >> (24 - 8 * i));
            p[44 + i] = uint8_t(fraction >> (24 - 8 * i));
        }
    }
    return p;
}

// 2026-01-01 00:00:00 UTC in NTP seconds.
constexpr uint32_t kNtp2026 = uint32_t(1767225600ull + Sntp::kSeconds1900To1970);

TEST(SntpTest, GoodReplyGivesTheTransmitTime) {
    Responder r([] { return Reply(4, 2, kNtp2026, 0x80000000u); });
    auto t = Sntp::Query("127.0.0.1", r.port(), 3000);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(r.requestFirstByte_.load(), 0x1B);
    EXPECT_EQ(r.requestSize_.load(), 48);
    EXPECT_EQ(t->millisSince1900, uint64_t(kNtp2026) * 1000 + 500);
    auto unixMs = std::chrono::duration_cast<std::chrono::milliseconds>(t->time.time_since_epoch()).count();
    EXPECT_EQ(unixMs, 1767225600500ll);
}

TEST(SntpTest, BadRepliesGiveNoTime) {
    struct Case {
        const char* what;
        std::vector<uint8_t> reply;
    };
    std::vector<Case> cases = {
        {"short reply", Reply(4, 2, kNtp2026, 0, 20)},
        {"client mode", Reply(3, 2, kNtp2026, 0)},
        {"stratum zero (kiss of death)", Reply(4, 0, kNtp2026, 0)},
        {"zero transmit time", Reply(4, 2, 0, 0)},
        {"too long", Reply(4, 2, kNtp2026, 0, 60)},
    };
    for (auto& c : cases) {
        std::vector<uint8_t> bytes = c.reply;
        Responder r([bytes] { return bytes; });
        EXPECT_FALSE(Sntp::Query("127.0.0.1", r.port(), 3000).has_value()) << c.what;
    }
}

TEST(SntpTest, SilenceTimesOut) {
    Responder r([] { return std::vector<uint8_t>{}; });
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Sntp::Query("127.0.0.1", r.port(), 300).has_value());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_FALSE(Sntp::Query("", 123, 300).has_value()) << "no server configured: no query";
}

}  // namespace
