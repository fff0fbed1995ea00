#include "device/cli/CliMain.h"

#include "device/cli/CliRun.h"
#include "device/cli/MergeFiles.h"
#include "platform/system/ReplacingFile.h"
#include "platform/system/StopSignals.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

constexpr int kExitDone = 0;
constexpr int kExitSomeUnanswered = 1;
constexpr int kExitBadInput = 2;

int refuse(const std::string& message)
{
    std::fprintf(stderr, "sondel-cli: %s\n", message.c_str());
    return kExitBadInput;
}

std::optional<std::string> readWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad())
        return std::nullopt;
    return text.str();
}

// The old file stays whole until the new one is on the disk: a run that fails or dies half-way
// leaves the rows it was given.
bool writeWhole(const std::string& path, const std::string& text)
{
    platform::ReplacingFile file(path);
    return file.write(text) && file.commit();
}

// What a run sets up for its length and must give back on every way out, an early refusal too:
// cliMain runs in-process under the unit tests, so the dialogs must not stay pointing at this
// run's stack.
class RunResources {
public:
    explicit RunResources(UserDialogs* dialogs) : previousDialogs_(setUserDialogs(dialogs)) {}
    ~RunResources()
    {
        if (out_ != stdout)
            std::fclose(out_);
        setUserDialogs(previousDialogs_);
    }
    RunResources(const RunResources&) = delete;
    RunResources& operator=(const RunResources&) = delete;

    std::FILE* out() const { return out_; }
    void setOut(std::FILE* out) { out_ = out; }

private:
    UserDialogs* previousDialogs_;
    std::FILE* out_ = stdout;
};

int mergeMain(const CliRequest& request)
{
    std::vector<RunFile> files;
    for (const std::string& path : request.arguments) {
        auto text = readWhole(path);
        if (!text)
            return refuse("merge: " + path + ": cannot be read");
        files.push_back({path, std::move(*text)});
    }
    std::string error;
    std::optional<std::vector<int>> portOrder;
    if (request.has("list"))
        portOrder = parsePortListOption(request.value("list"), error);
    else if (request.has("range"))
        portOrder = parsePortRangeOption(request.value("range"), error);
    if (!error.empty())
        return refuse("merge: " + error);
    const auto merged = mergeRunFiles(files, portOrder, error);
    if (!merged)
        return refuse(error);
    if (request.has("output")) {
        if (!writeWhole(request.value("output"), *merged))
            return refuse("merge: " + request.value("output") + ": cannot be written");
        return kExitDone;
    }
    const bool written = std::fwrite(merged->data(), 1, merged->size(), stdout) == merged->size();
    if (std::fflush(stdout) != 0 || !written || std::ferror(stdout)) {
        std::fprintf(stderr, "sondel-cli: merge: standard output could not be written\n");
        return kExitSomeUnanswered;
    }
    return kExitDone;
}

RunOutcome runTool(RunContext& context)
{
    switch (context.request.tool->tool) {
    case CliTool::Ping: return runPing(context);
    case CliTool::Scan: return runScan(context);
    case CliTool::Trace: return runTrace(context);
    case CliTool::Ports: return runPorts(context);
    case CliTool::NetPorts: return runNetPorts(context);
    case CliTool::Lookup: return runLookup(context);
    case CliTool::Stats: return runStats(context);
    case CliTool::Mib: return runMib(context);
    case CliTool::Ftp: return runFtp(context);
    case CliTool::Merge: break;
    }
    return RunOutcome::refused("no such tool");
}

} // namespace

