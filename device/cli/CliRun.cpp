#include "device/cli/CliRun.h"

#include "device/results/ResultExport.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

MessageAnswer CliDialogs::message(const std::string& text, const std::string& caption, MessageIcon icon,
                                  MessageButtons buttons)
{
    std::lock_guard lock(mutex_);
    if (buttons == MessageButtons::YesNo) {
        if (yes_)
            return MessageAnswer::Yes;
        lastError_ = text + " (--yes answers Yes)";
        return MessageAnswer::No;
    }
    if (icon == MessageIcon::Error || icon == MessageIcon::Warning) {
        lastError_ = text;
        return MessageAnswer::Ok;
    }
    std::fprintf(stderr, "%s %s\n", caption.c_str(), text.c_str());
    return MessageAnswer::Ok;
}

std::string CliDialogs::lastError() const
{
    std::lock_guard lock(mutex_);
    return lastError_;
}

std::optional<ResultFileKind> resultKindOf(CliTool tool)
{
    switch (tool) {
    case CliTool::Ping: return ResultFileKind::Ping;
    case CliTool::Scan: return ResultFileKind::NetworkScan;
    case CliTool::Trace: return ResultFileKind::TraceRoute;
    case CliTool::Ports: return ResultFileKind::HostPortScan;
    case CliTool::NetPorts: return ResultFileKind::NetworkPortScan;
    case CliTool::Mib: return ResultFileKind::MibBrowse;
    case CliTool::Stats: return ResultFileKind::ProtocolStatistic;
    case CliTool::Lookup:
    case CliTool::Ftp:
    case CliTool::Merge: return std::nullopt;
    }
    return std::nullopt;
}

const std::vector<std::string>& fieldNamesOf(CliTool tool)
{
    // The tools with a result list name their fields as the windows' export does.
    if (const std::optional<ResultFileKind> kind = resultKindOf(tool))
        return ResultExport::fieldNames(*kind);
    static const std::vector<std::string> lookup{"type", "tool", "host", "name", "addresses", "aliases", "alive"};
    static const std::vector<std::string> ftp{"type", "tool", "seq", "name", "size", "date", "kind", "file", "bytes"};
    return tool == CliTool::Lookup ? lookup : ftp;
}

RunOutcome endOfRun(const RunContext& context, bool started, bool finished, const std::string& failure)
{
    RunOutcome outcome;
    if (!started) {
        outcome.end = RunEnd::Error;
        outcome.error = "no worker could be started";
    } else if (context.consumer.stopRequested()) {
        outcome.end = RunEnd::Interrupted;
    } else if (!failure.empty()) {
        outcome.end = RunEnd::Error;
        outcome.error = failure;
        outcome.allAnswered = false;
    } else if (!finished) {
        outcome.end = RunEnd::Stopped;
    }
    return outcome;
}

std::optional<int> intOption(const CliRequest& request, const std::string& name, int otherwise, int least, int most,
                             std::string& error)
{
    if (!request.has(name))
        return otherwise;
    const std::string text = request.value(name);
    int value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || failure != std::errc() || end != text.data() + text.size() || value < least || value > most) {
        error = request.tool->name + ": --" + name + " takes a number from " + std::to_string(least) + " to " +
                std::to_string(most) + ", not \"" + text + "\"";
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? std::optional<std::string>(value) : std::nullopt;
}
