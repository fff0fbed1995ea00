#pragma once

#include "common/ui/UserDialogs.h"
#include "platform/system/ReplacingFile.h"

#include <atomic>
#include <cstddef>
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

// Writes a list to its file line by line as the rows are given, and puts the file in place only
// once the last line is written: until commit() the file that was there stays as it was.
class ResultListWriter {
public:
    ResultListWriter(const std::string& path, ResultFileKind kind);

    // Whether the new file could be begun at all.
    bool isOpen() const { return file_.isOpen(); }
    // Adds the line of one row; false once writing has failed.
    bool add(const ResultRow& row);
    // Puts the written list in the file's place; false, with the old file as it was, on failure.
    bool commit();
    // Drops what was written; the old file stays.
    void abandon() { file_.abandon(); }

private:
    bool writeBuffered();

    platform::ReplacingFile file_;
    char separator_;
    std::string buffered_;
    bool failed_ = false;
};

// Creates or replaces the file with the list; false when the file cannot be written, in which
// case whatever was there before stays whole.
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
