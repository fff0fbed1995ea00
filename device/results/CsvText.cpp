/*
 * Turns result rows into CSV records: csvRow picks a row's values in header order, fieldText makes
 * plain text of each, and csvRecord joins them. Quoting happens only in csvField, so callers pass
 * raw text; text quoted beforehand would be quoted twice.
 */
#include "device/results/CsvText.h"

#include "device/results/JsonText.h"

std::string csvField(const std::string& text)
{
    const std::string utf8 = utf8Text(text);
    // Only a comma, quote, CR or LF calls for quoting; other text goes out bare.
    if (utf8.find_first_of(",\"\r\n") == std::string::npos)
        return utf8;
    std::string out;
    out.reserve(utf8.size() + 2);
    out.push_back('"');
    for (const char c : utf8) {
        // A quote inside is doubled, so a"b becomes "a""b".
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string csvRecord(const std::vector<std::string>& fields)
{
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out.push_back(',');
        out += csvField(fields[i]);
    }
    out += "\r\n";
    return out;
}

namespace {

std::string fieldText(const FieldValue* value)
{
    // A missing value and a null one both give an empty field.
    if (value == nullptr)
        return {};
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                return {};
            } else if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return std::to_string(v);
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? "true" : "false";
            } else {
                // The remaining alternative is a list, joined by blanks into one field.
                std::string joined;
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i > 0)
                        joined.push_back(' ');
                    joined += v[i];
                }
                return joined;
            }
        },
        *value);
}

} // namespace

// Columns follow the header: a missing field still takes its place, and fields the header does not
// name are left out.
std::string csvRow(const std::vector<std::string>& header, const RowFields& fields)
{
    std::vector<std::string> texts;
    texts.reserve(header.size());
    for (const std::string& name : header)
        texts.push_back(fieldText(fieldOf(fields, name)));
    return csvRecord(texts);
}
