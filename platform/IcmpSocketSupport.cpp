/*
 * Small helpers around ICMP sockets: they turn errno values into Winsock-style codes, number the
 * echoes, set options and fill an outcome from a matched answer. The sequence counter is the only
 * state kept here.
 */
#include "platform/IcmpSocketSupport.h"

#include "platform/WinsockErrors.h"

#include <sys/socket.h>

#include <atomic>
#include <random>

namespace platform {

int icmpSocketFailure(int error)
{
    return error == 0 ? wsa::kNetworkDown : winsockErrorFromErrno(error);
}

std::uint16_t nextEchoSequence()
{
    // Starts at a random value and wraps from 65535 to 0, so a number returns after 65536
    // requests. Relaxed order is enough because only the increment must be atomic.
    static std::atomic<std::uint16_t> sequence{static_cast<std::uint16_t>(std::random_device{}())};
    return sequence.fetch_add(1, std::memory_order_relaxed);
}

int setIntOption(int fd, int level, int name, int value)
{
    return ::setsockopt(fd, level, name, &value, sizeof value);
}

void clearPendingError(int fd)
{
    // Reading SO_ERROR also resets it; the value itself is dropped.
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
}

// A message that is not ours leaves the outcome untouched.
bool settleAnswer(EchoMatch&& match, IcmpOutcome& outcome)
{
    switch (match.kind) {
    case EchoMatch::Kind::NotOurs:
        return false;
    case EchoMatch::Kind::Reply:
        outcome.kind = IcmpOutcome::Kind::Reply;
        break;
    case EchoMatch::Kind::TimeExceeded:
        outcome.kind = IcmpOutcome::Kind::TimeExceeded;
        break;
    case EchoMatch::Kind::Unreachable:
        outcome.kind = IcmpOutcome::Kind::Unreachable;
        break;
    }
    // An answer of one family leaves the other family's address as it was: zero.
    outcome.from = match.from;
    outcome.from6 = match.from6;
    outcome.code = match.code;
    outcome.ttl = match.ttl;
    outcome.tos = match.tos;
    outcome.data = std::move(match.data);
    return true;
}

} // namespace platform
