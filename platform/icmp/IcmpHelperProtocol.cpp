#include "platform/icmp/IcmpHelperProtocol.h"

#include "platform/base/WinsockErrors.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform::icmp_helper {

namespace {

std::uint32_t readNumber(const std::uint8_t* at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

void writeNumber(std::uint8_t* at, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

using AddressBytes = std::array<std::uint8_t, 16>;

std::uint32_t ipv4Address(const std::uint8_t* at)
{
    std::uint32_t address;
    std::memcpy(&address, at, sizeof address);
    return address;
}

bool allZero(std::span<const std::uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0; });
}

// A probe of either family as the request header lays it out.
struct WireProbe {
    Family family = Family::Ipv4;
    AddressBytes destination{};
    std::uint32_t scopeId = 0;
    std::uint32_t timeoutMs = 0;
    std::uint8_t ttl = 0, tos = 0, flags = 0;
    std::span<const std::uint8_t> options, data;
};

WireProbe wireProbe(const IcmpProbe& probe)
{
    if (!probe.destination.isIpv6())
        return {Family::Ipv4, probe.destination.bytes(), 0, probe.timeoutMs, probe.ttl, probe.tos, probe.flags,
                probe.options, probe.data};
    return {Family::Ipv6, probe.destination.bytes(), probe.scopeId, probe.timeoutMs, probe.ttl, probe.tos,
            static_cast<std::uint8_t>(probe.flags & kDontFragment), {}, probe.data};
}

std::vector<std::uint8_t> requestBytes(std::uint32_t identifier, const WireProbe& probe)
{
    // Lists longer than their size fields hold are cut to fit, so that the payload always
    // matches the header; the helper refuses sizes that large anyway.
    const std::size_t optionBytes = std::min<std::size_t>(probe.options.size(), 0xff);
    const std::size_t dataBytes = std::min<std::size_t>(probe.data.size(), 0xffff);
    std::vector<std::uint8_t> bytes(kHeaderSize + optionBytes + dataBytes);
    writeNumber(&bytes[0], kVersion, 2);
    bytes[2] = static_cast<std::uint8_t>(probe.family);
    writeNumber(&bytes[4], identifier, 4);
    std::copy(probe.destination.begin(), probe.destination.end(), bytes.begin() + 8);
    writeNumber(&bytes[24], probe.scopeId, 4);
    writeNumber(&bytes[28], probe.timeoutMs, 4);
    bytes[32] = probe.ttl;
    bytes[33] = probe.tos;
    bytes[34] = probe.flags;
    bytes[35] = static_cast<std::uint8_t>(optionBytes);
    writeNumber(&bytes[36], static_cast<std::uint32_t>(dataBytes), 2);
    std::copy_n(probe.options.begin(), optionBytes, bytes.begin() + kHeaderSize);
    std::copy_n(probe.data.begin(), dataBytes, bytes.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + optionBytes));
    return bytes;
}

// Options a raw socket would put on the wire for anyone who asks: record route and timestamp
// only tell where the echo went. Source routes and security labels are refused.
constexpr std::uint8_t kOptionEnd = 0;
constexpr std::uint8_t kOptionNoOperation = 1;
constexpr std::uint8_t kOptionRecordRoute = 7;
constexpr std::uint8_t kOptionTimestamp = 68;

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
        if (at + 1 >= options.size())
            return false;
        const std::size_t length = options[at + 1];
        const std::size_t shortest = type == kOptionRecordRoute ? 3 : 4;
        if (length < shortest || length > options.size() - at)
            return false;
        at += length;
    }
    return true;
}

