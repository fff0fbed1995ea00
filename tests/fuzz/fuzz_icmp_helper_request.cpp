// What the ICMP helper reads from its parent, request after request, as the helper reads it: the
// one place where bytes from an unprivileged program reach a privileged one. An accepted request
// stays within every limit and is written back to the very bytes it came from; the reader never
// takes a byte beyond what the header announces.
#include "FuzzInput.h"

#include "platform/IcmpHelperProtocol.h"

using namespace platform;
using namespace platform::icmp_helper;

namespace {

void checkAccepted(const RequestHeader& request, std::span<const std::uint8_t> bytes)
{
    const IcmpProbe& probe = request.probe;
    fuzz::require(request.identifier != 0 && probe.destination != 0, "an accepted request names itself and a host");
    fuzz::require(probe.timeoutMs >= 1 && probe.timeoutMs <= kMaxTimeoutMs, "an accepted time-out is in range");
    fuzz::require((probe.flags & ~kKnownFlags) == 0, "an accepted request asks for known flags only");
    fuzz::require(probe.options.size() <= kMaxOptionBytes, "accepted options fit an IP header");
    fuzz::require(probe.options.size() + probe.data.size() <= kMaxPacketBytes, "an accepted echo fits a datagram");
    const auto written = encodeRequest(request.identifier, probe);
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
