// What the ICMP helper reads from its parent, request after request of either family, as the
// helper reads it: the one place where bytes from an unprivileged program reach a privileged one. An accepted request
// stays within every limit and is written back to the very bytes it came from; the reader never
// takes a byte beyond what the header announces.
#include "FuzzInput.h"

#include "platform/icmp/IcmpHelperProtocol.h"

#include <algorithm>
#include <variant>

using namespace platform;
using namespace platform::icmp_helper;

namespace {

void checkAccepted(const RequestHeader& request, std::span<const std::uint8_t> bytes)
{
    fuzz::require(request.identifier != 0, "an accepted request names itself");
    fuzz::require(request.timeoutMs() >= 1 && request.timeoutMs() <= kMaxTimeoutMs, "an accepted time-out is in range");
    const IcmpProbe& probe = request.probe;
    if (request.family() == Family::Ipv4) {
        fuzz::require(probe.destination != 0, "an accepted request names a host");
        fuzz::require((probe.flags & ~kKnownFlags) == 0, "an accepted request asks for known flags only");
        fuzz::require(probe.options.size() <= kMaxOptionBytes, "accepted options fit an IP header");
        fuzz::require(probe.options.size() + probe.data.size() <= kMaxPacketBytes, "an accepted echo fits a datagram");
    } else {
        const Ipv6Address& destination = probe.destination.bytes();
        fuzz::require(std::any_of(destination.begin(), destination.end(), [](auto b) { return b != 0; }),
                      "an accepted IPv6 request names a host");
        fuzz::require(request.optionBytes == 0, "an accepted IPv6 request carries no IP options");
        fuzz::require(probe.data.size() <= kMaxPacket6Bytes, "an accepted IPv6 echo fits a packet");
    }
    const auto written = encodeRequest(request.identifier, request.probe);
    fuzz::require(std::equal(written.begin(), written.end(), bytes.begin(), bytes.end()),
                  "an accepted request is written back to its own bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::span<const std::uint8_t> input(data, size);
    while (input.size() >= kHeaderSize) {
        RequestHeader request;
        const auto refused = readRequestHeader(input.first<kHeaderSize>(), request);
        if (refused == Refusal::WrongVersion)
            break;
        fuzz::require(request.payloadBytes() <= 0xff + 0xffff, "a payload is bounded by its size fields");
        if (input.size() < kHeaderSize + request.payloadBytes())
            break;
        const auto whole = input.first(kHeaderSize + request.payloadBytes());
        input = input.subspan(whole.size());
        if (refused)
            continue;
        if (!takeRequestPayload(whole.subspan(kHeaderSize), request))
            checkAccepted(request, whole);
    }
    return 0;
}
