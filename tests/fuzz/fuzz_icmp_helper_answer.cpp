// What the program reads from its ICMP helper, answer after answer, as its reader thread reads
// them: a helper that misbehaves must not make the program read past an answer or take one
// answer for another. An answer of an outcome kind is written back to the very bytes it came from.
#include "FuzzInput.h"

#include "platform/icmp/IcmpHelperProtocol.h"

using namespace platform;
using namespace platform::icmp_helper;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::span<const std::uint8_t> input(data, size);
    while (input.size() >= kHeaderSize) {
        AnswerHeader header;
        if (!readAnswerHeader(input.first<kHeaderSize>(), header))
            break; // the program stops reading from such a helper
        fuzz::require(header.dataBytes <= 0xffff, "echoed data is bounded by its size field");
        fuzz::require(header.kind <= kAnswerReady, "only known kinds are read");
        if (input.size() < kHeaderSize + header.dataBytes)
            break;
        const auto whole = input.first(kHeaderSize + header.dataBytes);
        input = input.subspan(whole.size());
        if (header.kind > static_cast<std::uint8_t>(IcmpOutcome::Kind::Failed))
            continue;
        IcmpOutcome outcome = header.outcome;
        outcome.data.assign(whole.begin() + kHeaderSize, whole.end());
        const auto written = encodeAnswer(header.identifier, outcome, header.family);
        fuzz::require(std::equal(written.begin(), written.end(), whole.begin(), whole.end()),
                      "an answer is written back to its own bytes");
    }
    return 0;
}
