#pragma once

#include <cstdint>

namespace platform {

// Lets through to the raw ICMP socket `fd` only the packets that can answer one of its own echo
// requests: replies carrying `identifier`, and time-exceeded and unreachable errors quoting an
// echo request that carries it. Without it a raw socket queues a copy of every ICMP packet of
// the namespace, other programs' pings included, until it is read. False when the kernel
// refused the filter; errno says why.
bool attachEchoAnswerFilter(int fd, std::uint16_t identifier);

// The same for the raw ICMPv6 socket `fd`: replies carrying `identifier`, and time-exceeded and
// unreachable messages quoting an echo request that carries it.
bool attachEcho6AnswerFilter(int fd, std::uint16_t identifier);

} // namespace platform
