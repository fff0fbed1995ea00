// What the ICMPv6 sockets hand over: a message as a raw socket reads it (from a source), a
// datagram socket's reply, and an error from a datagram socket's queue with its control data.
// Fields, from the start of the input: the source and the destination of the waiting request (16
// bytes each), its identifier and sequence (2 each), the length of the control data (1) and the
// control data; the message follows.
#include "FuzzInput.h"

#include "platform/icmp/Icmp6EchoPacket.h"

namespace {

using platform::EchoMatch;
using platform::Ipv6Address;
using Message = std::span<const std::uint8_t>;

bool isNothing(const EchoMatch& match)
{
    const EchoMatch nothing;
    return match.kind == nothing.kind && match.from == nothing.from && match.code == nothing.code &&
           match.ttl == nothing.ttl && match.tos == nothing.tos && match.data.empty();
}

Ipv6Address addressFrom(FuzzedDataProvider& input)
{
    Ipv6Address address{};
    for (std::uint8_t& byte : address)
        byte = input.ConsumeIntegral<std::uint8_t>();
    return address;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const Ipv6Address source = addressFrom(input);
    const Ipv6Address destination = addressFrom(input);
    const auto identifier = input.ConsumeIntegral<std::uint16_t>();
    const auto sequence = input.ConsumeIntegral<std::uint16_t>();
    const std::vector<std::uint8_t> control = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegral<std::uint8_t>());
    const std::vector<std::uint8_t> message = input.ConsumeRemainingBytes<std::uint8_t>();

    const EchoMatch raw = platform::matchRaw6Message(message, source, destination, identifier, sequence);
    fuzz::require(raw.kind != EchoMatch::Kind::NotOurs || isNothing(raw), "a message not ours says nothing");
    fuzz::require(raw.data.size() <= message.size(), "echoed data comes from the message");
    // The helper finds the waiting request by the sequence a message answers, then matches it.
    if (raw.kind != EchoMatch::Kind::NotOurs) {
        fuzz::require(platform::answeredSequence6(message, identifier) == sequence,
                      "a message that answers a request names its sequence");
        fuzz::require(raw.from == source, "an answer comes from the message's source");
    }

    EchoMatch reply = platform::matchDatagram6Reply(message, sequence);
    fuzz::require(reply.kind == EchoMatch::Kind::NotOurs || reply.kind == EchoMatch::Kind::Reply,
                  "a datagram socket's message is a reply or nothing");
    fuzz::require(reply.kind != EchoMatch::Kind::NotOurs || isNothing(reply), "a message not ours says nothing");
    platform::readReply6Control(control, reply);

    const EchoMatch error = platform::matchQueued6Error(control, message, sequence);
    fuzz::require(error.kind != EchoMatch::Kind::Reply, "a queued error is no reply");
    fuzz::require(error.data.empty(), "a queued error echoes no data");
    return 0;
}
