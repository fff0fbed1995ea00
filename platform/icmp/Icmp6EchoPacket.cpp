/*
 * Builds ICMPv6 echo requests and decides whether received bytes answer one, be it a reply, an
 * error message quoting the request, or an entry of the socket's error queue. The functions keep
 * no state: each works on the spans it is given and returns a match left at its defaults, or an
 * empty optional, when the bytes belong to something else. Raw messages are told apart by
 * identifier and sequence, datagram replies and queued errors by sequence alone. Lengths are
 * checked before fields are read.
 */
#include "platform/icmp/Icmp6EchoPacket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
// After time.h: the error queue's timestamps need its timespec.
#include <linux/errqueue.h>

#include <cstring>

namespace platform {

namespace {

// The ICMPv6 header has the ICMP header's 8 bytes and layout.
constexpr std::size_t kIcmp6HeaderSize = kIcmpHeaderSize;
// Where the destination lies in an IPv6 header.
constexpr std::size_t kIpv6DestinationAt = 24;

bool isError(std::uint8_t type)
{
    return type == kIcmp6TimeExceeded || type == kIcmp6DestinationUnreachable;
}

// Call only after isError has accepted the type: whatever is not a time-out in transit comes out
// as Unreachable.
EchoMatch::Kind errorKind(std::uint8_t type)
{
    return type == kIcmp6TimeExceeded ? EchoMatch::Kind::TimeExceeded : EchoMatch::Kind::Unreachable;
}

// The echo request an error message quotes: the invoking packet follows the 8-byte error header,
// its IPv6 header first. Only a request right behind the IPv6 header counts (the program's
// requests carry no extension headers). Empty when the quote is no echo request.
std::span<const std::uint8_t> quotedRequest(std::span<const std::uint8_t> message, const Ipv6Address* destination)
{
    // Error header, quoted IPv6 header and quoted echo header must all be there, 8 + 40 + 8 = 56
    // bytes, so callers may read the identifier and sequence of a non-empty result without
    // checking its length.
    if (message.size() < kIcmp6HeaderSize + kIpv6HeaderSize + kIcmp6HeaderSize)
        return {};
    const auto quoted = message.subspan(kIcmp6HeaderSize);
    // The version is the high half of the first byte (0x60 >> 4 is 6); the low half belongs to the
    // traffic class and may vary. Byte 6 names the header that follows.
    if ((quoted[0] >> 4) != 6 || quoted[6] != IPPROTO_ICMPV6)
        return {};
    if (destination != nullptr
        && std::memcmp(quoted.data() + kIpv6DestinationAt, destination->data(), destination->size()) != 0)
        return {};
    const auto request = quoted.subspan(kIpv6HeaderSize);
    if (request[0] != kIcmp6EchoRequest || request[1] != 0)
        return {};
    return request;
}

} // namespace

// Writes identifier and sequence high byte first, so sequence 0x1234 puts 0x12 in byte 6 and 0x34
// in byte 7. The checksum in bytes 2 and 3 stays zero, because Linux fills it in for ICMPv6
// sockets: it also covers the source address, which is not known here.
std::vector<std::uint8_t> buildEcho6Request(std::uint16_t identifier, std::uint16_t sequence,
                                            std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> message(kIcmp6HeaderSize + data.size(), 0);
    message[0] = kIcmp6EchoRequest;
    message[4] = static_cast<std::uint8_t>(identifier >> 8);
    message[5] = static_cast<std::uint8_t>(identifier);
    message[6] = static_cast<std::uint8_t>(sequence >> 8);
    message[7] = static_cast<std::uint8_t>(sequence);
    if (!data.empty())
        std::memcpy(message.data() + kIcmp6HeaderSize, data.data(), data.size());
    return message;
}

EchoMatch matchRaw6Message(std::span<const std::uint8_t> message, const Ipv6Address& source,
                           const Ipv6Address& destination, std::uint16_t identifier, std::uint16_t sequence)
{
    EchoMatch match;
    if (message.size() < kIcmp6HeaderSize)
        return match;
    const std::uint8_t type = message[0];
    if (type == kIcmp6EchoReply) {
        if (message[1] != 0 || readBigEndian16(message, 4) != identifier || readBigEndian16(message, 6) != sequence)
            return match;
        match.kind = EchoMatch::Kind::Reply;
        match.data.assign(message.begin() + kIcmp6HeaderSize, message.end());
    } else if (isError(type)) {
        // An error comes from a router or host on the way, so its own source proves nothing; the
        // quoted packet's destination, identifier and sequence tie it to this echo.
        const auto request = quotedRequest(message, &destination);
        if (request.empty() || readBigEndian16(request, 4) != identifier || readBigEndian16(request, 6) != sequence)
            return match;
        match.kind = errorKind(type);
    } else {
        return match;
    }
    match.from = source;
    match.code = message[1];
    return match;
}

// Finds which echo a raw message answers when the sequence is not known beforehand. It looks only
// at type, identifier and sequence; matchRaw6Message also checks the code of a reply and the
// destination of a quote.
std::optional<std::uint16_t> answeredSequence6(std::span<const std::uint8_t> message, std::uint16_t identifier)
{
    if (message.size() < kIcmp6HeaderSize)
        return std::nullopt;
    std::span<const std::uint8_t> echo = message;
    if (isError(message[0])) {
        // No destination is compared, since which one to expect depends on the sequence still
        // being looked up.
        echo = quotedRequest(message, nullptr);
        if (echo.empty())
            return std::nullopt;
    } else if (message[0] != kIcmp6EchoReply) {
        return std::nullopt;
    }
    if (readBigEndian16(echo, 4) != identifier)
        return std::nullopt;
    return readBigEndian16(echo, 6);
}

// The identifier is not compared: on a datagram ICMP socket the kernel sets it itself and delivers
// only the replies that carry it.
EchoMatch matchDatagram6Reply(std::span<const std::uint8_t> message, std::uint16_t sequence)
{
    EchoMatch match;
    if (message.size() < kIcmp6HeaderSize || message[0] != kIcmp6EchoReply || message[1] != 0
        || readBigEndian16(message, 6) != sequence)
        return match;
    match.kind = EchoMatch::Kind::Reply;
    match.data.assign(message.begin() + kIcmp6HeaderSize, message.end());
    return match;
}

EchoMatch matchQueued6Error(std::span<const std::uint8_t> control, std::span<const std::uint8_t> quoted,
                            std::uint16_t sequence)
{
    EchoMatch match;
    // The first IPV6_RECVERR entry decides: if it is too short, of another origin or quotes
    // another echo, the result is no match and later entries are not tried.
    for (const ControlMessage& message : controlMessages(control)) {
        if (message.level != IPPROTO_IPV6 || message.type != IPV6_RECVERR)
            continue;
        // The kernel puts the offender's address right after the error.
        sock_extended_err error{};
        sockaddr_in6 offender{};
        if (message.data.size() < sizeof error + sizeof offender)
            return match;
        // Copied out rather than cast, as the control bytes need not be aligned for these
        // structures.
        std::memcpy(&error, message.data.data(), sizeof error);
        std::memcpy(&offender, message.data.data() + sizeof error, sizeof offender);
        const bool quotesOurs = quoted.size() >= kIcmp6HeaderSize && quoted[0] == kIcmp6EchoRequest
            && readBigEndian16(quoted, 6) == sequence;
        if (error.ee_origin != SO_EE_ORIGIN_ICMP6 || !quotesOurs || !isError(error.ee_type))
            return match;
        match.kind = errorKind(error.ee_type);
        // An offender the kernel does not name is still one of this family.
        Ipv6Address from{};
        // Without a named offender the address stays all zeros, and the match still counts.
        if (offender.sin6_family == AF_INET6)
            std::memcpy(from.data(), &offender.sin6_addr, from.size());
        match.from = from;
        match.code = error.ee_code;
        return match;
    }
    return match;
}

void readReply6Control(std::span<const std::uint8_t> control, EchoMatch& reply)
{
    for (const ControlMessage& message : controlMessages(control)) {
        // Both values arrive as an int, so a shorter entry is skipped before the copy could read
        // past its end. A field whose entry is absent keeps what the caller had in it.
        if (message.level != IPPROTO_IPV6 || message.data.size() < sizeof(int))
            continue;
        int value = 0;
        std::memcpy(&value, message.data.data(), sizeof value);
        if (message.type == IPV6_HOPLIMIT)
            reply.ttl = static_cast<std::uint8_t>(value);
        else if (message.type == IPV6_TCLASS)
            reply.tos = static_cast<std::uint8_t>(value);
    }
}

} // namespace platform
