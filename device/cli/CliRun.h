#pragma once

#include "common/ui/UserDialogs.h"
#include "device/cli/CliOptions.h"
#include "device/cli/HeadlessConsumer.h"
#include "device/cli/RowOutput.h"
#include "device/cli/Shards.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// How a tool's run ended, for the summary and the exit status.
struct RunOutcome {
    RunEnd end = RunEnd::Done;
    std::string error;       // the window's message, or the remote side's
    bool badInput = false;   // refused before anything was sent: exit status 2
    bool allAnswered = true; // every target answered (ping, scan, trace, lookup)
    std::optional<std::int64_t> sent;
    std::optional<std::int64_t> answered;

    static RunOutcome refused(std::string message)
    {
        RunOutcome outcome;
        outcome.end = RunEnd::Error;
        outcome.error = std::move(message);
        outcome.badInput = true;
        return outcome;
    }
};

// The dialogs of a run without a window. A question is answered by an option (--yes); without
// it the question is the run's error and the answer is No, so nothing is sent. An error box is
// the run's error; any other message goes to standard error as it comes.
class CliDialogs final : public UserDialogs {
public:
    explicit CliDialogs(bool yes) : yes_(yes) {}
    MessageAnswer message(const std::string& text, const std::string& caption, MessageIcon icon,
                          MessageButtons buttons) override;
    std::optional<std::string> openFile(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> saveFile(const FileDialogRequest&) override { return std::nullopt; }

    // The last error or refused question; empty when there was none.
    std::string lastError() const;

private:
    bool yes_;
    mutable std::mutex mutex_;
    std::string lastError_;
};

// What every run is handed.
struct RunContext {
    const CliRequest& request;
    HeadlessConsumer& consumer;
    CliDialogs& dialogs;
    RowOutput& output;
    Share share;                      // 1/1 unless --shard
    std::set<std::uint64_t> held;     // places an earlier run's file holds (--resume)
};

// The output layout of each tool: its result file kind (none for lookup and FTP) and the CSV
// header of its fields.
std::optional<ResultFileKind> resultKindOf(CliTool tool);
const std::vector<std::string>& fieldNamesOf(CliTool tool);

RunOutcome runPing(RunContext& context);
RunOutcome runScan(RunContext& context);
RunOutcome runTrace(RunContext& context);
RunOutcome runPorts(RunContext& context);
RunOutcome runNetPorts(RunContext& context);
RunOutcome runLookup(RunContext& context);
RunOutcome runStats(RunContext& context);
RunOutcome runMib(RunContext& context);
RunOutcome runFtp(RunContext& context);

// How a run that its consumer served ended: no worker could be started, a signal interrupted it,
// `failure` (the run's or the remote side's message) ended it, it stopped before its last step
// (`finished` false), or it is done.
RunOutcome endOfRun(const RunContext& context, bool started, bool finished, const std::string& failure = {});

// A decimal option value within bounds, or nothing with `error` naming the option.
std::optional<int> intOption(const CliRequest& request, const std::string& name, int otherwise, int least, int most,
                             std::string& error);

// An environment variable's value; nothing when it is unset or empty.
std::optional<std::string> environmentValue(const char* name);
