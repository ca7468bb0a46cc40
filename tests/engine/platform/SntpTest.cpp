/*
 * Checks an SNTP client against real UDP traffic on the loopback address. A responder thread waits
 * for one request, notes its first byte and size, and sends scripted packets back, while the test
 * thread blocks in Sntp::Query. Reply builds those packets, and one test hands them straight to
 * Sntp::ParseReply so that it can choose the date the times are judged against. The live queries
 * use times worked out from the build date, since a reply too far from it is refused.
 */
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
#include "support/LoopbackUdp.h"

using namespace engine;

namespace {

// A one-shot UDP responder on 127.0.0.1 that answers the first request with scripted replies
// (or stays silent). Each reply gets the request's transmit time as its originate time, as a
// server does, unless it is shorter than a packet or `echo` is off.
class Responder {
public:
    explicit Responder(std::function<std::vector<uint8_t>()> reply, bool echo = true)
        : Responder([reply] { return std::vector<std::vector<uint8_t>>{reply()}; }, echo) {}
    explicit Responder(std::function<std::vector<std::vector<uint8_t>>()> replies, bool echo) {
        fd_ = testsupport::BindLoopbackUdp(port_, timeval{5, 0});
        thread_ = std::thread([this, replies, echo] {
            uint8_t buf[64];
            sockaddr_in from{};
            socklen_t flen = sizeof from;
            // When recvfrom gives 0 or less the thread ends without replying, so the join in the
            // destructor can return.
            ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen);
            if (n <= 0) return;
            requestFirstByte_ = buf[0];
            requestSize_ = int(n);
            for (std::vector<uint8_t> r : replies()) {
                if (r.empty()) continue;
                // The request's transmit time sits in bytes 40 to 47 and the reply's originate
                // time in bytes 24 to 31. Both sizes are checked first: copying into the 20-byte
                // reply would write past its end.
                if (echo && r.size() >= 48 && n >= 48) std::copy(buf + 40, buf + 48, r.begin() + 24);
                sendto(fd_, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&from), flen);
            }
        });
    }
    ~Responder() {
        // The thread still uses fd_, so it has to finish before the socket is closed.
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

std::vector<uint8_t> Reply(uint8_t mode, uint8_t stratum, uint32_t seconds, uint32_t fraction, size_t size = 48,
                           uint8_t leap = 0) {
    std::vector<uint8_t> p(size, 0);
    // The top two bits are the leap indicator, then come three bits of version, here 3, then the
    // mode. Mode 4 with leap 0 gives 0x1C, and with leap 3 it gives 0xDC.
    p[0] = uint8_t((leap << 6) | (3 << 3) | mode);
    if (size > 1) p[1] = stratum;
    if (size >= 48) {
        for (int i = 0; i < 4; ++i) {
            p[40 + i] = uint8_t(seconds >> (24 - 8 * i));
            p[44 + i] = uint8_t(fraction >> (24 - 8 * i));
        }
    }
    return p;
}

// Ten days after the build's own date, in Unix and in (wrapped) NTP seconds.
const int64_t kUnixSoon = Sntp::BuildUnixSeconds() + 10 * 86400;
// The cast drops everything above 32 bits, as the packet field does, so after the 2036 wrap this
// is a small number; the expected results are worked out from kUnixSoon, which is not wrapped.
const uint32_t kNtpSoon = uint32_t(uint64_t(kUnixSoon) + Sntp::kSeconds1900To1970);

TEST(SntpTest, GoodReplyGivesTheTransmitTime) {
    Responder r([] { return Reply(4, 2, kNtpSoon, 0x80000000u); });
    auto t = Sntp::Query("127.0.0.1", r.port(), 3000);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(r.requestFirstByte_.load(), 0x1B);
    EXPECT_EQ(r.requestSize_.load(), 48);
    // A fraction of 0x80000000 is half of 2^32, so it adds 500 ms.
    EXPECT_EQ(t->millisSince1900, (uint64_t(kUnixSoon) + Sntp::kSeconds1900To1970) * 1000 + 500);
    auto unixMs = std::chrono::duration_cast<std::chrono::milliseconds>(t->time.time_since_epoch()).count();
    EXPECT_EQ(unixMs, kUnixSoon * 1000 + 500);
}

TEST(SntpTest, TransmitTimesAreReadInTheirEraAndKeptNearTheBuildDate) {
    struct Case {
        const char* what;
        int64_t notBefore;  // Unix seconds
        uint64_t ntpSeconds;  // full, before wrapping to 32 bits
        bool valid;
    };
    constexpr int64_t k2030 = 1893456000;       // 2030-01-01
    constexpr uint64_t k1900To1970 = Sntp::kSeconds1900To1970;
    // clang-format off
    const Case cases[] = {
        {"a time after the build",                 k2030, k2030 + k1900To1970 + 86400,         true},
        {"just past the 2036 wrap",                k2030, (uint64_t(1) << 32) + 1,             true},
        {"a time after the 2036 wrap (era 1)",     k2030, (uint64_t(1) << 32) + 365 * 86400ull, true},
        {"1970 (a server that lost its clock)",    k2030, k1900To1970,                          false},
        {"a day before the build",                 k2030, k2030 + k1900To1970 - 86400,         false},
        {"far ahead of the build",                 k2030, k2030 + k1900To1970 + 30 * 366 * 86400ull, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // 2^32 + 1 goes into the packet as 1. Read in the first era that is 1900, before
        // notBefore, so it has to be taken from the era after the wrap.
        auto bytes = Reply(4, 2, uint32_t(c.ntpSeconds), 0);
        auto t = Sntp::ParseReply(bytes.data(), bytes.size(), c.notBefore);
        ASSERT_EQ(t.has_value(), c.valid) << c.what;
        if (t) {
            EXPECT_EQ(t->millisSince1900, c.ntpSeconds * 1000) << c.what;
        }
    }
}

TEST(SntpTest, OnlyAReplyThatPassesEveryCheckCounts) {
    // A bogus reply first, an honest one after it: the honest one is the answer.
    Responder r([] { return std::vector<std::vector<uint8_t>>{Reply(4, 16, kNtpSoon + 999999, 0), Reply(4, 2, kNtpSoon, 0)}; },
                true);
    auto t = Sntp::Query("127.0.0.1", r.port(), 3000);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->millisSince1900, (uint64_t(kUnixSoon) + Sntp::kSeconds1900To1970) * 1000);
}

TEST(SntpTest, BadRepliesGiveNoTime) {
    struct Case {
        const char* what;
        std::vector<uint8_t> reply;
        bool echo = true;
    };
    std::vector<Case> cases = {
        {"short reply", Reply(4, 2, kNtpSoon, 0, 20)},
        {"client mode", Reply(3, 2, kNtpSoon, 0)},
        {"stratum zero (kiss of death)", Reply(4, 0, kNtpSoon, 0)},
        {"stratum 16 (unsynchronised)", Reply(4, 16, kNtpSoon, 0)},
        {"leap indicator 3 (unsynchronised)", Reply(4, 2, kNtpSoon, 0, 48, 3)},
        {"zero transmit time", Reply(4, 2, 0, 0)},
        {"1970", Reply(4, 2, uint32_t(Sntp::kSeconds1900To1970), 0)},
        {"too long", Reply(4, 2, kNtpSoon, 0, 60)},
        {"not an answer to this request", Reply(4, 2, kNtpSoon, 0), false},
    };
    for (auto& c : cases) {
        std::vector<uint8_t> bytes = c.reply;
        // With echo off the originate time stays zero and does not match the request. Each case
        // gets a responder of its own, since one answers a single request.
        Responder r([bytes] { return bytes; }, c.echo);
        EXPECT_FALSE(Sntp::Query("127.0.0.1", r.port(), 500).has_value()) << c.what;
    }
}

TEST(SntpTest, SilenceTimesOut) {
    Responder r([] { return std::vector<uint8_t>{}; });
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Sntp::Query("127.0.0.1", r.port(), 300).has_value());
    // The lower bound is 50 ms short of the timeout, which leaves room for coarse timers.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_FALSE(Sntp::Query("", 123, 300).has_value()) << "no server configured: no query";
}

}  // namespace
