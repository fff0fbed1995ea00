#pragma once

#include "device/results/RowFields.h"
#include "device/results/ResultListFile.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What the files of shards (or of a run and its resumption) hold, read back: the rows a single
// run would have written, in the order of its walk.

struct RunFile {
    std::string path;
    std::string text;
};

// A tool's output file: a result file (by its extension) or JSON Lines (by its first byte).
struct RunFileKind {
    bool jsonLines = false;
    ResultFileKind resultKind = ResultFileKind::NetworkScan; // of a result file
    std::string tool;                                        // of JSON Lines: "scan"
};

// Nothing with `error` set (naming the file) when it is neither, or is empty.
std::optional<RunFileKind> runFileKind(const RunFile& file, std::string& error);

// The places (seq) a run's file holds, for --resume: every row of a scan result file (its count)
// or of JSON Lines of `tool`. A file of another tool, a port scan's result file (which holds only
// open ports, not how far the run got) or a line that is no row of this program: nothing, with
// `error` naming the file and what is wrong.
std::optional<std::set<std::uint64_t>> heldPlaces(const RunFile& file, const std::string& tool, std::string& error);

// JSON Lines without their summary lines: what a resumed run appends its rows and summary to.
std::string withoutSummaries(const std::string& jsonLines);

// The one file a single run would have written: a scan's result file rows by their count, port
// scan files by host (addresses in sweep order) and then by the place of the port in
// `portOrder` (ascending ports when it is not given), JSON Lines by seq, then one summary of
// every file's summaries. All files must be of one kind and one tool; a place held twice is an
// error.
std::optional<std::string> mergeRunFiles(const std::vector<RunFile>& files, const std::optional<std::vector<int>>& portOrder,
                                         std::string& error);
