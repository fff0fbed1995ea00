#pragma once

#include "device/info/MibBrowseJob.h"
#include "device/info/SnmpExchange.h"
#include "platform/net/DatagramSocket.h"

#include <optional>
#include <vector>

class HostAddress;

// The run's socket as an exchange sees it: every try goes to port 161 of the host, looked up
// again for each try unless it is dotted text; only datagrams from there are taken.
class MibAgentSocket final : public snmp::ExchangeTransport {
public:
    explicit MibAgentSocket(MibBrowseJob& job) : job_(job) {}

    // Without a socket nothing can be sent, which ends the run the way an unreachable host does.
    void open();

    Clock::time_point now() const override { return Clock::now(); }
    bool send(std::span<const std::uint8_t> request) override;
    Outcome receive(Clock::time_point deadline, std::vector<std::uint8_t>& datagram) override;

private:
    bool sendToIPv6(std::span<const std::uint8_t> request, const HostAddress& address);

    MibBrowseJob& job_;
    platform::DatagramSocket socket_;
    platform::DatagramSocket socket6_;
    std::vector<std::uint8_t> buffer_;
    std::optional<platform::DatagramPeer> agent_;
};
