#include "device/cli/MergeFiles.h"

#include "device/results/JsonText.h"
#include "device/cli/Shards.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

namespace {

const std::pair<const char*, ResultFileKind> kExtensions[] = {
    {".ics", ResultFileKind::Ping},           {".nts", ResultFileKind::NetworkScan},
    {".tcr", ResultFileKind::TraceRoute},     {".hps", ResultFileKind::HostPortScan},
    {".nps", ResultFileKind::NetworkPortScan}, {".mbs", ResultFileKind::MibBrowse},
    {".prs", ResultFileKind::ProtocolStatistic},
};

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        auto end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        if (end > at)
            lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string stringField(const RowFields& fields, const char* name)
{
    const FieldValue* value = fieldOf(fields, name);
    return value && std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value) : std::string();
}

std::optional<std::int64_t> numberField(const RowFields& fields, const char* name)
{
    const FieldValue* value = fieldOf(fields, name);
    if (value && std::holds_alternative<std::int64_t>(*value))
        return std::get<std::int64_t>(*value);
    return std::nullopt;
}

struct JsonRows {
    std::vector<RowFields> rows;
    std::vector<RowFields> summaries;
};

std::optional<JsonRows> readJsonLines(const RunFile& file, const std::string& tool, std::string& error)
{
    JsonRows read;
    std::size_t number = 0;
    for (const std::string& line : linesOf(file.text)) {
        ++number;
        const auto fields = parseJsonObject(line);
        const std::string type = fields ? stringField(*fields, "type") : std::string();
        if (!fields || (type != "row" && type != "summary")) {
            error = file.path + ": line " + std::to_string(number) + " is no row of sondel-cli JSON Lines";
            return std::nullopt;
        }
        if (stringField(*fields, "tool") != tool) {
            error = file.path + ": line " + std::to_string(number) + " is of " + stringField(*fields, "tool") +
                    ", not of " + tool;
            return std::nullopt;
        }
        if (type == "row" && (!numberField(*fields, "seq") || *numberField(*fields, "seq") < 0)) {
            error = file.path + ": line " + std::to_string(number) + " has no seq";
            return std::nullopt;
        }
        (type == "row" ? read.rows : read.summaries).push_back(*fields);
    }
    return read;
}

// The rows of a result file, each with the number of columns its kind writes.
std::optional<std::vector<LoadedRow>> readResultRows(const RunFile& file, ResultFileKind kind, std::string& error)
{
    // A Network Scan line is five tokens; a port scan line a host, a port and its description.
    const std::size_t least = kind == ResultFileKind::NetworkScan ? 5 : 2;
    const std::size_t most = kind == ResultFileKind::NetworkScan ? 5 : std::string::npos;
    std::size_t number = 0;
    for (const std::string& line : linesOf(file.text)) {
        ++number;
        std::size_t tokens = 0;
        for (std::size_t at = 0; (at = line.find_first_not_of(' ', at)) != std::string::npos; at = line.find(' ', at))
            ++tokens;
        if (tokens < least || tokens > most) {
            error = file.path + ": line " + std::to_string(number) + " is no row of a " +
                    resultFileFormat(kind).extension + " file";
            return std::nullopt;
        }
    }
    return parseResultList(file.text, kind);
}

const char* toolOfKind(ResultFileKind kind)
{
    switch (kind) {
    case ResultFileKind::NetworkScan: return "scan";
    case ResultFileKind::HostPortScan: return "ports";
    case ResultFileKind::NetworkPortScan: return "netports";
    default: return "";
    }
}

// Where a port scan row goes: its host (an address by its octets, a name after every address) and
// the place of its port.
struct PortRowOrder {
    std::optional<Octets> address;
    std::string host;
    std::size_t portPlace;

    bool operator<(const PortRowOrder& other) const
    {
        if (address.has_value() != other.address.has_value())
            return address.has_value();
        if (address && *address != *other.address)
            return *address < *other.address;
        if (!address && host != other.host)
            return host < other.host;
        return portPlace < other.portPlace;
    }
};

} // namespace

