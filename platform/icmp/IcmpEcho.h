#pragma once

#include <array>
#include <cstdint>
#include <vector>

// What an ICMP echo of either family is asked and how it ended: the records the echo sockets,
// the helper's protocol and the program's echo service all speak. They sit apart from the
// sockets so that what only reads or writes them needs no socket.
namespace platform {

enum class IcmpFamily : std::uint8_t { Ipv4, Ipv6 };

// The 16 bytes of an IPv6 address, in network order.
using Ipv6Address = std::array<std::uint8_t, 16>;

// An address of either family. An IPv4 one is held as the helper's protocol lays it out: its
// value in network byte order in the first 4 bytes, the other 12 zero. Both an IPv4 value and
// IPv6 bytes convert to it, so that code of one family goes on writing its own addresses.
class IcmpAddress {
public:
    IcmpAddress() = default; // 0.0.0.0
    IcmpAddress(std::uint32_t ipv4NetworkOrder);
    IcmpAddress(const Ipv6Address& ipv6);

    IcmpFamily family() const { return family_; }
    bool isIpv6() const { return family_ == IcmpFamily::Ipv6; }
    // The IPv4 value in network byte order; 0 for an IPv6 address.
    std::uint32_t ipv4Value() const;
    const Ipv6Address& bytes() const { return bytes_; }

    bool operator==(const IcmpAddress&) const = default;

private:
    IcmpFamily family_ = IcmpFamily::Ipv4;
    Ipv6Address bytes_{};
};

// A datagram ("ping") socket needs no privilege when net.ipv4.ping_group_range holds one of the
// process's groups (the setting governs both families); a raw socket needs CAP_NET_RAW.
enum class IcmpSocketKind { Datagram, Raw };
enum class IcmpSocketChoice { Any, DatagramOnly, RawOnly };

// The IP flag of a request that has an effect, and the only one an IPv6 echo knows: IPv6 routers
// never fragment, and with it the host does not either.
inline constexpr std::uint8_t kDontFragment = 0x02;

struct IcmpProbe {
    IcmpAddress destination;
    std::uint32_t scopeId = 0; // the interface of a link-local IPv6 destination; 0 for none
    std::uint8_t ttl = 0;      // the hop limit of an IPv6 echo; 0: the system's default
    std::uint8_t tos = 0;      // the traffic class of an IPv6 echo
    std::uint8_t flags = 0;    // IP flags of the request; kDontFragment is the one with an effect
    std::vector<std::uint8_t> options; // IP option bytes; IPv4 only
    std::vector<std::uint8_t> data;
    std::uint32_t timeoutMs = 500;
};

struct IcmpOutcome {
    // Reply: the destination echoed. TimeExceeded: a router on the way dropped it and said so.
    // Unreachable: a router (or this host) said the destination cannot be reached.
    enum class Kind { Reply, TimeExceeded, Unreachable, TimedOut, Failed } kind = Kind::TimedOut;
    IcmpAddress from;              // address that answered, of the echo's family
    std::uint32_t roundTripUs = 0; // from the send to the answer
    std::uint8_t ttl = 0, tos = 0; // of the answering packet (hop limit and traffic class for IPv6)
    std::uint8_t code = 0;         // ICMP code of an Unreachable or TimeExceeded answer
    std::vector<std::uint8_t> data; // the echoed data of a reply
    int error = 0;                 // Winsock-style code when Failed
};

} // namespace platform
