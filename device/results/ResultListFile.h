#pragma once

#include "common/ui/UserDialogs.h"

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Every listing tool writes its result list to a plain 8-bit text file of its own extension and
// reads it back. All texts here are byte strings: the windows narrow each 16-bit code unit to its
// low byte before handing a text over and widen the bytes as Latin-1 afterwards.

enum class ResultFileKind { Ping, NetworkScan, TraceRoute, HostPortScan, NetworkPortScan, MibBrowse, ProtocolStatistic };

struct ResultFileFormat {
    ResultFileKind kind;
    std::string extension; // "ics"
    std::string filter;    // "Ping Scan Files (*.ics)|*.ics||", the same for Load and Save
    char separator;        // between the column texts of a line
};

const ResultFileFormat& resultFileFormat(ResultFileKind kind);

// What the Load and the Save dialog of a tool ask for.
FileDialogRequest resultFileDialog(ResultFileKind kind);

// The column texts of one list row, in column order.
using ResultRow = std::vector<std::string>;

// The whole file: one line per row, columns joined by the kind's separator, each line ending in
// a line feed. An empty list gives an empty text.
std::string formatResultList(const std::vector<ResultRow>& rows, ResultFileKind kind);

// Creates or empties the file and writes the list; false when the file cannot be opened or
// written.
bool saveResultList(const std::string& path, const std::vector<ResultRow>& rows, ResultFileKind kind);

struct LoadedRow {
    // Where the list inserts the row: the 0-based index taken from the row's count for numbered
    // kinds, or -1 to append.
    int position;
    ResultRow columns;

    bool operator==(const LoadedRow&) const = default;
};

std::vector<LoadedRow> parseResultList(std::string_view text, ResultFileKind kind);

// A Trace Route file of several rounds begins with a line of this word and the number of rounds;
// each line after it is a hop of nine columns (hop, "Loss%", "Snt", "Last", "Avg", "Best",
// "Wrst", "StDev", "Host"), the host column the rest of the line. A file of one round is as it
// always was.
inline constexpr char kTraceRoundsMark[] = "rounds";

// Reads the file and hands over each row as soon as it has been read, so the window can insert,
// redraw and scroll to it while the rest is still being read. False when the file cannot be
// opened.
bool loadResultList(const std::string& path, ResultFileKind kind,
                    const std::function<void(const LoadedRow&)>& insert);
// The same, reading no further once `stop` is set.
bool loadResultList(const std::string& path, ResultFileKind kind,
                    const std::function<void(const LoadedRow&)>& insert, const std::atomic<bool>& stop);
