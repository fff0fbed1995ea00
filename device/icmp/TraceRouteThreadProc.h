#pragma once

#include "device/icmp/TraceJob.h"
#include "device/shell/run/ProbePipeline.h"

#include <chrono>
#include <cstdint>

// The worker of a Trace Route run. The destination is prepared first through the window's
// CNetUtil; one that cannot be is handed over as a probe with a failure before any hop is sent,
// and the window ends the run there. Then one echo per hop with the hop as TTL, up to
// `limits.inFlight` hops waiting together, each answering node's name looked up; the hops are
// handed over with WM_PROBE_STEP in order, as the window's CNetUtil would have seen them sent in
// turn, until the maximum hop count or the hop the destination itself answered. That is one
// round; the job's rounds follow one another kTraceRoundPause apart, until Stop where the job
// says so.
// A run that went to its end, the destination's answer included, sets the finished flag.
void TraceRouteThreadProc(TraceJob& job, ProbeLimits limits);

// Hops in flight at most: enough for most paths, few enough not to flood a router with
// time-exceeded work. They go out together: sixteen echoes do not flood a link the way a sweep
// of a block could.
inline constexpr int kTraceMostHopsInFlight = 16;
inline constexpr std::chrono::microseconds kTraceHopInterval{0};
// Between rounds, as mtr waits by default: rounds back to back would keep the routers on the
// path busy with time-exceeded work for as long as the run goes on. Stop ends the pause at once.
inline constexpr std::chrono::seconds kTraceRoundPause{1};

// Every hop's echo: 32 bytes with the hop as TTL; flags 7 select the echo with options.
inline constexpr int kTraceEchoDataSize = 32;
inline constexpr std::uint8_t kTraceEchoFlags = 7;
