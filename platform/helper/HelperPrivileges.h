#pragma once

#include <sys/types.h>

namespace platform::icmp_helper {

// Leaves the process with CAP_NET_RAW (where it had it) and no other capability, none to hand
// on and no way to gain more: the helper only ever opens raw ICMP sockets. False when the
// kernel refused the change; errno says why.
bool keepOnlyRawSocketCapability();

// Asks the kernel to end this process when its parent ends. The kernel ties that to the parent
// *thread*, so the program starts the helper from one thread that lives as long as it does.
// False when the parent named (not 0) is no longer the parent: it ended before the signal was
// armed, and the helper must end on its own.
bool endWithParent(pid_t startedBy);

// Nothing the helper did not open itself stays open, and no other process of its user may
// attach to it or read its memory.
void shutOutTheRest();

} // namespace platform::icmp_helper
