#pragma once

#include "device/results/ResultListFile.h"
#include "device/results/RowFields.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A result list for other programs, in the command line's formats: CSV (a header of the tool's
// field names, then one RFC 4180 record a row) and JSON Lines (a line of the run's settings, one
// object a row, the summary last), with the field names and values the command line writes for
// the same tool. Importing reads either back into the list's column texts, so that Save then
// writes the result file the list held.
namespace ResultExport {

// The command line's name of the tool: "ping", "scan", "trace", "ports", "netports", "mib", "stats".
std::string toolName(ResultFileKind kind);
// The tool's field names in their order: CSV's header.
const std::vector<std::string>& fieldNames(ResultFileKind kind);

// The named fields of a list row at `index` (column texts as bytes). `protocol` names the shown
// protocol of a protocol statistic ("ip", "tcp", "udp", "icmp").
RowFields rowFields(ResultFileKind kind, const ResultRow& texts, std::size_t index, const std::string& protocol = {});

// A setting of the run ("host", "replies", ...) and its text.
using Setting = std::pair<std::string, std::string>;

std::string csv(ResultFileKind kind, const std::vector<ResultRow>& rows, const std::string& protocol = {});
std::string jsonLines(ResultFileKind kind, const std::vector<ResultRow>& rows, const std::vector<Setting>& settings,
                      const std::string& protocol = {});

// The column texts of the rows in a CSV or JSON Lines text of `kind` (the settings and summary
// lines are skipped); nothing, with `error` said, when the text is neither or is another tool's.
std::optional<std::vector<ResultRow>> importRows(ResultFileKind kind, std::string_view text, std::string* error = nullptr);

// RFC 4180 records of a CSV text: fields split at commas, quoted fields with doubled quotes, line
// breaks inside quotes kept, records ending in CR LF or LF.
std::vector<std::vector<std::string>> csvRecords(std::string_view text);

} // namespace ResultExport
