#pragma once

#include "platform/icmp/IcmpEcho.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// ICMP echo through the helper program that alone may hold CAP_NET_RAW, for where neither a
// datagram ping socket nor a raw socket may be opened by the program itself. One helper serves
// the whole process; echoes of many threads are in flight in it at once.
class IcmpHelper {
public:
    // The running helper, started on first use. Null when no helper can be started or it cannot
    // send echoes either; then *error (when given) holds the Winsock-style reason. After a
    // failure the next start is tried only a few seconds later, so that a sweep of many threads
    // does not start one helper each.
    static std::shared_ptr<IcmpHelper> shared(int* error = nullptr);

    // Starts the helper at `path`: null, with *error set, when it does not greet as ready within
    // a few seconds.
    static std::shared_ptr<IcmpHelper> start(const std::string& path, int* error = nullptr);

    ~IcmpHelper();
    IcmpHelper(const IcmpHelper&) = delete;
    IcmpHelper& operator=(const IcmpHelper&) = delete;

    // As IcmpEchoSocket::echo, for a probe of either family: the thread's interrupt ends the
    // wait at once as TimedOut. A request the helper refuses comes back Failed with the
    // Winsock-style reason.
    IcmpOutcome echo(const IcmpProbe& probe);
    // False once the helper has ended or stopped answering in step.
    bool alive() const { return alive_.load(); }
    int processId() const { return pid_; }

private:
    struct Pending;
    IcmpHelper(int connection, int pid);
    void readAnswers();
    void endAll();

    int connection_;
    int pid_;
    std::atomic<bool> alive_{true};
    std::mutex sendMutex_;
    std::mutex pendingMutex_;
    std::map<std::uint32_t, std::shared_ptr<Pending>> pending_;
    std::atomic<std::uint32_t> nextIdentifier_{1};
    std::thread reader_;
};

// Where the helper program is: the setting SONDEL_ICMP_HELPER, else beside the running program
// (the build tree), else the installed place relative to it. Empty when none is there.
std::string icmpHelperPath();

} // namespace platform
