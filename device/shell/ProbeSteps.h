#pragma once

#include "device/shell/WorkerRun.h"

#include <functional>

// The run of a probing tool, on its worker. Before each step the stop signal is tested; `next`
// writes the step's target into the job record (false: there is no such step, the run went to
// its end and sets the finished flag); `probe` does the step's waiting and leaves the result in
// the record; the window takes it with WM_PROBE_STEP and answers 1 to end the run.
using NextStep = std::function<bool(int index)>;
using ProbeStep = std::function<void(int index)>;
void runProbeSteps(JobControl& job, const NextStep& next, const ProbeStep& probe);
