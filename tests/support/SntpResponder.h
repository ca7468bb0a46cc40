// A UDP time server on 127.0.0.1 for tests: answers every SNTP request with the time it is
// set to (Unix seconds), until it is destroyed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace testsupport {

class SntpResponder {
public:
    explicit SntpResponder(int64_t unixSeconds) : seconds_(unixSeconds) {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        timeval tv{0, 100000};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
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
