#include "tests/support/LabTopology.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace lab {

namespace {

bool statPath(const std::string& path, struct stat* info, std::string* why)
{
    if (::stat(path.c_str(), info) == 0)
        return true;
    if (why)
        *why = path + ": " + std::strerror(errno);
    return false;
}

} // namespace

bool insideLabClient(std::string* why)
{
    // A namespace is known by the inode of its nsfs file; `ip netns add` pins the client's one
    // under /run/netns.
    const std::string own = "/proc/self/ns/net";
    const std::string client = std::string("/run/netns/") + kClientNamespace;
    struct stat ownInfo {};
    struct stat clientInfo {};
    if (!statPath(own, &ownInfo, why) || !statPath(client, &clientInfo, why))
        return false;
    if (ownInfo.st_dev == clientInfo.st_dev && ownInfo.st_ino == clientInfo.st_ino)
        return true;
    if (why)
        *why = std::string("this process's network namespace is not ") + kClientNamespace;
    return false;
}

std::string labUnavailableReason()
{
    const char* reason = std::getenv("SONDEL_LAB_UNAVAILABLE");
    if (!reason)
        return {};
    // Set but empty still means unavailable: a reason would only have been lost on the way.
    return *reason ? reason : "no reason given";
}

std::optional<int> benchmarkMayNotProbe(const std::string& benchmark, const std::string& script)
{
    if (const std::string missing = labUnavailableReason(); !missing.empty()) {
        std::fprintf(stderr, "%s skipped: lab unavailable: %s\n", benchmark.c_str(), missing.c_str());
        return 0;
    }
    if (std::string why; !insideLabClient(&why)) {
        std::fprintf(stderr, "%s: refusing to run outside the lab: %s (bash %s)\n", benchmark.c_str(), why.c_str(),
                     script.c_str());
        return 1;
    }
    return std::nullopt;
}

} // namespace lab
