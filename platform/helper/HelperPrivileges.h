#pragma once

namespace platform::icmp_helper {

// Leaves the process with CAP_NET_RAW (where it had it) and no other capability, none to hand
// on and no way to gain more: the helper only ever opens raw ICMP sockets. False when the
// kernel refused the change; errno says why.
bool keepOnlyRawSocketCapability();

// Asks the kernel to end this process when its parent ends.
void endWithParent();

} // namespace platform::icmp_helper
