/*
 * Converts the column texts of a result list to named fields and back, and wraps those fields as
 * CSV or JSON Lines. On the way out csv and jsonLines build each row with rowFields and hand it to
 * the text writers. On the way in importRows tells the format by the first character that is not
 * blank, and textsOf rebuilds the columns from the parsed fields. rowFields and textsOf mirror
 * each other: a column, a placeholder such as "---" or a shift changed in one must be changed in
 * the other, and the names must agree with fieldNames.
 */
#include "device/results/ResultExport.h"

#include "device/results/CsvText.h"
#include "device/results/JsonText.h"
#include "common/text/LineSplit.h"

#include <charconv>
#include <cstdio>

namespace ResultExport {
namespace {

using Kind = ResultFileKind;

// Kinds that share a column layout share a shape, so the layouts are told apart here and not per
// kind. What still differs by kind is the tool name and the padding of round trips.
enum class Shape { Echo, Trace, Ports, Mib, Stats };

Shape shapeOf(Kind kind)
{
    switch (kind) {
    case Kind::Ping:
    case Kind::NetworkScan: return Shape::Echo;
    case Kind::TraceRoute: return Shape::Trace;
    case Kind::HostPortScan:
    case Kind::NetworkPortScan: return Shape::Ports;
    case Kind::MibBrowse: return Shape::Mib;
    case Kind::ProtocolStatistic: return Shape::Stats;
    }
    return Shape::Mib;
}

// The texts the windows show for a round trip: Ping and Trace Route pad it to two places.
std::string roundTripText(Kind kind, std::int64_t ms)
{
    // The result of 5 ms is " 5" for a ping and "5" for a network scan. The buffer is ample for a
    // 64-bit number with its sign.
    char text[32];
    std::snprintf(text, sizeof text, kind == Kind::NetworkScan ? "%lld" : "%2lld", static_cast<long long>(ms));
    return text;
}

// The whole text must be the number: from_chars stops at the first foreign character, so "12ms" is
// caught by comparing the end. Leading blanks and a plus sign are refused, as is a number too
// large for 64 bits.
std::optional<std::int64_t> decimal(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// A number where the text is the one the window writes for it, so that it comes back the same;
// any other text stays the text it is.
FieldValue numberOr(const std::string& text, const std::function<std::string(std::int64_t)>& format, std::int64_t shift = 0)
{
    std::string_view digits = text;
    while (!digits.empty() && digits.front() == ' ')
        digits.remove_prefix(1);
    // Formatting the number again and comparing is what guards the way back. For a ping " 5"
    // becomes the number 5, but "05" stays text because 5 would be shown as " 5". The shift is
    // added after the comparison: "1" with a shift of -1 gives 0.
    if (const auto value = decimal(digits); value && format(*value) == text)
        return FieldValue(*value + shift);
    return FieldValue(text);
}

std::string decimalText(std::int64_t value)
{
    return std::to_string(value);
}

const std::string& column(const ResultRow& texts, std::size_t at)
{
    // A row with too few columns reads as empty texts. The static string gives the returned
    // reference something to refer to that outlives the call.
    static const std::string none;
    return at < texts.size() ? texts[at] : none;
}

std::string tool(Kind kind)
{
    return toolName(kind);
}

// A field's value as the reverse of rowFields needs it: a number, a text, or nothing. CSV gives
// texts only, in which a number and nothing look like a text and an empty field.
struct Value {
    // At most one of the two is set; valueOf fills them so, and neither set means null.
    std::optional<std::int64_t> number;
    std::optional<std::string> text;
    bool isNull() const { return !number && !text; }
};

// Folds a missing field, a null and a list into the same empty Value. `nullable` matters for CSV
// alone, where null is written as an empty field: with it an empty text reads as null, without it
// as an empty text.
Value valueOf(const RowFields& fields, std::string_view name, bool fromCsv, bool nullable)
{
    const FieldValue* value = fieldOf(fields, name);
    if (value == nullptr || std::holds_alternative<std::nullptr_t>(*value))
        return {};
    if (const auto* number = std::get_if<std::int64_t>(value))
        return {*number, std::nullopt};
    // A flag turns into the word CSV holds for it, so isTrue needs a single test for both formats.
    if (const auto* flag = std::get_if<bool>(value))
        return {std::nullopt, std::string(*flag ? "true" : "false")};
    if (const auto* text = std::get_if<std::string>(value)) {
        if (fromCsv && nullable && text->empty())
            return {};
        return {std::nullopt, *text};
    }
    return {};
}

// The window's text of a number field written by numberOr: the number formatted (and shifted
// back), or the text that was no such number. In CSV a canonical number text is the number.
std::string numberText(const Value& value, const std::function<std::string(std::int64_t)>& format, bool fromCsv,
                       std::int64_t shift = 0)
{
    // Undoes numberOr: a seq of 0 with the shift -1 gives 0 + 1 and so the text "1" again.
    if (value.number)
        return format(*value.number - shift);
    if (!value.text)
        return {};
    if (fromCsv) {
        std::string_view digits = *value.text;
        // CSV drops the padding, so the plain "5" of a ping has to be formatted to " 5" here. A
        // text such as "05" differs from its number's plain form and is returned untouched.
        if (const auto number = decimal(digits); number && decimalText(*number) == *value.text)
            return format(*number - shift);
    }
    return *value.text;
}

bool isTrue(const Value& value)
{
    return value.text && *value.text == "true";
}

// Rebuilds the columns in the order rowFields reads them, putting the windows' placeholders back
// where a field is null. Fields that no column shows, such as a port's state or a trace's seq, are
// not read.
ResultRow textsOf(Kind kind, const RowFields& fields, bool fromCsv)
{
    const auto text = [&](std::string_view name, bool nullable) { return valueOf(fields, name, fromCsv, nullable); };
    const auto plain = [](const Value& value) { return value.text.value_or(value.number ? decimalText(*value.number) : ""); };
    const auto roundTrip = [kind](std::int64_t ms) { return roundTripText(kind, ms); };
    switch (shapeOf(kind)) {
    case Shape::Echo: {
        // A null size reads as "down" only if the row is not alive; with alive true it becomes an
        // empty text. The sequence number counts from 0 in the fields and from 1 in the column,
        // hence the shift of -1.
        const bool alive = isTrue(text("alive", false));
        const Value mac = text("mac", true);
        const Value rtt = text("rtt", true);
        const Value size = text("size", true);
        return {numberText(text("seq", false), decimalText, fromCsv, -1), plain(text("host", false)),
                mac.isNull() ? "---" : plain(mac), rtt.isNull() ? "---" : numberText(rtt, roundTrip, fromCsv),
                size.isNull() && !alive ? "down" : numberText(size, decimalText, fromCsv)};
    }
    case Shape::Trace: {
        const Value rtt = text("rtt", true);
        const Value host = text("host", true);
        return {numberText(text("hop", false), decimalText, fromCsv), rtt.isNull() ? "*" : numberText(rtt, roundTrip, fromCsv),
                host.isNull() ? "Host Unreachable" : plain(host)};
    }
    case Shape::Ports:
        return {plain(text("host", false)), numberText(text("port", false), decimalText, fromCsv),
                plain(text("service", true))};
    case Shape::Mib:
        return {plain(text("oid", false)), plain(text("value", false))};
    case Shape::Stats:
        return {plain(text("description", false)), plain(text("value", false))};
    }
    return {};
}

// Decides from the texts alone: an echo row is alive when its fifth column is neither empty nor
// "down", a trace row when its round trip is not "*". Other shapes have no such state and count as
// alive.
bool isAlive(Kind kind, const ResultRow& texts)
{
    switch (shapeOf(kind)) {
    case Shape::Echo: return column(texts, 4) != "down" && !column(texts, 4).empty();
    case Shape::Trace: return column(texts, 1) != "*";
    default: return true;
    }
}

RowFields summary(Kind kind, const std::vector<ResultRow>& rows)
{
    RowFields fields = {{"type", std::string("summary")},
                        {"tool", tool(kind)},
                        {"end", std::string("done")},
                        {"error", nullptr},
                        {"rows", static_cast<std::int64_t>(rows.size())}};
    const Shape shape = shapeOf(kind);
    // Only these shapes have rows that can go unanswered, so the others get no counts.
    if (shape == Shape::Echo || shape == Shape::Trace) {
        std::int64_t answered = 0;
        for (const ResultRow& row : rows)
            answered += isAlive(kind, row) ? 1 : 0;
        const auto sent = static_cast<std::int64_t>(rows.size());
        fields.push_back({"xmt", sent});
        fields.push_back({"rcv", answered});
        // Loss is a whole percentage, rounded down: 3 sent and 2 answered give 1 * 100 / 3 = 33.
        // No rows at all would divide by zero and give 0 instead.
        fields.push_back({"loss", sent == 0 ? std::int64_t{0} : (sent - answered) * 100 / sent});
    }
    return fields;
}

} // namespace

// These names are also what importRows compares the "tool" field with, so changing one makes files
// written earlier unreadable.
std::string toolName(ResultFileKind kind)
{
    switch (kind) {
    case Kind::Ping: return "ping";
    case Kind::NetworkScan: return "scan";
    case Kind::TraceRoute: return "trace";
    case Kind::HostPortScan: return "ports";
    case Kind::NetworkPortScan: return "netports";
    case Kind::MibBrowse: return "mib";
    case Kind::ProtocolStatistic: return "stats";
    }
    return {};
}

// The order here is the order of the CSV columns, and each name must be one that rowFields adds.
// importRows asks for all of them in a CSV header. The lists are static, so the returned reference
// stays valid.
const std::vector<std::string>& fieldNames(ResultFileKind kind)
{
    static const std::vector<std::string> echo{"type", "tool", "seq", "host", "mac", "rtt", "size", "alive"};
    static const std::vector<std::string> trace{"type", "tool", "seq", "hop", "rtt", "host", "alive"};
    static const std::vector<std::string> ports{"type", "tool", "seq", "host", "port", "service", "state"};
    static const std::vector<std::string> mib{"type", "tool", "seq", "oid", "value"};
    static const std::vector<std::string> stats{"type", "tool", "protocol", "description", "value"};
    switch (shapeOf(kind)) {
    case Shape::Echo: return echo;
    case Shape::Trace: return trace;
    case Shape::Ports: return ports;
    case Shape::Mib: return mib;
    case Shape::Stats: return stats;
    }
    return mib;
}

// Where a column holds a placeholder the field becomes null, so that readers need not know the
// windows' wording. `index` counts from 0 and serves the shapes whose columns have no number of
// their own; `protocol` is used for statistics alone.
RowFields rowFields(ResultFileKind kind, const ResultRow& texts, std::size_t index, const std::string& protocol)
{
    RowFields fields = {{"type", std::string("row")}, {"tool", tool(kind)}};
    const auto add = [&fields](const char* name, FieldValue value) { fields.push_back({name, std::move(value)}); };
    const auto seq = static_cast<std::int64_t>(index);
    const auto roundTrip = [kind](std::int64_t ms) { return roundTripText(kind, ms); };
    switch (shapeOf(kind)) {
    case Shape::Echo: {
        const bool alive = isAlive(kind, texts);
        // The row's own number is used and not `index`, so a list in another order keeps its
        // numbering: the text "3" gives 2.
        add("seq", numberOr(column(texts, 0), decimalText, -1));
        add("host", column(texts, 1));
        add("mac", column(texts, 2) == "---" ? FieldValue(nullptr) : FieldValue(column(texts, 2)));
        add("rtt", column(texts, 3) == "---" ? FieldValue(nullptr) : numberOr(column(texts, 3), roundTrip));
        add("size", alive ? numberOr(column(texts, 4), decimalText) : FieldValue(nullptr));
        add("alive", alive);
        break;
    }
    case Shape::Trace: {
        const bool alive = isAlive(kind, texts);
        const FieldValue hop = numberOr(column(texts, 0), decimalText);
        const auto* hopNumber = std::get_if<std::int64_t>(&hop);
        // The sequence number follows the hop, hop 3 giving 2. If the hop is no number, the
        // position in the list stands in.
        add("seq", hopNumber ? *hopNumber - 1 : seq);
        add("hop", hop);
        add("rtt", alive ? numberOr(column(texts, 1), roundTrip) : FieldValue(nullptr));
        // The wording becomes null only in a row that is not alive. Any other host text of such a
        // row is kept, so it is not lost on the way back.
        add("host", !alive && column(texts, 2) == "Host Unreachable" ? FieldValue(nullptr) : FieldValue(column(texts, 2)));
        add("alive", alive);
        break;
    }
    case Shape::Ports:
        add("seq", seq);
        add("host", column(texts, 0));
        add("port", numberOr(column(texts, 1), decimalText));
        add("service", column(texts, 2).empty() ? FieldValue(nullptr) : FieldValue(column(texts, 2)));
        add("state", std::string("open")); // the lists show open ports only
        break;
    case Shape::Mib:
        add("seq", seq);
        add("oid", column(texts, 0));
        add("value", column(texts, 1));
        break;
    case Shape::Stats:
        add("protocol", protocol);
        add("description", column(texts, 0));
        add("value", column(texts, 1));
        break;
    }
    return fields;
}

std::string csv(ResultFileKind kind, const std::vector<ResultRow>& rows, const std::string& protocol)
{
    const std::vector<std::string>& header = fieldNames(kind);
    // The header and the rows use the same name list, and csvRow picks values by name, which keeps
    // the fields under their columns.
    std::string text = csvRecord(header);
    for (std::size_t i = 0; i < rows.size(); ++i)
        text += csvRow(header, rowFields(kind, rows[i], i, protocol));
    return text;
}

std::string jsonLines(ResultFileKind kind, const std::vector<ResultRow>& rows, const std::vector<Setting>& settings,
                      const std::string& protocol)
{
    // Type and tool go first, so a setting that happens to bear one of these names cannot hide
    // them: fieldOf stops at the first match.
    RowFields settingFields = {{"type", std::string("settings")}, {"tool", tool(kind)}};
    for (const auto& [name, value] : settings)
        settingFields.push_back({name, value});
    std::string text = jsonObject(settingFields) + "\n";
    for (std::size_t i = 0; i < rows.size(); ++i)
        text += jsonObject(rowFields(kind, rows[i], i, protocol)) + "\n";
    return text + jsonObject(summary(kind, rows)) + "\n";
}

// Walks the text once with two flags: `quoted` is set between the quotes, and `fieldStarted` once
// the current field has had a character or an opening quote. The record a,"b,""c""" gives the
// fields a and b,"c".
std::vector<std::vector<std::string>> csvRecords(std::string_view text)
{
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    bool fieldStarted = false;
    const auto endField = [&] {
        record.push_back(std::move(field));
        // A moved-from string has no promised content, so it is cleared before the next field uses
        // it; the same holds for `record` below.
        field.clear();
        fieldStarted = false;
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (quoted) {
            if (c != '"') {
                // Inside quotes commas and line breaks are ordinary characters, which is why this
                // branch comes before the tests for them.
                field += c;
            } else if (at + 1 < text.size() && text[at + 1] == '"') {
                field += '"';
                ++at;
            } else {
                quoted = false;
            }
            continue;
        }
        // A quote opens a quoted field only at its start; further in, as in a"b, it is kept as a
        // character.
        if (c == '"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == ',') {
            endField();
        } else if (c == '\r' || c == '\n') {
            // CR LF counts as one line end; without the skip the LF would add a record with one
            // empty field. A lone CR ends a record too.
            if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
                ++at;
            endField();
            records.push_back(std::move(record));
            record.clear();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // Takes in a last record without a line end. After "a," the record is not empty, so the empty
    // second field is added; after a final line end neither condition holds and nothing is added.
    if (fieldStarted || !record.empty()) {
        endField();
        records.push_back(std::move(record));
    }
    return records;
}

// All or nothing: the first line or record that does not fit drops the rows read so far. `error`
// is written on refusal and otherwise left as it was.
std::optional<std::vector<ResultRow>> importRows(ResultFileKind kind, std::string_view text, std::string* error)
{
    const auto refuse = [error](const std::string& why) -> std::optional<std::vector<ResultRow>> {
        if (error != nullptr)
            *error = why;
        return std::nullopt;
    };
    std::vector<ResultRow> rows;
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // An empty or blank text is an empty list, not an error.
    if (first == std::string_view::npos)
        return rows;
    if (text[first] == '{') {
        for (const std::string_view line : texts::splitLines(text)) {
            if (line.find_first_not_of(" \t") == std::string_view::npos)
                continue;
            const std::optional<RowFields> fields = parseJsonObject(line);
            if (!fields)
                return refuse("a line is no JSON object of sondel's");
            const FieldValue* type = fieldOf(*fields, "type");
            const FieldValue* owner = fieldOf(*fields, "tool");
            // The tool is checked before the type, so settings and summary lines of another tool
            // are refused as well, even when there are no rows. A "tool" that is not a string
            // compares unequal and is refused too.
            if (owner == nullptr || *owner != FieldValue(tool(kind)))
                return refuse("the rows are not " + tool(kind) + " rows");
            if (type != nullptr && *type == FieldValue(std::string("row")))
                rows.push_back(textsOf(kind, *fields, false));
        }
        return rows;
    }
    const std::vector<std::vector<std::string>> records = csvRecords(text.substr(first));
    // There is at least one record, because the text starts at a character that is not blank.
    const std::vector<std::string>& header = records.front();
    for (const std::string& name : fieldNames(kind)) {
        // Columns may stand in any order and extra ones are allowed, as values are later found by
        // name.
        if (std::find(header.begin(), header.end(), name) == header.end())
            return refuse("the CSV has no field \"" + name + "\" of " + tool(kind) + " rows");
    }
    for (std::size_t r = 1; r < records.size(); ++r) {
        RowFields fields;
        // A short record simply lacks its last fields, and values beyond the header are ignored.
        // If the missing ones include the tool, the import is refused below.
        for (std::size_t c = 0; c < header.size() && c < records[r].size(); ++c)
            fields.push_back({header[c], records[r][c]});
        const FieldValue* owner = fieldOf(fields, "tool");
        if (owner == nullptr || *owner != FieldValue(tool(kind)))
            return refuse("the rows are not " + tool(kind) + " rows");
        rows.push_back(textsOf(kind, fields, true));
    }
    return rows;
}

} // namespace ResultExport
