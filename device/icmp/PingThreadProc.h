#pragma once

#include "device/icmp/PingJob.h"

// The worker of a Ping run: the job's echoes one after the other, each to the host resolved
// again, through the window's CNetUtil; every echo is handed over with WM_PROBE_STEP as soon as
// it has its reply or has timed out, and the next one starts once the window has shown it. A
// host that cannot be prepared is handed over as a probe with a failure, and the window ends the
// run there. A run that went to its end sets the finished flag.
void PingThreadProc(PingJob& job);
