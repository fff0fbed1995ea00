#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// INI text held in memory, read-only. The rules: lines end in CR LF, LF or CR; each line is
// trimmed; empty lines and lines starting with ";" are skipped; "[name]" opens a section;
// lines before the first section are ignored; "key=value" splits at the first "=", both sides
// trimmed. Names compare without regard to case. Of two equal keys in a section the last one
// counts, and of two sections with one name the last one answers lookups, while the list of
// section names keeps both. A key present with an empty value reads as empty, not as the default.
class TMemIniFile {
public:
    TMemIniFile() = default;
    explicit TMemIniFile(std::string_view text);

    // A plain INI file; a missing file reads as empty. Throws SetupError when it cannot be read.
    static TMemIniFile LoadFromFile(const std::string& fileName);

    // The value of the key, or nothing when the section or the key is missing.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    // Section names in file order, duplicates included.
    std::vector<std::string> SectionNames() const;
    // Key names of the section that answers lookups, in file order.
    std::vector<std::string> KeyNames(std::string_view section) const;

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    const Section* findSection(std::string_view name) const;

    std::vector<Section> sections_;
};

// An INI integer: decimal, or hexadecimal after "$", "0x" or "0X", with an optional sign in
// front. Nothing when the text is not such a number or does not fit 32 bits.
std::optional<int> parseIniInteger(std::string_view text);
