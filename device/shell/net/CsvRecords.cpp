#include "device/shell/net/CsvRecords.h"

std::vector<std::vector<std::string>> csvRecords(std::string_view text)
{
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    bool anything = false; // the record holds a character or a separator

    const auto endRecord = [&] {
        if (anything) {
            record.push_back(std::move(field));
            records.push_back(std::move(record));
        }
        record.clear();
        field.clear();
        anything = false;
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"')
                field.push_back(c);
            else if (i + 1 < text.size() && text[i + 1] == '"')
                field.push_back(text[++i]);
            else
                quoted = false;
            continue;
        }
        switch (c) {
        case '"':
            // Only a quote that opens a field quotes it; elsewhere it is a character like any other.
            if (field.empty() && (i == 0 || text[i - 1] == ',' || text[i - 1] == '\n' || text[i - 1] == '\r'))
                quoted = true;
            else
                field.push_back(c);
            anything = true;
            break;
        case ',':
            record.push_back(std::move(field));
            field.clear();
            anything = true;
            break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            endRecord();
            break;
        case '\n':
            endRecord();
            break;
        default:
            field.push_back(c);
            anything = true;
            break;
        }
    }
    endRecord();
    return records;
}
