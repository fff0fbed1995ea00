// What the ICMP sockets hand over: a raw IPv4 packet, a datagram socket's ICMP message, and an
// error from a datagram socket's queue with the control data that came with it. Fields, taken from
// the end of the input: the destination (4 bytes), identifier and sequence (2 each) of the waiting
// request, then the length of the control data (1), which starts the input; the packet follows it.
#include "FuzzInput.h"

#include "platform/icmp/IcmpEchoPacket.h"

#include <optional>

namespace {

using platform::EchoMatch;
using Packet = std::span<const std::uint8_t>;

struct Waiting {
    std::uint32_t destination;
    std::uint16_t identifier;
    std::uint16_t sequence;
};

bool sameMatch(const EchoMatch& a, const EchoMatch& b)
{
    return a.kind == b.kind && a.from == b.from && a.code == b.code && a.ttl == b.ttl && a.tos == b.tos &&
           a.data == b.data;
}

bool isNothing(const EchoMatch& match)
{
    return sameMatch(match, EchoMatch{});
}

// The length an IPv4 header gives its packet, when it is one the packet can hold.
std::optional<std::size_t> totalLength(Packet packet)
{
    if (packet.size() < 20 || (packet[0] >> 4) != 4)
        return std::nullopt;
    const std::size_t total = static_cast<std::size_t>(packet[2] << 8 | packet[3]);
    const std::size_t header = static_cast<std::size_t>(packet[0] & 0x0F) * 4;
    if (header < 20 || total < header || total > packet.size())
        return std::nullopt;
    return total;
}

void rawPacket(Packet packet, const Waiting& waiting)
{
    const EchoMatch match = platform::matchRawPacket(packet, waiting.destination, waiting.identifier, waiting.sequence);
    fuzz::require(match.kind != EchoMatch::Kind::NotOurs || isNothing(match), "a packet not ours says nothing");
    fuzz::require(match.data.size() <= packet.size(), "echoed data comes from the packet");
    // The helper finds the waiting request by the sequence a packet answers, then matches it.
    if (match.kind != EchoMatch::Kind::NotOurs)
        fuzz::require(platform::answeredSequence(packet, waiting.identifier) == waiting.sequence,
                      "a packet that answers a request names its sequence");
    // What a socket reads beyond the IP total length is no part of the packet.
    if (const auto total = totalLength(packet)) {
        const EchoMatch cut =
            platform::matchRawPacket(packet.first(*total), waiting.destination, waiting.identifier, waiting.sequence);
        fuzz::require(sameMatch(cut, match), "bytes after the total length change nothing");
    }
}

void datagramMessage(Packet message, Packet control, std::uint16_t sequence)
{
    EchoMatch reply = platform::matchDatagramReply(message, sequence);
    fuzz::require(reply.kind != EchoMatch::Kind::NotOurs || isNothing(reply), "a message not ours says nothing");
    platform::readReplyControl(control, reply);

    const EchoMatch error = platform::matchQueuedError(control, message, sequence);
    fuzz::require(error.kind == EchoMatch::Kind::NotOurs || platform::quotesOurRequest(message, sequence),
                  "a queued error counts only when it quotes our request");
    fuzz::require(error.data.empty(), "a queued error echoes no data");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    Waiting waiting{};
    waiting.destination = input.ConsumeIntegral<std::uint32_t>();
    waiting.identifier = input.ConsumeIntegral<std::uint16_t>();
    waiting.sequence = input.ConsumeIntegral<std::uint16_t>();
    const std::vector<std::uint8_t> control = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegral<std::uint8_t>());
    const std::vector<std::uint8_t> packet = input.ConsumeRemainingBytes<std::uint8_t>();

    rawPacket(packet, waiting);
    datagramMessage(packet, control, waiting.sequence);
    return 0;
}
