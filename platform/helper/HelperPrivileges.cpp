/*
 * Narrows what the process holds and what can reach it: its capability sets, its open descriptors
 * and its tie to the parent. The functions share no state; the helper's main calls endWithParent
 * first, then shutOutTheRest, then keepOnlyRawSocketCapability, all before it opens a socket.
 */
#include "platform/helper/HelperPrivileges.h"

#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace platform::icmp_helper {

bool keepOnlyRawSocketCapability()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, sets) != 0)
        return false;
    constexpr unsigned kRawBit = 1u << CAP_NET_RAW;
    static_assert(CAP_NET_RAW < 32, "CAP_NET_RAW lives in the first word of the sets");
    // Masking with the permitted set keeps capset from asking for a bit the process lacks, which
    // the kernel would refuse; a process without the bit ends with empty sets.
    const unsigned raw = sets[0].permitted & kRawBit;
    __user_cap_data_struct kept[_LINUX_CAPABILITY_U32S_3]{};
    kept[0].permitted = raw;
    kept[0].effective = raw;
    if (::syscall(SYS_capset, &header, kept) != 0)
        return false;
    // Ambient capabilities would survive an exec; the helper runs nothing, and says so to the
    // kernel as well.
    if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL)
        return false;
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
}

bool endWithParent(pid_t startedBy)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    return startedBy == 0 || ::getppid() == startedBy;
}

void shutOutTheRest()
{
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

} // namespace platform::icmp_helper
