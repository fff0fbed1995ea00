#pragma once

#include <string>

// What a Ping run shares with its worker. The finished flag, the step index, the stop and done
// signals and the way to the window are the run's JobControl (device/shell/SteppedRun.h); each
// run gets a fresh PingJob, so a worker that is still ending never reads the next run's inputs.
struct PingJob {
    std::string hostText;   // as typed; resolved again at every echo
    int echoCount = 0;      // the Replies field; 0 or less sends nothing
    int packetSize = 64;    // echo data bytes

    // Worker thread, before step `index`: whether the run has that echo.
    bool hasStep(int index) const { return index < echoCount; }
};
