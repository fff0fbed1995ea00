#include "platform/icmp/IcmpEchoFilter.h"

#include "platform/icmp/Icmp6EchoPacket.h"
#include "platform/icmp/IcmpEchoPacket.h"

#include <linux/filter.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>

namespace platform {

namespace {

// Offsets are from the start of the IP header, where a raw socket's packets begin. The index
// register holds the length of the IP header in front of the ICMP message being read: first
// the packet's own, then, for an error, its own plus the quoted request's.
constexpr std::uint8_t kIcmpType = 0;
constexpr std::uint8_t kIcmpIdentifier = 4;
constexpr std::uint8_t kQuotedIp = kIcmpHeaderSize;
constexpr std::uint32_t kWholePacket = 0xFFFFFFFF;

// Jump targets count the instructions skipped after the jump.
constexpr sock_filter statement(std::uint16_t code, std::uint32_t k)
{
    return sock_filter{code, 0, 0, k};
}
constexpr sock_filter jumpIfEqual(std::uint32_t k, std::uint8_t ifEqual, std::uint8_t otherwise)
{
    return sock_filter{BPF_JMP | BPF_JEQ | BPF_K, ifEqual, otherwise, k};
}

constexpr std::size_t kProgramSize = 18;

constexpr std::array<sock_filter, kProgramSize> echoAnswerProgram(std::uint16_t identifier)
{
    return {{
        /*  0 */ statement(BPF_LDX | BPF_B | BPF_MSH, 0), // X = IP header length
        /*  1 */ statement(BPF_LD | BPF_B | BPF_IND, kIcmpType),
        /*  2 */ jumpIfEqual(kIcmpEchoReply, 2, 0),               // -> 5
        /*  3 */ jumpIfEqual(kIcmpDestinationUnreachable, 3, 0),  // -> 7
        /*  4 */ jumpIfEqual(kIcmpTimeExceeded, 2, 12),           // -> 7, else drop
        // A reply: its own identifier.
        /*  5 */ statement(BPF_LD | BPF_H | BPF_IND, kIcmpIdentifier),
        /*  6 */ jumpIfEqual(identifier, 9, 10),                  // keep or drop
        // An error: the echo request it quotes, behind the quoted IP header.
        /*  7 */ statement(BPF_LD | BPF_B | BPF_IND, kQuotedIp),
        /*  8 */ statement(BPF_ALU | BPF_AND | BPF_K, 0x0F),
        /*  9 */ statement(BPF_ALU | BPF_LSH | BPF_K, 2),
        /* 10 */ statement(BPF_ALU | BPF_ADD | BPF_X, 0),
        /* 11 */ statement(BPF_MISC | BPF_TAX, 0),                // X = both IP headers' length
        /* 12 */ statement(BPF_LD | BPF_B | BPF_IND, kQuotedIp + kIcmpType),
        /* 13 */ jumpIfEqual(kIcmpEchoRequest, 0, 3),             // else drop
        /* 14 */ statement(BPF_LD | BPF_H | BPF_IND, kQuotedIp + kIcmpIdentifier),
        /* 15 */ jumpIfEqual(identifier, 0, 1),                   // keep or drop
        /* 16 */ statement(BPF_RET | BPF_K, kWholePacket),
        /* 17 */ statement(BPF_RET | BPF_K, 0),
    }};
}

// An ICMPv6 raw socket's messages begin at the ICMPv6 header, so offsets are fixed: an error
// quotes the request's IPv6 header right behind its own 8 bytes, and the request behind that.
// Only a request right behind the IPv6 header counts, as when the answer is matched.
constexpr std::uint8_t kQuotedIpv6 = 8;
constexpr std::uint8_t kQuotedNextHeader = kQuotedIpv6 + 6;
constexpr std::uint8_t kQuotedIcmp6 = kQuotedIpv6 + kIpv6HeaderSize;

constexpr std::size_t kProgram6Size = 14;

constexpr std::array<sock_filter, kProgram6Size> echo6AnswerProgram(std::uint16_t identifier)
{
    return {{
        /*  0 */ statement(BPF_LD | BPF_B | BPF_ABS, kIcmpType),
        /*  1 */ jumpIfEqual(kIcmp6EchoReply, 2, 0),               // -> 4
        /*  2 */ jumpIfEqual(kIcmp6DestinationUnreachable, 3, 0),  // -> 6
        /*  3 */ jumpIfEqual(kIcmp6TimeExceeded, 2, 9),            // -> 6, else drop
        // A reply: its own identifier.
        /*  4 */ statement(BPF_LD | BPF_H | BPF_ABS, kIcmpIdentifier),
        /*  5 */ jumpIfEqual(identifier, 6, 7),                    // keep or drop
        // An error: the echo request it quotes, behind the quoted IPv6 header.
        /*  6 */ statement(BPF_LD | BPF_B | BPF_ABS, kQuotedNextHeader),
        /*  7 */ jumpIfEqual(IPPROTO_ICMPV6, 0, 5),              // else drop
        /*  8 */ statement(BPF_LD | BPF_B | BPF_ABS, kQuotedIcmp6 + kIcmpType),
        /*  9 */ jumpIfEqual(kIcmp6EchoRequest, 0, 3),             // else drop
        /* 10 */ statement(BPF_LD | BPF_H | BPF_ABS, kQuotedIcmp6 + kIcmpIdentifier),
        /* 11 */ jumpIfEqual(identifier, 0, 1),                    // keep or drop
        /* 12 */ statement(BPF_RET | BPF_K, kWholePacket),
        /* 13 */ statement(BPF_RET | BPF_K, 0),
    }};
}

} // namespace

bool attachEchoAnswerFilter(int fd, std::uint16_t identifier)
{
    auto program = echoAnswerProgram(identifier);
    sock_fprog attached{static_cast<unsigned short>(program.size()), program.data()};
    return ::setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &attached, sizeof attached) == 0;
}

bool attachEcho6AnswerFilter(int fd, std::uint16_t identifier)
{
    auto program = echo6AnswerProgram(identifier);
    sock_fprog attached{static_cast<unsigned short>(program.size()), program.data()};
    return ::setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &attached, sizeof attached) == 0;
}

} // namespace platform
