#pragma once

#include "device/icmp/CNetUtil.h"
#include "device/icmp/EchoProbe.h"
#include "device/shell/run/WorkerRun.h"

#include <string>

// What a Ping run shares with its worker. Each run gets a fresh PingJob, so a worker that is
// still ending never reads the next run's inputs.
struct PingJob : JobControl {
    std::string hostText;   // as typed; resolved again at every echo
    int echoCount = 0;      // the Replies field; 0 or less sends nothing
    bool untilStop = false; // "until Stop": echoes go on, whatever the count, until Stop
    int packetSize = 64;    // echo data bytes
    // The window's network object; the worker echoes through it, one echo at a time.
    CNetUtil* netUtil = nullptr;
    // The current echo, written by the worker before it hands the step over.
    EchoProbe probe;

    // Worker thread, before step `index`: whether the run has that echo.
    bool hasStep(int index) const { return untilStop || index < echoCount; }
};
