#pragma once

#include "device/icmp/IcmpPlatform.h"

#include <cstdint>

// The program's own ICMP echo primitive. Echoes of both families reach the platform through
// echoThroughPlatform; SendEcho is the IPv4 call shaped like the handheld's, which wraps that
// same path: a request record goes to the transport-control entry, reply records come back in
// the caller's buffer.

// The one way an echo of either family reaches the platform (icmpPlatform()): CNetUtil::EchoOnce
// sends its attempts through it, and the transport-control entry the attempt its request record
// asks for.
EchoAnswer echoThroughPlatform(const EchoAttempt& attempt);

// IP options of a request, as the caller hands them in.
struct IpOptionInformation {
    std::uint8_t Ttl = 0, Tos = 0, Flags = 0, OptionsSize = 0;
    const std::uint8_t* OptionsData = nullptr;
};

// One reply record, 28 bytes as the transport writes it. Data and OptionsData hold offsets from
// the start of this very record (the fields are 4 bytes wide, too narrow for an address here);
// DataBytes() and OptionBytes() turn them into addresses.
struct EchoReply {
    std::uint32_t Address;       // replying IPv4 address, network order
    std::uint32_t Status;        // 0, or a win32::IP_* status code
    std::uint32_t RoundTripTime; // ms
    std::uint16_t DataSize;
    std::uint16_t Reserved;      // the transport puts the record count into the first one
    std::uint32_t Data;          // offset of the echoed data
    std::uint8_t Ttl, Tos, Flags, OptionsSize;
    std::uint32_t OptionsData;   // offset of the option bytes

    const std::uint8_t* DataBytes() const { return reinterpret_cast<const std::uint8_t*>(this) + Data; }
    const std::uint8_t* OptionBytes() const { return reinterpret_cast<const std::uint8_t*>(this) + OptionsData; }
};
static_assert(sizeof(EchoReply) == 28, "the reply record is 28 bytes");

// Stand-ins for the handheld's status codes and last-error calls: win32:: marks them as emulated.
namespace win32 {

// Status codes of a reply record.
inline constexpr std::uint32_t IP_SUCCESS = 0;
inline constexpr std::uint32_t IP_DEST_NET_UNREACHABLE = 11002;
inline constexpr std::uint32_t IP_DEST_HOST_UNREACHABLE = 11003;
inline constexpr std::uint32_t IP_DEST_PROT_UNREACHABLE = 11004;
inline constexpr std::uint32_t IP_DEST_PORT_UNREACHABLE = 11005;
inline constexpr std::uint32_t IP_REQ_TIMED_OUT = 11010;
inline constexpr std::uint32_t IP_TTL_EXPIRED_TRANSIT = 11013;
inline constexpr std::uint32_t IP_GENERAL_FAILURE = 11050;

// Last-error values SendEcho sets itself.
inline constexpr std::uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr std::uint32_t ERROR_INSUFFICIENT_BUFFER = 122;

// The calling thread's last-error value.
std::uint32_t GetLastError();
void SetLastError(std::uint32_t error);

} // namespace win32

// Offsets and sizes of the request record (little-endian) handed to the transport.
namespace echo_request {
inline constexpr unsigned kDestination = 0;    // 4, network order
inline constexpr unsigned kTimeout = 4;        // 4, ms
inline constexpr unsigned kDataOffset = 8;     // 2: 20 + option size
inline constexpr unsigned kDataSize = 10;      // 2
inline constexpr unsigned kOptionsPresent = 12; // 1
inline constexpr unsigned kTtl = 13;
inline constexpr unsigned kTos = 14;
inline constexpr unsigned kFlags = 15;
inline constexpr unsigned kOptionsOffset = 16; // 2: always 20
inline constexpr unsigned kOptionsSize = 18;   // 1
inline constexpr unsigned kHeaderSize = 20;
} // namespace echo_request

// The transport-control entry. Protocol 6, action 2 performs the echo the request record asks
// for and writes the reply records; the result is 0, or an error code.
inline constexpr std::uint32_t kEchoProtocol = 6;
inline constexpr std::uint32_t kEchoAction = 2;
int WsControl(std::uint32_t protocol, std::uint32_t action, void* request, std::uint32_t* requestLength,
              void* reply, std::uint32_t* replyCapacity);

// One echo request to `destination` (network order). Gives the number of reply records in
// `replyBuffer`, or 0 with the thread's last error set. `handle` is not used.
// It stays IPv4 and keeps its packed records, arguments and error values as they are although
// echoThroughPlatform serves both families: code written against the handheld's call, and
// readers of the documented 28-byte EchoReply layout, depend on them to the byte.
std::uint32_t SendEcho(std::uintptr_t handle, std::uint32_t destination, const void* requestData,
                       std::uint16_t requestSize, const IpOptionInformation* options, void* replyBuffer,
                       std::uint32_t replyCapacity, std::uint32_t timeoutMs);
