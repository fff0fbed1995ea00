#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lab {

// A raw ICMP socket opened inside another lab namespace (socketInNamespace): it sees the echo
// requests that arrive there, while every thread of this process stays in the client's.
class EchoListener {
public:
    explicit EchoListener(const std::string& ns);
    ~EchoListener();
    EchoListener(const EchoListener&) = delete;
    EchoListener& operator=(const EchoListener&) = delete;
    bool open() const { return fd_ >= 0; }

    struct EchoRequest {
        std::chrono::steady_clock::time_point arrived; // when this process read it
        std::vector<std::uint8_t> data;                // the echo data after the ICMP header
    };
    // The first echo request from `source` that arrives within `wait`, or nothing.
    std::optional<EchoRequest> firstEchoRequest(const char* source, std::chrono::milliseconds wait) const;
    // Forgets what arrived so far, so that the next request looked for is a later one's.
    void drain() const;

private:
    int fd_ = -1;
};

} // namespace lab