std::optional<RunFileKind> runFileKind(const RunFile& file, std::string& error)
{
    RunFileKind kind;
    for (const auto& [extension, resultKind] : kExtensions)
        if (endsWith(file.path, extension)) {
            kind.resultKind = resultKind;
            return kind;
        }
    const auto first = file.text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && file.text[first] == '{') {
        kind.jsonLines = true;
        const auto lines = linesOf(file.text);
        const auto fields = parseJsonObject(lines.front());
        kind.tool = fields ? stringField(*fields, "tool") : std::string();
        if (!kind.tool.empty())
            return kind;
    }
    error = file.path + ": neither a result file (.nts, .hps, .nps, ...) nor JSON Lines of sondel-cli";
    return std::nullopt;
}

std::optional<std::set<std::uint64_t>> heldPlaces(const RunFile& file, const std::string& tool, std::string& error)
{
    const auto kind = runFileKind(file, error);
    if (!kind)
        return std::nullopt;
    std::set<std::uint64_t> held;
    if (kind->jsonLines) {
        const auto read = readJsonLines(file, tool, error);
        if (!read)
            return std::nullopt;
        for (const RowFields& row : read->rows)
            held.insert(static_cast<std::uint64_t>(*numberField(row, "seq")));
        return held;
    }
    if (tool == "scan" && kind->resultKind == ResultFileKind::NetworkScan) {
        const auto rows = readResultRows(file, kind->resultKind, error);
        if (!rows)
            return std::nullopt;
        for (const LoadedRow& row : *rows)
            if (row.position >= 0)
                held.insert(static_cast<std::uint64_t>(row.position));
        return held;
    }
    if (tool == toolOfKind(kind->resultKind))
        error = file.path + ": a port scan's result file holds only the open ports, not how far the run got; resume "
                            "from its JSON Lines (--format jsonl)";
    else
        error = file.path + ": not a file of " + tool;
    return std::nullopt;
}

std::string withoutSummaries(const std::string& jsonLines)
{
    std::string kept;
    for (const std::string& line : linesOf(jsonLines)) {
        const auto fields = parseJsonObject(line);
        if (fields && stringField(*fields, "type") == "summary")
            continue;
        kept += line + "\n";
    }
    return kept;
}

