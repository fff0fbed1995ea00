#include "platform/icmp/IcmpEchoPacket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
// After time.h: the error queue's timestamps need its timespec.
#include <linux/errqueue.h>

#include <cstring>

namespace platform {

namespace {

constexpr std::size_t kMinIpHeaderSize = 20;
constexpr std::uint8_t kProtocolIcmp = 1;

// The address bytes as they lie in the packet are already in network order.
std::uint32_t readAddress(std::span<const std::uint8_t> bytes, std::size_t at)
{
    std::uint32_t address = 0;
    std::memcpy(&address, bytes.data() + at, sizeof address);
    return address;
}

void writeBigEndian16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

struct IpPacket {
    std::span<const std::uint8_t> payload;
    std::uint32_t source = 0, destination = 0;
    std::uint8_t protocol = 0, ttl = 0, tos = 0;
};

// The header of an IPv4 packet and what follows it; false when the bytes are no IPv4 packet.
// The payload is cut at the total length, but a quoted packet may be cut short by the router
// that quotes it, so a shorter packet is taken as it is.
bool splitIpPacket(std::span<const std::uint8_t> packet, IpPacket& ip)
{
    if (packet.size() < kMinIpHeaderSize || (packet[0] >> 4) != 4)
        return false;
    const std::size_t headerSize = static_cast<std::size_t>(packet[0] & 0x0F) * 4;
    if (headerSize < kMinIpHeaderSize || headerSize > packet.size())
        return false;
    std::size_t end = readBigEndian16(packet, 2);
    if (end < headerSize || end > packet.size())
        end = packet.size();
    ip.payload = packet.subspan(headerSize, end - headerSize);
    ip.tos = packet[1];
    ip.ttl = packet[8];
    ip.protocol = packet[9];
    ip.source = readAddress(packet, 12);
    ip.destination = readAddress(packet, 16);
    return true;
}

bool isEchoRequest(std::span<const std::uint8_t> icmp, std::uint16_t identifier, std::uint16_t sequence)
{
    return icmp.size() >= kIcmpHeaderSize && icmp[0] == kIcmpEchoRequest && icmp[1] == 0 &&
           readBigEndian16(icmp, 4) == identifier && readBigEndian16(icmp, 6) == sequence;
}

} // namespace

// Read with memcpy, as the bytes need not lie where a header may be read in place.
std::vector<ControlMessage> controlMessages(std::span<const std::uint8_t> control)
{
    std::vector<ControlMessage> messages;
    std::size_t at = 0;
    while (control.size() - at >= sizeof(cmsghdr)) {
        cmsghdr header;
        std::memcpy(&header, control.data() + at, sizeof header);
        if (header.cmsg_len < CMSG_LEN(0) || header.cmsg_len > control.size() - at)
            break;
        messages.push_back({header.cmsg_level, header.cmsg_type,
                            control.subspan(at + CMSG_LEN(0), header.cmsg_len - CMSG_LEN(0))});
        if (CMSG_ALIGN(header.cmsg_len) >= control.size() - at)
            break;
        at += CMSG_ALIGN(header.cmsg_len);
    }
    return messages;
}

std::uint16_t internetChecksum(std::span<const std::uint8_t> bytes)
{
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2)
        sum += static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    if (i < bytes.size())
        sum += static_cast<std::uint32_t>(bytes[i] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

std::vector<std::uint8_t> buildEchoRequest(std::uint16_t identifier, std::uint16_t sequence,
                                           std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> message(kIcmpHeaderSize + data.size(), 0);
    message[0] = kIcmpEchoRequest;
    writeBigEndian16(message, 4, identifier);
    writeBigEndian16(message, 6, sequence);
    if (!data.empty())
        std::memcpy(message.data() + kIcmpHeaderSize, data.data(), data.size());
    writeBigEndian16(message, 2, internetChecksum(message));
    return message;
}

EchoMatch matchRawPacket(std::span<const std::uint8_t> packet, std::uint32_t destination, std::uint16_t identifier,
                         std::uint16_t sequence)
{
    EchoMatch match;
    IpPacket ip;
    if (!splitIpPacket(packet, ip) || ip.protocol != kProtocolIcmp || ip.payload.size() < kIcmpHeaderSize)
        return match;
    const auto icmp = ip.payload;
    const std::uint8_t type = icmp[0];

    if (type == kIcmpEchoReply) {
        if (icmp[1] != 0 || readBigEndian16(icmp, 4) != identifier || readBigEndian16(icmp, 6) != sequence)
            return match;
        match.kind = EchoMatch::Kind::Reply;
        match.data.assign(icmp.begin() + kIcmpHeaderSize, icmp.end());
    } else if (type == kIcmpTimeExceeded || type == kIcmpDestinationUnreachable) {
        // The error quotes the IP header of the request it is about and at least the first
        // eight bytes of its ICMP message: enough for identifier and sequence.
        IpPacket quoted;
        if (!splitIpPacket(icmp.subspan(kIcmpHeaderSize), quoted) || quoted.protocol != kProtocolIcmp ||
            quoted.destination != destination || !isEchoRequest(quoted.payload, identifier, sequence))
            return match;
        match.kind = type == kIcmpTimeExceeded ? EchoMatch::Kind::TimeExceeded : EchoMatch::Kind::Unreachable;
    } else {
        return match;
    }
    match.from = ip.source;
    match.code = icmp[1];
    match.ttl = ip.ttl;
    match.tos = ip.tos;
    return match;
}

std::optional<std::uint16_t> answeredSequence(std::span<const std::uint8_t> packet, std::uint16_t identifier)
{
    IpPacket ip;
    if (!splitIpPacket(packet, ip) || ip.protocol != kProtocolIcmp || ip.payload.size() < kIcmpHeaderSize)
        return std::nullopt;
    std::span<const std::uint8_t> echo = ip.payload;
    if (echo[0] == kIcmpTimeExceeded || echo[0] == kIcmpDestinationUnreachable) {
        IpPacket quoted;
        if (!splitIpPacket(echo.subspan(kIcmpHeaderSize), quoted) || quoted.protocol != kProtocolIcmp ||
            quoted.payload.size() < kIcmpHeaderSize || quoted.payload[0] != kIcmpEchoRequest)
            return std::nullopt;
        echo = quoted.payload;
    } else if (echo[0] != kIcmpEchoReply) {
        return std::nullopt;
    }
    if (readBigEndian16(echo, 4) != identifier)
        return std::nullopt;
    return readBigEndian16(echo, 6);
}

EchoMatch matchDatagramReply(std::span<const std::uint8_t> message, std::uint16_t sequence)
{
    EchoMatch match;
    if (message.size() < kIcmpHeaderSize || message[0] != kIcmpEchoReply || message[1] != 0 ||
        readBigEndian16(message, 6) != sequence)
        return match;
    match.kind = EchoMatch::Kind::Reply;
    match.data.assign(message.begin() + kIcmpHeaderSize, message.end());
    return match;
}

bool quotesOurRequest(std::span<const std::uint8_t> quoted, std::uint16_t sequence)
{
    return quoted.size() >= kIcmpHeaderSize && quoted[0] == kIcmpEchoRequest && readBigEndian16(quoted, 6) == sequence;
}

EchoMatch matchQueuedError(std::span<const std::uint8_t> control, std::span<const std::uint8_t> quoted,
                           std::uint16_t sequence)
{
    EchoMatch match;
    for (const ControlMessage& message : controlMessages(control)) {
        if (message.level != IPPROTO_IP || message.type != IP_RECVERR)
            continue;
        // The kernel puts the offender's address right after the error.
        sock_extended_err error{};
        sockaddr_in offender{};
        if (message.data.size() < sizeof error + sizeof offender)
            return match;
        std::memcpy(&error, message.data.data(), sizeof error);
        std::memcpy(&offender, message.data.data() + sizeof error, sizeof offender);
        // Errors the host makes up itself (a failed neighbour lookup, a too-big packet) quote no
        // request; only answers from the network count here.
        if (error.ee_origin != SO_EE_ORIGIN_ICMP || !quotesOurRequest(quoted, sequence))
            return match;
        if (error.ee_type != kIcmpTimeExceeded && error.ee_type != kIcmpDestinationUnreachable)
            return match;
        match.kind = error.ee_type == kIcmpTimeExceeded ? EchoMatch::Kind::TimeExceeded : EchoMatch::Kind::Unreachable;
        match.from = offender.sin_family == AF_INET ? offender.sin_addr.s_addr : 0;
        match.code = error.ee_code;
        return match;
    }
    return match;
}

void readReplyControl(std::span<const std::uint8_t> control, EchoMatch& reply)
{
    for (const ControlMessage& message : controlMessages(control)) {
        if (message.level != IPPROTO_IP)
            continue;
        if (message.type == IP_TTL && message.data.size() >= sizeof(int)) {
            int ttl = 0;
            std::memcpy(&ttl, message.data.data(), sizeof ttl);
            reply.ttl = static_cast<std::uint8_t>(ttl);
        } else if (message.type == IP_TOS && !message.data.empty()) {
            reply.tos = message.data[0];
        }
    }
}

} // namespace platform
