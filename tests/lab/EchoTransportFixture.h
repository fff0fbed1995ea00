#pragma once

// The echo socket of one family and one kind on the real lab network: which kind the client may
// open is switched through ping_group_range (which governs ICMPv6 datagram sockets as well), and
// the socket opened for "any" must be of that kind. One typed fixture for both families.

#include "platform/icmp/IcmpEchoFamily.h"
#include "platform/icmp/IcmpEchoSocket.h"

#include "tests/lab/EchoLabSupport.h"
#include "tests/lab/LabGuard.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace echo_lab {

// One family and the kind of socket its tests run over.
template <class Family, platform::IcmpSocketKind Kind>
struct EchoSocketOf {
    using Echo = Family;
    static constexpr platform::IcmpSocketKind kKind = Kind;
    static constexpr bool kIpv6 = Family::kFamily == platform::IcmpFamily::Ipv6;

    // The lab's addresses in this family.
    static const char* onLinkHost() { return kIpv6 ? lab::kHost1Address6 : lab::kHost1Address; }
    static const char* farHost() { return kIpv6 ? lab::kFarAddress6 : lab::kFarAddress; }
    static const char* gateway() { return kIpv6 ? lab::kGatewayAddress6 : lab::kGatewayAddress; }
    static const char* secondRouter() { return kIpv6 ? lab::kRouter2Address6 : lab::kRouter2Address; }

    static platform::IcmpAddress addressOf(const char* text)
    {
        if (kIpv6)
            return address6(text);
        return address(text);
    }
    static std::string textOf(const platform::IcmpAddress& from)
    {
        if (!kIpv6)
            return dotted(from.ipv4Value());
        char text[INET6_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET6, from.bytes().data(), text, sizeof text);
        return text;
    }
    static platform::IcmpProbe probeTo(const char* destination, std::size_t size = 64, std::uint32_t timeoutMs = 500)
    {
        platform::IcmpProbe probe;
        probe.destination = addressOf(destination);
        probe.data.assign(size, 0x45);
        probe.timeoutMs = timeoutMs;
        return probe;
    }
};

using Ipv4Sockets = ::testing::Types<EchoSocketOf<platform::Ipv4Echo, platform::IcmpSocketKind::Datagram>,
                                     EchoSocketOf<platform::Ipv4Echo, platform::IcmpSocketKind::Raw>>;
using Ipv6Sockets = ::testing::Types<EchoSocketOf<platform::Ipv6Echo, platform::IcmpSocketKind::Datagram>,
                                     EchoSocketOf<platform::Ipv6Echo, platform::IcmpSocketKind::Raw>>;
using EverySocket = ::testing::Types<EchoSocketOf<platform::Ipv4Echo, platform::IcmpSocketKind::Datagram>,
                                     EchoSocketOf<platform::Ipv4Echo, platform::IcmpSocketKind::Raw>,
                                     EchoSocketOf<platform::Ipv6Echo, platform::IcmpSocketKind::Datagram>,
                                     EchoSocketOf<platform::Ipv6Echo, platform::IcmpSocketKind::Raw>>;

struct EchoSocketNames {
    template <class Socket>
    static std::string GetName(int)
    {
        return std::string(Socket::kIpv6 ? "IPv6" : "IPv4")
            + (Socket::kKind == platform::IcmpSocketKind::Datagram ? "Datagram" : "Raw");
    }
};

template <class Socket>
class EchoTransport : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDEL_REQUIRE_LAB();
        range_ = std::make_unique<PingGroupRange>(Socket::kKind == platform::IcmpSocketKind::Datagram
                                                      ? PingGroupRange::kEveryone
                                                      : PingGroupRange::kNobody);
        socket_ = platform::IcmpEchoSocket<typename Socket::Echo>::open();
        ASSERT_TRUE(socket_) << "no ICMP socket of this family at all";
        // Which kind comes out of "any" is the sysctl's doing, not the test's.
        ASSERT_EQ(socket_->kind(), Socket::kKind);
    }
    void TearDown() override
    {
        socket_.reset();
        range_.reset();
    }

    std::unique_ptr<PingGroupRange> range_;
    std::unique_ptr<platform::IcmpEchoSocket<typename Socket::Echo>> socket_;
};

} // namespace echo_lab
