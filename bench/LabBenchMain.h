#pragma once

// The start every lab benchmark with windows shares.

#include "tests/support/LabTopology.h"
#include "tests/support/RecordingUserDialogs.h"

#include <QApplication>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Refuses to run outside the lab (`script` starts the benchmark `name` there), puts Qt on the
// offscreen platform unless told otherwise, and runs `measure` with the names given on the command
// line (none: every figure) and a dialog recorder, whose messages would mean a run went wrong.
// What `measure` returns is the program's status.
inline int labBenchMain(int argc, char** argv, const char* name, const char* script,
                        const std::function<int(const std::vector<std::string>& chosen, RecordingUserDialogs&)>& measure)
{
    // Every probe here must stay inside the lab.
    if (const auto status = lab::benchmarkMayNotProbe(name, script))
        return *status;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    RecordingUserDialogs dialogs;
    return measure(std::vector<std::string>(argv + 1, argv + argc), dialogs);
}

} // namespace bench
