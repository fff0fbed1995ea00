#pragma once

#include "device/shell/run/WorkerRun.h"

#include <string>

// NSLookup: the worker hands over the finished result text.
inline constexpr int WM_NSLOOKUP_DONE = win32::WM_USER + 17;

// One lookup, shared by the NSLookup window and the worker that asks the resolver.
struct NsLookupJob : JobControl {
    std::string enteredText; // the edit's content, 8-bit
    std::string resultText;  // written by the worker before WM_NSLOOKUP_DONE
};

// The lookup on the calling (worker) thread through the resolver in use; hands the text to the
// window, which ends the run on taking it.
void NsLookupThreadProc(NsLookupJob& job);
