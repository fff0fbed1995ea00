#pragma once

#include <memory>

namespace platform {

// A blocking lookup (getaddrinfo, getnameinfo) done on one of the resolver's own threads, so that
// the thread that asks can wait beside its interrupt and leave at once on Stop. The task owns all
// it reads and writes: one given up runs on alone, or not at all, and nothing of the asker's is
// touched after the asker has gone.
class ResolverTask {
public:
    virtual ~ResolverTask() = default;
    // On a resolver thread.
    virtual void run() = 0;
};

// At most this many lookups run at once; more wait in line. A resolver that does not answer holds a
// thread for as long as its configured time-outs allow.
inline constexpr int kResolverThreads = 16;

// Puts `task` in line for the resolver's threads, which are started as lookups come and end after a
// second without one. False when no thread runs and none could be started: the task was not queued.
bool queueResolverTask(const std::shared_ptr<ResolverTask>& task);

// Takes `task` out of the line if no thread has taken it yet, so that lookups given up before they
// start cost nothing.
void withdrawResolverTask(const std::shared_ptr<ResolverTask>& task);

} // namespace platform
