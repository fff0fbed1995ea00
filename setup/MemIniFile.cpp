#include "setup/MemIniFile.h"

#include "common/text/AsciiCase.h"
#include "common/text/LineSplit.h"
#include "common/text/TextHelpers.h"
#include "setup/SetupError.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

using texts::splitLines;
using texts::trimSpaceAndControls;

namespace {

std::optional<std::uint32_t> parseDigits(std::string_view digits, unsigned base)
{
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int digit = asciiHexDigit(c);
        if (digit < 0 || static_cast<unsigned>(digit) >= base)
            return std::nullopt;
        value = value * base + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

TMemIniFile::TMemIniFile(std::string_view text)
{
    Section* current = nullptr;
    for (std::string_view rawLine : splitLines(text)) {
        // Tabs and other control characters count as blanks, as in any text editor's idea of a
        // blank line.
        std::string_view line = texts::trimSpaceAndControls(rawLine);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            sections_.push_back({std::string(texts::trimSpaceAndControls(line.substr(1, line.size() - 2))), {}});
            current = &sections_.back();
            continue;
        }
        std::size_t equals = line.find('=');
        if (current == nullptr || equals == std::string_view::npos)
            continue;
        current->entries.emplace_back(texts::trimSpaceAndControls(line.substr(0, equals)),
                                      texts::trimSpaceAndControls(line.substr(equals + 1)));
    }
}

TMemIniFile TMemIniFile::LoadFromFile(const std::string& fileName)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fileName.c_str(), "rb"), &std::fclose);
    if (!file) {
        if (errno == ENOENT)
            return TMemIniFile();
        throw SetupError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    }
    std::string text;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        text.append(chunk, got);
    if (std::ferror(file.get()))
        throw SetupError("Cannot read file \"" + fileName + "\". " + std::strerror(errno));
    return TMemIniFile(text);
}

const TMemIniFile::Section* TMemIniFile::findSection(std::string_view name) const
{
    for (auto it = sections_.rbegin(); it != sections_.rend(); ++it) {
        if (equalsIgnoringCase(it->name, name))
            return &*it;
    }
    return nullptr;
}

std::optional<std::string> TMemIniFile::Find(std::string_view section, std::string_view key) const
{
    const Section* found = findSection(section);
    if (found == nullptr)
        return std::nullopt;
    for (auto it = found->entries.rbegin(); it != found->entries.rend(); ++it) {
        if (equalsIgnoringCase(it->first, key))
            return it->second;
    }
    return std::nullopt;
}

std::string TMemIniFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const
{
    return Find(section, key).value_or(std::string(defaultValue));
}

int TMemIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const
{
    std::optional<std::string> text = Find(section, key);
    if (!text)
        return defaultValue;
    return parseIniInteger(*text).value_or(defaultValue);
}

bool TMemIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::vector<std::string> TMemIniFile::SectionNames() const
{
    std::vector<std::string> names;
    names.reserve(sections_.size());
    for (const Section& section : sections_)
        names.push_back(section.name);
    return names;
}

std::vector<std::string> TMemIniFile::KeyNames(std::string_view section) const
{
    std::vector<std::string> names;
    if (const Section* found = findSection(section)) {
        for (const auto& entry : found->entries)
            names.push_back(entry.first);
    }
    return names;
}

std::optional<int> parseIniInteger(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '$') {
        text.remove_prefix(1);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    } else {
        std::optional<std::uint32_t> magnitude = parseDigits(text, 10);
        const std::uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
        if (!magnitude || *magnitude > limit)
            return std::nullopt;
        return negative ? static_cast<int>(0u - *magnitude) : static_cast<int>(*magnitude);
    }
    // Hexadecimal values spell bit patterns, so all 32 bits are theirs ("$FFFFFFFF" is -1).
    std::optional<std::uint32_t> bits = parseDigits(text, 16);
    if (!bits)
        return std::nullopt;
    return static_cast<int>(negative ? 0u - *bits : *bits);
}