std::optional<std::string> mergeRunFiles(const std::vector<RunFile>& files, const std::optional<std::vector<int>>& portOrder,
                                         std::string& error)
{
    if (files.empty()) {
        error = "merge: no files";
        return std::nullopt;
    }
    const auto kind = runFileKind(files.front(), error);
    if (!kind)
        return std::nullopt;
    for (const RunFile& file : files) {
        const auto other = runFileKind(file, error);
        if (!other)
            return std::nullopt;
        if (other->jsonLines != kind->jsonLines || (kind->jsonLines ? other->tool != kind->tool : other->resultKind != kind->resultKind)) {
            error = file.path + ": of another kind than " + files.front().path;
            return std::nullopt;
        }
    }

    if (kind->jsonLines) {
        std::vector<RowFields> rows;
        std::vector<RowFields> summaries;
        for (const RunFile& file : files) {
            auto read = readJsonLines(file, kind->tool, error);
            if (!read)
                return std::nullopt;
            rows.insert(rows.end(), read->rows.begin(), read->rows.end());
            summaries.insert(summaries.end(), read->summaries.begin(), read->summaries.end());
        }
        std::stable_sort(rows.begin(), rows.end(), [](const RowFields& a, const RowFields& b) {
            return *numberField(a, "seq") < *numberField(b, "seq");
        });
        for (std::size_t i = 1; i < rows.size(); ++i)
            if (*numberField(rows[i], "seq") == *numberField(rows[i - 1], "seq")) {
                error = "merge: seq " + std::to_string(*numberField(rows[i], "seq")) + " is in two files";
                return std::nullopt;
            }
        std::string text;
        for (const RowFields& row : rows)
            text += jsonObject(row) + "\n";
        // The worst end of the parts is the end of the whole.
        const char* ends[] = {"done", "stopped", "interrupted", "error"};
        std::size_t worst = 0;
        std::string firstError;
        std::optional<std::int64_t> sent, answered;
        for (const RowFields& summary : summaries) {
            const std::string end = stringField(summary, "end");
            for (std::size_t i = 0; i < 4; ++i)
                if (end == ends[i])
                    worst = std::max(worst, i);
            if (firstError.empty())
                firstError = stringField(summary, "error");
            if (const auto xmt = numberField(summary, "xmt"))
                sent = sent.value_or(0) + *xmt;
            if (const auto rcv = numberField(summary, "rcv"))
                answered = answered.value_or(0) + *rcv;
        }
        if (summaries.size() < files.size())
            worst = std::max<std::size_t>(worst, 2); // a file without its summary was cut off
        RowFields summary{{"type", std::string("summary")},
                          {"tool", kind->tool},
                          {"end", std::string(ends[worst])},
                          {"error", firstError.empty() ? FieldValue(nullptr) : FieldValue(firstError)},
                          {"rows", static_cast<std::int64_t>(rows.size())}};
        if (sent && answered) {
            summary.push_back({"xmt", *sent});
            summary.push_back({"rcv", *answered});
            summary.push_back({"loss", *sent > 0 ? (*sent - *answered) * 100 / *sent : std::int64_t{0}});
        }
        return text + jsonObject(summary) + "\n";
    }

    const ResultFileKind resultKind = kind->resultKind;
    if (*toolOfKind(resultKind) == '\0') {
        error = files.front().path + ": only the files of scan, ports and netports are merged";
        return std::nullopt;
    }
    std::vector<ResultRow> merged;
    if (resultKind == ResultFileKind::NetworkScan) {
        std::map<int, ResultRow> byPlace;
        for (const RunFile& file : files) {
            const auto rows = readResultRows(file, resultKind, error);
            if (!rows)
                return std::nullopt;
            for (const LoadedRow& row : *rows)
                if (!byPlace.emplace(row.position, row.columns).second) {
                    error = "merge: row " + std::to_string(row.position + 1) + " is in two files";
                    return std::nullopt;
                }
        }
        for (auto& [place, row] : byPlace)
            merged.push_back(std::move(row));
        return formatResultList(merged, resultKind);
    }
    std::vector<std::pair<PortRowOrder, ResultRow>> rows;
    std::set<std::pair<std::string, int>> held;
    for (const RunFile& file : files) {
        const auto read = readResultRows(file, resultKind, error);
        if (!read)
            return std::nullopt;
        for (const LoadedRow& row : *read) {
            PortRowOrder order{parseDottedQuad(row.columns[0]), row.columns[0], 0};
            const std::string& portText = row.columns[1];
            int port = 0;
            const auto [end, failure] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
            if (failure != std::errc() || end != portText.data() + portText.size() || port < 1 || port > 65535) {
                error = file.path + ": row " + std::to_string(row.position + 1) + " has no port but \"" + portText + "\"";
                return std::nullopt;
            }
            // Two shares never probe one port of a host: a pair held twice is a file given twice
            // or the shares of two runs.
            if (!held.emplace(row.columns[0], port).second) {
                error = "merge: " + row.columns[0] + " port " + portText + " is in two files";
                return std::nullopt;
            }
            if (portOrder) {
                const auto at = std::find(portOrder->begin(), portOrder->end(), port);
                order.portPlace = static_cast<std::size_t>(at - portOrder->begin());
            } else {
                order.portPlace = static_cast<std::size_t>(port);
            }
            rows.emplace_back(std::move(order), row.columns);
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [order, row] : rows)
        merged.push_back(std::move(row));
    return formatResultList(merged, resultKind);
}
