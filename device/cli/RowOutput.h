#pragma once

#include "device/results/RowFields.h"
#include "device/results/ResultListFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class OutputFormat { Text, JsonLines, Csv };

// "text", "jsonl", "csv"; nothing for anything else.
std::optional<OutputFormat> outputFormatNamed(const std::string& name);

// One row of a run: the window's column texts (what the text format and the result file hold)
// and the named fields of JSON Lines and CSV. A row the window does not show (a closed port) has
// no texts and goes only to JSON Lines and CSV.
struct CliRow {
    std::vector<std::string> texts;
    RowFields fields;
    bool shown = true;
};

// How a run ended: by itself (done), by the tool before its last step (stopped), by SIGINT or
// SIGTERM (interrupted), or with an error of the run or of the remote side (error).
enum class RunEnd { Done, Stopped, Interrupted, Error };
std::string runEndName(RunEnd end);

struct RunSummary {
    std::string tool;
    RunEnd end = RunEnd::Done;
    std::string error; // the message, for Error (and a Stopped run's reason)
    std::int64_t rows = 0;
    // Probes sent and answered, for the tools that send them to targets; loss in whole percent.
    std::optional<std::int64_t> sent;
    std::optional<std::int64_t> answered;
};

// The summary object of JSON Lines: type, tool, end, error, rows, then xmt, rcv and loss (as
// fping names them) where the tool counts them.
RowFields summaryFields(const RunSummary& summary);

// Where a run's rows go: standard output in the chosen format, and the tool's result file when
// one is asked for. Standard output's lines gather in one buffer, written in pieces of about
// 1 MiB (fewer, larger writes are what make a long run's lines as quick to write as its result
// file); flush() writes what is gathered and makes it visible, as the run does whenever it waits.
class RowOutput {
public:
    struct ResultFile {
        std::string path;
        ResultFileKind kind;
        bool append = false; // --resume: the rest goes after what the file holds
    };
    // `header`: the tool's field names, CSV's first line (not written when `writeHeader` is false,
    // as when a resumed CSV run goes on). `textKind`: the result file layout the text format
    // follows; nothing: the texts joined by a blank.
    RowOutput(std::FILE* out, OutputFormat format, std::vector<std::string> header,
              std::optional<ResultFileKind> textKind, bool writeHeader = true);
    ~RowOutput();
    RowOutput(const RowOutput&) = delete;
    RowOutput& operator=(const RowOutput&) = delete;

    // Opens (creates or empties, or appends to) the result file; false when it cannot be opened.
    bool openResultFile(const ResultFile& file);
    void row(const CliRow& row);
    // JSON Lines only: the summary object as the last line.
    void summary(const RunSummary& summary);
    void flush();
    std::int64_t rows() const { return rows_; }
    // False once a write to the result file failed.
    bool resultFileWritten() const { return resultFileOk_; }
    // False once a write to standard output (or the file in its place) failed, as on a full disk.
    bool outputWritten() const { return outOk_; }

private:
    // Room for `bytes` more at the end of the pending lines.
    char* pendingRoom(std::size_t bytes);
    void addPending(const std::string& text);
    void writePending();

    std::FILE* out_;
    std::unique_ptr<char[]> pending_;
    std::size_t pendingSize_ = 0;
    std::size_t pendingCapacity_ = 0;
    OutputFormat format_;
    std::vector<std::string> header_;
    std::optional<ResultFileKind> textKind_;
    std::FILE* resultFile_ = nullptr;
    ResultFileKind resultKind_ = ResultFileKind::Ping;
    bool resultFileOk_ = true;
    bool outOk_ = true;
    std::int64_t rows_ = 0;
};

// A progress bar on standard error, drawn only when it is a terminal, at most ten times a second.
class ProgressBar {
public:
    explicit ProgressBar(std::uint64_t total);
    ~ProgressBar();
    void step(std::uint64_t done);
    void clear();

private:
    std::uint64_t total_;
    bool drawn_ = false;
    bool terminal_;
    std::int64_t lastDrawMs_ = 0;
};
