// A UDP time server on 127.0.0.1 for tests: answers every SNTP request with the time it is
// set to (Unix seconds), with the request's transmit time as its originate time, until it is
// destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "LoopbackUdp.h"

namespace testsupport {

class SntpResponder {
public:
    explicit SntpResponder(int64_t unixSeconds) : seconds_(unixSeconds) {
        fd_ = BindLoopbackUdp(port_, timeval{0, 100000});
        thread_ = std::thread([this] {
            while (!stop_) {
                uint8_t buf[64];
                sockaddr_in from{};
                socklen_t flen = sizeof from;
                ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen);
                if (n <= 0) continue;
                ++requests_;
                uint8_t p[48] = {};
                p[0] = uint8_t((3 << 3) | 4);  // version 3, server
                p[1] = 2;                       // stratum
                const uint32_t ntp = uint32_t(uint64_t(seconds_.load()) + 2208988800ull);
                for (int i = 0; i < 4; ++i) p[40 + i] = uint8_t(ntp >> (24 - 8 * i));
                // The request's transmit time goes back as the originate time, as a server does.
                if (n >= 48)
                    for (int i = 0; i < 8; ++i) p[24 + i] = buf[40 + i];
                sendto(fd_, p, sizeof p, 0, reinterpret_cast<sockaddr*>(&from), flen);
            }
        });
    }
    ~SntpResponder() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    uint16_t port() const { return port_; }
    void SetTime(int64_t unixSeconds) { seconds_ = unixSeconds; }
    int requests() const { return requests_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<int64_t> seconds_;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace testsupport
