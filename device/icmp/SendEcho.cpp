#include "device/icmp/SendEcho.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

thread_local std::uint32_t lastError = 0;

constexpr int kWsaInvalidArgument = 10022;

// The request record is little-endian whatever this machine is.
void putLittleEndian(std::uint8_t* at, std::uint32_t value, unsigned width)
{
    for (unsigned i = 0; i < width; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t getLittleEndian(const std::uint8_t* at, unsigned width)
{
    std::uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return value;
}

std::uint32_t unreachableStatus(std::uint8_t code)
{
    switch (code) {
    case 0:
        return win32::IP_DEST_NET_UNREACHABLE;
    case 2:
        return win32::IP_DEST_PROT_UNREACHABLE;
    case 3:
        return win32::IP_DEST_PORT_UNREACHABLE;
    default:
        return win32::IP_DEST_HOST_UNREACHABLE;
    }
}

// The echo a request record asks for; false when the record contradicts itself.
bool readRequest(const std::uint8_t* record, std::uint32_t length, EchoAttempt& attempt)
{
    namespace field = echo_request;
    if (length < field::kHeaderSize)
        return false;
    attempt.destination = getLittleEndian(record + field::kDestination, 4);
    attempt.timeoutMs = getLittleEndian(record + field::kTimeout, 4);
    const std::uint32_t dataOffset = getLittleEndian(record + field::kDataOffset, 2);
    const std::uint32_t dataSize = getLittleEndian(record + field::kDataSize, 2);
    if (dataOffset + dataSize > length)
        return false;
    attempt.data.assign(record + dataOffset, record + dataOffset + dataSize);
    if (record[field::kOptionsPresent] != 0) {
        attempt.ttl = record[field::kTtl];
        attempt.tos = record[field::kTos];
        attempt.flags = record[field::kFlags];
        const std::uint32_t optionsOffset = getLittleEndian(record + field::kOptionsOffset, 2);
        const std::uint32_t optionsSize = record[field::kOptionsSize];
        if (optionsOffset + optionsSize > length)
            return false;
        attempt.options.assign(record + optionsOffset, record + optionsOffset + optionsSize);
    }
    return true;
}

// Writes the outcome as the first reply record: the echoed data right behind it, as much as the
// buffer holds. Gives the number of reply records.
std::uint16_t writeReply(const EchoAnswer& answer, std::uint8_t* buffer, std::uint32_t capacity)
{
    EchoReply record{};
    record.Address = answer.from.ipv4Value();
    record.Data = sizeof(EchoReply);
    record.OptionsData = sizeof(EchoReply);
    std::uint16_t count = 0;
    switch (answer.kind) {
    case EchoAnswer::Kind::Reply:
    case EchoAnswer::Kind::TimeExceeded: {
        count = 1;
        record.Status = answer.kind == EchoAnswer::Kind::Reply ? win32::IP_SUCCESS : win32::IP_TTL_EXPIRED_TRANSIT;
        record.RoundTripTime = answer.roundTripUs / 1000; // whole milliseconds, cut
        record.DataSize = static_cast<std::uint16_t>(answer.data.size());
        record.Ttl = answer.ttl;
        record.Tos = answer.tos;
        const std::size_t copied = std::min<std::size_t>(answer.data.size(), capacity - sizeof(EchoReply));
        if (copied > 0)
            std::memcpy(buffer + sizeof(EchoReply), answer.data.data(), copied);
        record.OptionsData = static_cast<std::uint32_t>(sizeof(EchoReply) + copied);
        break;
    }
    case EchoAnswer::Kind::Unreachable:
        record.Status = unreachableStatus(answer.code);
        break;
    case EchoAnswer::Kind::TimedOut:
    case EchoAnswer::Kind::Failed:
        record.Status = win32::IP_REQ_TIMED_OUT;
        break;
    }
    record.Reserved = count;
    std::memcpy(buffer, &record, sizeof record);
    return count;
}

} // namespace

EchoAnswer echoThroughPlatform(const EchoAttempt& attempt)
{
    return icmpPlatform().echo(attempt);
}

std::uint32_t win32::GetLastError()
{
    return lastError;
}

void win32::SetLastError(std::uint32_t error)
{
    lastError = error;
}

int WsControl(std::uint32_t protocol, std::uint32_t action, void* request, std::uint32_t* requestLength,
              void* reply, std::uint32_t* replyCapacity)
{
    if (protocol != kEchoProtocol || action != kEchoAction || !request || !requestLength || !reply ||
        !replyCapacity)
        return kWsaInvalidArgument;
    if (*replyCapacity < sizeof(EchoReply))
        return static_cast<int>(win32::ERROR_INSUFFICIENT_BUFFER);
    EchoAttempt attempt;
    if (!readRequest(static_cast<const std::uint8_t*>(request), *requestLength, attempt))
        return kWsaInvalidArgument;

    const EchoAnswer answer = echoThroughPlatform(attempt);
    if (answer.kind == EchoAnswer::Kind::Failed)
        return answer.error != 0 ? answer.error : static_cast<int>(win32::IP_GENERAL_FAILURE);
    writeReply(answer, static_cast<std::uint8_t*>(reply), *replyCapacity);
    return 0;
}

std::uint32_t SendEcho(std::uintptr_t, std::uint32_t destination, const void* requestData,
                       std::uint16_t requestSize, const IpOptionInformation* options, void* replyBuffer,
                       std::uint32_t replyCapacity, std::uint32_t timeoutMs)
{
    namespace field = echo_request;
    if (replyCapacity < sizeof(EchoReply)) {
        win32::SetLastError(win32::ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const std::uint32_t optionsSize = options ? options->OptionsSize : 0;
    std::uint32_t length = field::kHeaderSize + requestSize + optionsSize;
    if (replyCapacity > length)
        length = replyCapacity;
    std::unique_ptr<std::uint8_t[]> record(new (std::nothrow) std::uint8_t[length]);
    if (!record) {
        win32::SetLastError(win32::ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    std::memset(record.get(), 0, length);

    putLittleEndian(record.get() + field::kDestination, destination, 4);
    putLittleEndian(record.get() + field::kTimeout, timeoutMs, 4);
    putLittleEndian(record.get() + field::kDataSize, requestSize, 2);
    putLittleEndian(record.get() + field::kOptionsOffset, field::kHeaderSize, 2);
    if (options) {
        record[field::kOptionsPresent] = 1;
        record[field::kTtl] = options->Ttl;
        record[field::kTos] = options->Tos;
        record[field::kFlags] = options->Flags;
        record[field::kOptionsSize] = options->OptionsSize;
        if (optionsSize > 0 && options->OptionsData)
            std::memcpy(record.get() + field::kHeaderSize, options->OptionsData, optionsSize);
    }
    putLittleEndian(record.get() + field::kDataOffset, field::kHeaderSize + optionsSize, 2);
    if (requestSize > 0 && requestData)
        std::memcpy(record.get() + field::kHeaderSize + optionsSize, requestData, requestSize);

    const int failure = WsControl(kEchoProtocol, kEchoAction, record.get(), &length, replyBuffer, &replyCapacity);
    if (failure != 0) {
        win32::SetLastError(static_cast<std::uint32_t>(failure));
        return 0;
    }
    auto* first = static_cast<std::uint8_t*>(replyBuffer);
    EchoReply reply;
    std::memcpy(&reply, first, sizeof reply);
    const std::uint32_t count = reply.Reserved;
    reply.Reserved = 0;
    std::memcpy(first, &reply, sizeof reply);
    // The records keep their record-relative offsets: a 4-byte field cannot hold an address of
    // this machine, so EchoReply::DataBytes() and OptionBytes() resolve them when read.
    if (count == 0)
        win32::SetLastError(reply.Status);
    return count;
}
