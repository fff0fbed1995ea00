// The INI text of the setup wizard's files. Every key it lists can be looked up; the same text
// with every line ending written as a line feed reads the same; every integer it reads is one
// that its own decimal or hexadecimal text reads back as.
#include "FuzzInput.h"

#include "setup/MemIniFile.h"

#include <cinttypes>
#include <utility>

namespace {

using Contents = std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

// Every section name with the keys and values that lookups under it answer.
Contents contentsOf(const TMemIniFile& ini)
{
    Contents contents;
    for (const std::string& section : ini.SectionNames()) {
        auto& entries = contents.emplace_back(section, std::vector<std::pair<std::string, std::string>>{}).second;
        for (const std::string& key : ini.KeyNames(section)) {
            const std::optional<std::string> value = ini.Find(section, key);
            fuzz::require(value.has_value(), "a listed key is found");
            entries.emplace_back(key, *value);
        }
    }
    return contents;
}

std::string withLineFeedsOnly(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out.push_back(text[i] == '\r' ? '\n' : text[i]);
    }
    return out;
}

void readInteger(std::string_view text)
{
    const std::optional<int> value = parseIniInteger(text);
    if (!value)
        return;
    fuzz::require(parseIniInteger(std::to_string(*value)) == value, "an integer reads back from its decimal text");
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%" PRIX32, static_cast<std::uint32_t>(*value));
    fuzz::require(parseIniInteger(hex) == value, "an integer reads back from its hexadecimal bits");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    const Contents contents = contentsOf(TMemIniFile(text));
    fuzz::require(contentsOf(TMemIniFile(withLineFeedsOnly(text))) == contents,
                  "CR LF, LF and CR end lines alike");
    for (const auto& [section, entries] : contents) {
        for (const auto& [key, value] : entries)
            readInteger(value);
    }
    readInteger(text);
    return 0;
}
