#pragma once

#include "platform/IcmpEchoPacket.h"
#include "platform/IcmpEchoSocket.h"

#include <cstdint>

// What the ICMP sockets of both families share: their sequence numbers, their options and
// errors, and how a matched answer becomes an outcome.
namespace platform {

// The Winsock-style code of a failure with `error` (errno); a code of 0 would read as success
// further up, so it stands for a network that is down.
int icmpSocketFailure(int error);

// Sequence numbers are shared by every ICMP socket of the process, of both families, so that no
// two requests that might be in flight at once carry the same one.
std::uint16_t nextEchoSequence();

int setIntOption(int fd, int level, int name, int value);

// Room for a few hundred answers in flight at once: a raw socket's queue holds only answers to
// its own requests (its filter sees to that), and it is read as they come.
inline constexpr int kRawReceiveBufferBytes = 256 * 1024;

// A pending socket error that no queued message explains would keep poll reporting POLLERR.
void clearPendingError(int fd);

// Takes a matched answer into the outcome: true when the message answered the request.
bool settleAnswer(EchoMatch&& match, IcmpOutcome& outcome);

} // namespace platform