std::vector<std::uint8_t> answerBytes(std::uint8_t kind, std::uint32_t identifier, const IcmpOutcome& outcome,
                                      Family family)
{
    const std::size_t dataBytes = std::min<std::size_t>(outcome.data.size(), 0xffff);
    std::vector<std::uint8_t> bytes(kHeaderSize + dataBytes);
    writeNumber(&bytes[0], kVersion, 2);
    bytes[2] = kind;
    bytes[3] = outcome.code;
    writeNumber(&bytes[4], identifier, 4);
    // An answerer of the other family (none answered: 0) would not fit the family's layout.
    const AddressBytes from = outcome.from.isIpv6() == (family == Family::Ipv6) ? outcome.from.bytes() : AddressBytes{};
    std::copy(from.begin(), from.end(), bytes.begin() + 8);
    writeNumber(&bytes[24], outcome.roundTripUs, 4);
    bytes[28] = outcome.ttl;
    bytes[29] = outcome.tos;
    writeNumber(&bytes[30], static_cast<std::uint32_t>(dataBytes), 2);
    writeNumber(&bytes[32], static_cast<std::uint32_t>(outcome.error), 4);
    bytes[36] = static_cast<std::uint8_t>(family);
    std::copy_n(outcome.data.begin(), dataBytes, bytes.begin() + kHeaderSize);
    return bytes;
}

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
    header.identifier = readNumber(&bytes[4], 4);
    header.optionBytes = bytes[35];
    header.dataBytes = readNumber(&bytes[36], 2);
    const auto destination = bytes.subspan<8, 16>();
    const std::uint32_t scopeId = readNumber(&bytes[24], 4);
    const std::uint32_t timeoutMs = readNumber(&bytes[28], 4);
    const std::uint8_t flags = bytes[34];

    if (bytes[3] != 0 || readNumber(&bytes[38], 2) != 0)
        return Refusal::ReservedNotZero;
    std::size_t mostPacketBytes = kMaxPacketBytes;
    if (bytes[2] == static_cast<std::uint8_t>(Family::Ipv4)) {
        // An IPv4 destination is 4 bytes and has no scope.
        if (!allZero(destination.subspan(4)) || scopeId != 0)
            return Refusal::ReservedNotZero;
        header.probe.destination = ipv4Address(destination.data());
    } else if (bytes[2] == static_cast<std::uint8_t>(Family::Ipv6)) {
        Ipv6Address address{};
        std::copy(destination.begin(), destination.end(), address.begin());
        header.probe.destination = address;
        header.probe.scopeId = scopeId;
        mostPacketBytes = kMaxPacket6Bytes;
    } else {
        return Refusal::UnknownFamily;
    }

    IcmpProbe& probe = header.probe;
    probe.timeoutMs = timeoutMs;
    probe.ttl = bytes[32];
    probe.tos = bytes[33];
    probe.flags = flags;

    if (header.identifier == 0)
        return Refusal::NoIdentifier;
    if (allZero(destination))
        return Refusal::NoDestination;
    if (timeoutMs == 0 || timeoutMs > kMaxTimeoutMs)
        return Refusal::TimeoutOutOfRange;
    const bool ipv6 = header.family() == Family::Ipv6;
    const std::uint8_t knownFlags = ipv6 ? kDontFragment : kKnownFlags;
    if ((flags & ~knownFlags) != 0)
        return Refusal::UnknownFlags;
    if (header.optionBytes > kMaxOptionBytes)
        return Refusal::OptionsTooLong;
    if (ipv6 && header.optionBytes != 0)
        return Refusal::OptionNotAllowed;
    if (header.dataBytes > mostPacketBytes - header.optionBytes)
        return Refusal::DataTooLong;
    return std::nullopt;
}

std::optional<Refusal> takeRequestPayload(std::span<const std::uint8_t> payload, RequestHeader& header)
{
    if (payload.size() != header.payloadBytes())
        return Refusal::DataTooLong;
    const auto options = payload.first(header.optionBytes);
    const auto data = payload.subspan(header.optionBytes);
    // An IPv6 header carries no option bytes: readRequestHeader has refused them already.
    if (!header.probe.destination.isIpv6() && !optionsAllowed(options))
        return Refusal::OptionNotAllowed;
    header.probe.options.assign(options.begin(), options.end());
    header.probe.data.assign(data.begin(), data.end());
    return std::nullopt;
}

std::vector<std::uint8_t> encodeRequest(std::uint32_t identifier, const IcmpProbe& probe)
{
    return requestBytes(identifier, wireProbe(probe));
}

std::vector<std::uint8_t> encodeAnswer(std::uint32_t identifier, const IcmpOutcome& outcome, Family family)
{
    return answerBytes(static_cast<std::uint8_t>(outcome.kind), identifier, outcome, family);
}

std::vector<std::uint8_t> encodeRefusal(std::uint32_t identifier, Refusal refusal)
{
    IcmpOutcome outcome;
    outcome.kind = IcmpOutcome::Kind::Failed;
    outcome.error = refusalError(refusal);
    outcome.code = static_cast<std::uint8_t>(refusal);
    return answerBytes(kAnswerRefused, identifier, outcome, Family::Ipv4);
}

std::vector<std::uint8_t> encodeGreeting(int error)
{
    IcmpOutcome outcome;
    outcome.error = error;
    return answerBytes(error == 0 ? kAnswerReady : static_cast<std::uint8_t>(IcmpOutcome::Kind::Failed), 0, outcome,
                       Family::Ipv4);
}

bool readAnswerHeader(std::span<const std::uint8_t, kHeaderSize> bytes, AnswerHeader& header)
{
    header = AnswerHeader{};
    if (readNumber(&bytes[0], 2) != kVersion || bytes[2] > kAnswerReady || !allZero(bytes.subspan<37, 3>()))
        return false;
    const auto from = bytes.subspan<8, 16>();
    if (bytes[36] == static_cast<std::uint8_t>(Family::Ipv6)) {
        header.family = Family::Ipv6;
        Ipv6Address address{};
        std::copy(from.begin(), from.end(), address.begin());
        header.outcome.from = address;
    } else if (bytes[36] == static_cast<std::uint8_t>(Family::Ipv4) && allZero(from.subspan(4))) {
        header.outcome.from = ipv4Address(from.data());
    } else {
        return false;
    }
    header.kind = bytes[2];
    header.identifier = readNumber(&bytes[4], 4);
    header.dataBytes = readNumber(&bytes[30], 2);
    IcmpOutcome& outcome = header.outcome;
    outcome.kind = header.kind <= static_cast<std::uint8_t>(IcmpOutcome::Kind::Failed)
                       ? static_cast<IcmpOutcome::Kind>(header.kind)
                       : IcmpOutcome::Kind::Failed;
    outcome.code = bytes[3];
    outcome.roundTripUs = readNumber(&bytes[24], 4);
    outcome.ttl = bytes[28];
    outcome.tos = bytes[29];
    outcome.error = static_cast<int>(readNumber(&bytes[32], 4));
    return true;
}

} // namespace platform::icmp_helper
