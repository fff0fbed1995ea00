#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// Where a datagram goes to or came from. The address is an IPv4 value in network byte order, as
// the resolver gives it; the port is a plain number. An IPv6 peer has its 16 bytes instead, and the
// interface of a link-local one.
struct DatagramPeer {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    bool ipv6 = false;
    std::array<std::uint8_t, 16> address6{};
    std::uint32_t scopeId = 0;

    bool operator==(const DatagramPeer&) const = default;
};

// One UDP socket over IPv4, or over IPv6 when opened with openIPv6. Receiving always has a bound,
// and the calling thread's interrupt ends it early.
class DatagramSocket {
public:
    DatagramSocket() = default;
    ~DatagramSocket();
    DatagramSocket(DatagramSocket&& other) noexcept;
    DatagramSocket& operator=(DatagramSocket&& other) noexcept;
    DatagramSocket(const DatagramSocket&) = delete;
    DatagramSocket& operator=(const DatagramSocket&) = delete;

    // Opens the socket bound to `address` (network order; 0 for any) and `port` (0 for any free
    // one). False when the system refuses; the socket then stays closed.
    bool open(std::uint32_t address = 0, std::uint16_t port = 0);
    // Opens an IPv6 socket bound to any IPv6 address and a free port; it sends to IPv6 peers only.
    bool openIPv6();
    bool isOpen() const { return descriptor_ >= 0; }
    void close();
    // The local port the socket is bound to, or 0 when it is closed.
    std::uint16_t localPort() const;

    // Sends one datagram; false when the system did not take it whole.
    bool sendTo(std::span<const std::uint8_t> bytes, DatagramPeer to);

    // Interrupted: the thread's interrupt (Interrupt.h) was raised before or during the wait;
    // being sticky, it ends every later receive of the thread at once too.
    enum class Wait { Datagram, TimedOut, Failed, Interrupted };
    struct Received {
        Wait outcome = Wait::Failed;
        std::size_t size = 0; // bytes written into the buffer (a longer datagram is cut)
        DatagramPeer from;
    };
    // Takes one datagram into `buffer`, waiting at most `timeout` for one to arrive (zero: only
    // what is already there). Never writes more than the buffer holds.
    Received receive(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout);

private:
    int descriptor_ = -1;
};

} // namespace platform
