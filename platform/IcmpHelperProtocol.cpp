/*
 * Packs echo requests, answers, refusals and the greeting into bytes and unpacks the headers
 * again, with no state kept between calls. A request is read in two steps: readRequestHeader
 * checks the fixed header and yields the payload sizes, then takeRequestPayload checks and stores
 * the bytes that follow. Everything sent back goes through answerBytes, so answers, refusals and
 * greetings share one layout, which readAnswerHeader takes apart.
 */
#include "platform/IcmpHelperProtocol.h"

#include "platform/WinsockErrors.h"

#include <algorithm>
#include <cstring>

namespace platform::icmp_helper {

namespace {

// Starts at the last byte, the most significant one: bytes 34 12 (hex) with size 2 give 0x12
// first, then 0x1234. Sizes above 4 would shift the upper bytes out.
std::uint32_t readNumber(const std::uint8_t* at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

// Bits beyond the given size are dropped silently, so callers limit the value first.
void writeNumber(std::uint8_t* at, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t readAddress(const std::uint8_t* at)
{
    std::uint32_t address;
    // Copying the bytes unchanged keeps network order on any host, and the source needs no
    // alignment.
    std::memcpy(&address, at, sizeof address);
    return address;
}

void writeAddress(std::uint8_t* at, std::uint32_t address)
{
    std::memcpy(at, &address, sizeof address);
}

// Options a raw socket would put on the wire for anyone who asks: record route and timestamp
// only tell where the echo went. Source routes and security labels are refused.
constexpr std::uint8_t kOptionEnd = 0;
constexpr std::uint8_t kOptionNoOperation = 1;
constexpr std::uint8_t kOptionRecordRoute = 7;
constexpr std::uint8_t kOptionTimestamp = 68;

// Walks the list option by option: 1, 7, 3, 4 steps over the single no-operation byte, then over
// three bytes of record route, and ends exactly at the list's size. An empty list is allowed.
bool optionsAllowed(std::span<const std::uint8_t> options)
{
    std::size_t at = 0;
    while (at < options.size()) {
        const std::uint8_t type = options[at];
        if (type == kOptionEnd)
            return true;
        if (type == kOptionNoOperation) {
            ++at;
            continue;
        }
        if (type != kOptionRecordRoute && type != kOptionTimestamp)
            return false;
        // The length byte must lie inside the list before it is read.
        if (at + 1 >= options.size())
            return false;
        const std::size_t length = options[at + 1];
        // Record route has at least type, length and pointer; timestamp has one byte more. The
        // minimum also keeps the loop moving, since a length of 0 would never advance it.
        const std::size_t shortest = type == kOptionRecordRoute ? 3 : 4;
        if (length < shortest || length > options.size() - at)
            return false;
        at += length;
    }
    return true;
}

std::vector<std::uint8_t> answerBytes(std::uint8_t kind, std::uint32_t identifier, const IcmpOutcome& outcome)
{
    // The size field has two bytes, so longer data is cut at 65535 and the field still matches
    // what follows.
    const std::size_t dataBytes = std::min<std::size_t>(outcome.data.size(), 0xffff);
    std::vector<std::uint8_t> bytes(kHeaderSize + dataBytes);
    writeNumber(&bytes[0], kVersion, 2);
    bytes[2] = kind;
    bytes[3] = outcome.code;
    writeNumber(&bytes[4], identifier, 4);
    writeAddress(&bytes[8], outcome.from);
    writeNumber(&bytes[12], outcome.roundTripUs, 4);
    bytes[16] = outcome.ttl;
    bytes[17] = outcome.tos;
    writeNumber(&bytes[18], static_cast<std::uint32_t>(dataBytes), 2);
    writeNumber(&bytes[20], static_cast<std::uint32_t>(outcome.error), 4);
    std::copy_n(outcome.data.begin(), dataBytes, bytes.begin() + kHeaderSize);
    return bytes;
}

// encodeAnswer writes the outcome kind as its plain number, so a kind added after Failed would
// collide with kAnswerRefused.
static_assert(static_cast<std::uint8_t>(IcmpOutcome::Kind::Failed) + 1 == kAnswerRefused,
              "answer kinds follow the outcome kinds");

} // namespace

int refusalError(Refusal refusal)
{
    switch (refusal) {
    case Refusal::OptionsTooLong:
    case Refusal::DataTooLong:
        return wsa::kMessageTooLong;
    default:
        return wsa::kInvalidArgument;
    }
}

std::optional<Refusal> readRequestHeader(std::span<const std::uint8_t, kHeaderSize> bytes, RequestHeader& header)
{
    header = RequestHeader{};
    if (readNumber(&bytes[0], 2) != kVersion)
        return Refusal::WrongVersion;
    // All fields are read before the remaining checks, so that a refusal can repeat the identifier
    // and the reader knows how much payload to skip.
    header.identifier = readNumber(&bytes[4], 4);
    header.probe.destination = readAddress(&bytes[8]);
    header.probe.timeoutMs = readNumber(&bytes[12], 4);
    header.probe.ttl = bytes[16];
    header.probe.tos = bytes[17];
    header.probe.flags = bytes[18];
    header.optionBytes = bytes[19];
    header.dataBytes = readNumber(&bytes[20], 2);

    if (readNumber(&bytes[2], 2) != 0 || readNumber(&bytes[22], 2) != 0)
        return Refusal::ReservedNotZero;
    if (header.identifier == 0)
        return Refusal::NoIdentifier;
    if (header.probe.destination == 0)
        return Refusal::NoDestination;
    if (header.probe.timeoutMs == 0 || header.probe.timeoutMs > kMaxTimeoutMs)
        return Refusal::TimeoutOutOfRange;
    if ((header.probe.flags & ~kKnownFlags) != 0)
        return Refusal::UnknownFlags;
    if (header.optionBytes > kMaxOptionBytes)
        return Refusal::OptionsTooLong;
    // The option size is at most 40 by now, so the subtraction cannot wrap: with 40 option bytes,
    // up to 65467 data bytes pass.
    if (header.dataBytes > kMaxPacketBytes - header.optionBytes)
        return Refusal::DataTooLong;
    return std::nullopt;
}

std::optional<Refusal> takeRequestPayload(std::span<const std::uint8_t> payload, RequestHeader& header)
{
    // A payload that is too short is refused here as well, which keeps the two slices below within
    // bounds.
    if (payload.size() != header.payloadBytes())
        return Refusal::DataTooLong;
    const auto options = payload.first(header.optionBytes);
    if (!optionsAllowed(options))
        return Refusal::OptionNotAllowed;
    // The bytes are copied, so the caller may reuse its payload buffer afterwards.
    header.probe.options.assign(options.begin(), options.end());
    const auto data = payload.subspan(header.optionBytes);
    header.probe.data.assign(data.begin(), data.end());
    return std::nullopt;
}

std::vector<std::uint8_t> encodeRequest(std::uint32_t identifier, const IcmpProbe& probe)
{
    // Lists longer than their size fields hold are cut to fit, so that the payload always
    // matches the header; the helper refuses sizes that large anyway.
    const std::size_t optionBytes = std::min<std::size_t>(probe.options.size(), 0xff);
    const std::size_t dataBytes = std::min<std::size_t>(probe.data.size(), 0xffff);
    // The vector starts zeroed, which leaves both reserved fields at the 0 that readRequestHeader
    // insists on.
    std::vector<std::uint8_t> bytes(kHeaderSize + optionBytes + dataBytes);
    writeNumber(&bytes[0], kVersion, 2);
    writeNumber(&bytes[4], identifier, 4);
    writeAddress(&bytes[8], probe.destination);
    writeNumber(&bytes[12], probe.timeoutMs, 4);
    bytes[16] = probe.ttl;
    bytes[17] = probe.tos;
    bytes[18] = probe.flags;
    bytes[19] = static_cast<std::uint8_t>(optionBytes);
    writeNumber(&bytes[20], static_cast<std::uint32_t>(dataBytes), 2);
    std::copy_n(probe.options.begin(), optionBytes, bytes.begin() + kHeaderSize);
    std::copy_n(probe.data.begin(), dataBytes, bytes.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + optionBytes));
    return bytes;
}

std::vector<std::uint8_t> encodeAnswer(std::uint32_t identifier, const IcmpOutcome& outcome)
{
    return answerBytes(static_cast<std::uint8_t>(outcome.kind), identifier, outcome);
}

std::vector<std::uint8_t> encodeRefusal(std::uint32_t identifier, Refusal refusal)
{
    IcmpOutcome outcome;
    outcome.kind = IcmpOutcome::Kind::Failed;
    outcome.error = refusalError(refusal);
    // The code byte carries the number of the refusal instead of an ICMP code: OptionsTooLong
    // travels as 6, with the message-too-long error beside it.
    outcome.code = static_cast<std::uint8_t>(refusal);
    return answerBytes(kAnswerRefused, identifier, outcome);
}

std::vector<std::uint8_t> encodeGreeting(int error)
{
    IcmpOutcome outcome;
    outcome.error = error;
    // No accepted request has identifier 0, so the greeting cannot be taken for the answer to one.
    return answerBytes(error == 0 ? kAnswerReady : static_cast<std::uint8_t>(IcmpOutcome::Kind::Failed), 0, outcome);
}

bool readAnswerHeader(std::span<const std::uint8_t, kHeaderSize> bytes, AnswerHeader& header)
{
    header = AnswerHeader{};
    if (readNumber(&bytes[0], 2) != kVersion || bytes[2] > kAnswerReady)
        return false;
    header.kind = bytes[2];
    header.identifier = readNumber(&bytes[4], 4);
    header.dataBytes = readNumber(&bytes[18], 2);
    IcmpOutcome& outcome = header.outcome;
    // Refused and ready have no outcome kind of their own and both become Failed here; header.kind
    // still tells them apart, so a greeting has to be judged by that.
    outcome.kind = header.kind <= static_cast<std::uint8_t>(IcmpOutcome::Kind::Failed)
                       ? static_cast<IcmpOutcome::Kind>(header.kind)
                       : IcmpOutcome::Kind::Failed;
    outcome.code = bytes[3];
    outcome.from = readAddress(&bytes[8]);
    outcome.roundTripUs = readNumber(&bytes[12], 4);
    outcome.ttl = bytes[16];
    outcome.tos = bytes[17];
    // The error crosses as its 32-bit pattern, and the cast restores the sign: 0xffffffff becomes
    // -1.
    outcome.error = static_cast<int>(readNumber(&bytes[20], 4));
    return true;
}

} // namespace platform::icmp_helper
