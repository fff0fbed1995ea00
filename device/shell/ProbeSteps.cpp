#include "device/shell/ProbeSteps.h"

void runProbeSteps(JobControl& job, const NextStep& next, const ProbeStep& probe)
{
    // A stop left over from before the run must not end it.
    job.stop.test();
    for (int index = 0;; ++index) {
        if (job.stop.test())
            return;
        if (!next(index)) {
            job.finished = 1;
            return;
        }
        job.stepIndex = index;
        probe(index);
        if (!job.tellWindow(WM_PROBE_STEP))
            return;
    }
}
