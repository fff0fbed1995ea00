#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace platform::icmp_helper {

// The helpers a user runs at once, as the kernel lists them in /proc: processes whose real user is
// the user and whose effective capabilities are cap_net_raw and nothing else, as every helper keeps
// them once started. The send budget is one for all of them: each takes its share.
//
// The count is the kernel's, not a file the user could remove or rewrite: a process holds
// cap_net_raw for the real network only in the first user namespace, so a helper that works
// cannot be moved out of sight into a process namespace of its own, and nothing the user starts
// can leave the count while it holds the capability. What else the user runs with exactly that
// capability counts too, which only makes the shares smaller.
std::size_t helpersOfUser(uid_t user, const char* procFolder = "/proc");

// Whether the text of a /proc/<pid>/status file is that of a helper of `user`.
bool statusIsHelperOf(std::string_view status, uid_t user);

} // namespace platform::icmp_helper