int cliMain(const std::vector<std::string>& arguments)
{
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    if (parsed.programHelp) {
        std::fputs(programHelp().c_str(), stdout);
        return kExitDone;
    }
    if (parsed.version) {
        std::printf("sondel-cli %s\n", SONDEL_CLI_VERSION);
        return kExitDone;
    }
    if (!parsed.request)
        return refuse(parsed.error);
    const CliRequest& request = *parsed.request;
    const ToolEntry& tool = *request.tool;
    if (request.help) {
        std::fputs(toolHelp(tool).c_str(), stdout);
        return kExitDone;
    }
    if (tool.tool == CliTool::Merge)
        return mergeMain(request);

    const auto format = outputFormatNamed(request.value("format", "text"));
    if (!format)
        return refuse(tool.name + ": unknown format " + request.value("format") + " (text, jsonl or csv)");
    Share share;
    if (request.has("shard")) {
        const auto parsedShare = parseShare(request.value("shard"));
        if (!parsedShare)
            return refuse(tool.name + ": malformed share " + request.value("shard") + " (I/N, 1 <= I <= N)");
        share = *parsedShare;
    }
    const std::optional<ResultFileKind> resultKind = resultKindOf(tool.tool);
    if (request.has("output") && !resultKind)
        return refuse(tool.name + ": has no result file (-o)");
    if (request.has("output") && request.has("resume"))
        return refuse(tool.name + ": --resume appends to its file; -o names another");

    std::set<std::uint64_t> held;
    std::optional<RunFileKind> resumeKind;
    std::string resumeText;
    const std::string resumePath = request.value("resume");
    if (request.has("resume")) {
        auto text = readWhole(resumePath);
        if (!text)
            return refuse(tool.name + ": " + resumePath + ": cannot be read");
        std::string error;
        const auto places = heldPlaces({resumePath, *text}, tool.name, error);
        if (!places)
            return refuse(tool.name + ": " + error);
        held = *places;
        resumeKind = runFileKind({resumePath, *text}, error);
        resumeText = std::move(*text);
    }

    HeadlessConsumer consumer;
    // Before any thread: the signals are the consumer's to serve, as Stop is a window's.
    const platform::StopSignals signals([&consumer](int signal) { consumer.requestStop(signal); });
    CliDialogs dialogs(request.has("yes"));
    RunResources resources(&dialogs);

    OutputFormat outputFormat = *format;
    bool writeHeader = true;
    if (resumeKind && resumeKind->jsonLines) {
        // The rest goes after the earlier rows, the new summary last.
        if (!writeWhole(resumePath, withoutSummaries(resumeText)))
            return refuse(tool.name + ": " + resumePath + ": cannot be written");
        std::FILE* const appended = std::fopen(resumePath.c_str(), "ab");
        if (!appended)
            return refuse(tool.name + ": " + resumePath + ": cannot be written");
        resources.setOut(appended);
        outputFormat = OutputFormat::JsonLines;
        writeHeader = false;
    }
    int status = kExitDone;
    {
        RowOutput output(resources.out(), outputFormat, fieldNamesOf(tool.tool), resultKind, writeHeader);
        if (request.has("output") && !output.openResultFile({request.value("output"), *resultKind, false}))
            return refuse(tool.name + ": " + request.value("output") + ": cannot be written");
        if (resumeKind && !resumeKind->jsonLines && !output.openResultFile({resumePath, *resultKind, true}))
            return refuse(tool.name + ": " + resumePath + ": cannot be written");
        consumer.setIdle([&output] { output.flush(); });

        RunContext context{request, consumer, dialogs, output, share, held};
        const RunOutcome outcome = runTool(context);

        RunSummary summary;
        summary.tool = tool.name;
        summary.end = outcome.end;
        summary.error = outcome.error;
        summary.rows = output.rows() + static_cast<std::int64_t>(resumeKind && resumeKind->jsonLines ? held.size() : 0);
        summary.sent = outcome.sent;
        summary.answered = outcome.answered;
        output.summary(summary);
        output.flush();
        if (!outcome.error.empty()) {
            // Messages that name their tool already are not named twice.
            const bool named = outcome.error.rfind(tool.name + ":", 0) == 0 || outcome.error.rfind(tool.name + " ", 0) == 0;
            std::fprintf(stderr, "sondel-cli: %s%s\n", named ? "" : (tool.name + ": ").c_str(), outcome.error.c_str());
        }
        if (!output.outputWritten()) {
            const std::string where = resources.out() == stdout ? "standard output" : resumePath;
            std::fprintf(stderr, "sondel-cli: %s: %s could not be written\n", tool.name.c_str(), where.c_str());
            status = kExitSomeUnanswered;
        }
        if (!output.resultFileWritten()) {
            std::fprintf(stderr, "sondel-cli: %s: the result file could not be written\n", tool.name.c_str());
            status = kExitSomeUnanswered;
        }
        if (outcome.end == RunEnd::Interrupted)
            status = 128 + (consumer.stopReason() != 0 ? consumer.stopReason() : platform::StopSignals::interruptSignal());
        else if (outcome.badInput)
            status = kExitBadInput;
        else if (outcome.end != RunEnd::Done || !outcome.allAnswered)
            status = std::max(status, kExitSomeUnanswered);
    }
    return status;
}
