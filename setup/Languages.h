#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TScrambeledMemIniFile;

// A language's section name in the resource file and its Windows primary language identifier.
struct LanguageRow {
    std::string_view Name;
    int Id;
};

// In the order languages are offered to the user; the first row with an identifier names it.
// Names are matched as written here, "Ukranian" included, or existing resource files stop working.
inline constexpr std::array<LanguageRow, 41> LanguageTable{{
    {"English", 9},     {"Spanish", 10},    {"German", 7},      {"French", 12},     {"Afrikaans", 54},
    {"Albanian", 28},   {"Arabic", 1},      {"Basque", 45},     {"Bulgarian", 2},   {"Byelorussian", 35},
    {"Japanese", 17},   {"Catalan", 3},     {"Chinese", 4},     {"Croatian", 26},   {"Czech", 5},
    {"Danish", 6},      {"Dutch", 19},      {"Estonian", 37},   {"Finnish", 11},    {"Greek", 8},
    {"Hebrew", 13},     {"Hungarian", 14},  {"Icelandic", 15},  {"Indonesian", 33}, {"Italian", 16},
    {"Korean", 18},     {"Latvian", 38},    {"Lithuanian", 39}, {"Neutral", 0},     {"Norwegian", 20},
    {"Polish", 21},     {"Portuguese", 22}, {"Romanian", 24},   {"Russian", 25},    {"Slovak", 27},
    {"Slovenian", 36},  {"Sorbian", 46},    {"Swedish", 29},    {"Thai", 30},       {"Turkish", 31},
    {"Ukranian", 34},
}};

// Texts in no particular language.
inline constexpr int NeutralLanguageId = 0;

// The keys of a language section and what a missing key reads as. The group number before the
// point: 0 messages of the setup window, 1 to 3 the welcome, agreement and finish pages,
// 4 the button captions.
struct LanguageTextKey {
    std::string_view Key;
    std::string_view Default;
};

inline constexpr std::array<LanguageTextKey, 19> LanguageTextKeys{{
    {"0.NoActiveSync", "No Active Sync found on the system. Setup will terminate!"},
    {"0.ConfirmQuit", "Are you sure you want to exit setup?"},
    {"1.TopString", ""},
    {"2.TopString", ""},
    {"3.TopString", ""},
    {"1.String1", ""},
    {"1.String2", ""},
    {"1.String3", ""},
    {"1.String4", ""},
    {"2.License1", ""},
    {"2.Accept", ""},
    {"2.DoNotAccept", ""},
    {"2.EULA", ""},
    {"3.String1", ""},
    {"3.String2", ""},
    {"4.BackBtn", "Back"},
    {"4.NextBtn", "Next"},
    {"4.FinishBtn", "Finish"},
    {"4.CancelBtn", "Cancel"},
}};

// The name of the first table row with the identifier; unknown identifiers in decimal.
std::string LanguageIdToName(int id);
// The identifier of the row named text (any case), else text as a decimal number. Throws
// SetupError "'text' is not a valid integer value" when it is neither.
int LanguageNameToId(std::string_view text);

class TLanguageItem {
public:
    int LanguageId = 0;

    std::string DisplayName() const { return LanguageIdToName(LanguageId); }
};

// Languages in the order they were added. Items keep their address while the collection lives,
// so a language choice may carry a pointer to its item.
class TLanguages {
public:
    // Appends a new item with identifier 0.
    TLanguageItem& Add();
    TLanguageItem& operator[](std::size_t index) { return *items_.at(index); }
    const TLanguageItem& operator[](std::size_t index) const { return *items_.at(index); }
    std::size_t Count() const { return items_.size(); }
    void Clear() { items_.clear(); }
    // The last item with the identifier, or nullptr.
    const TLanguageItem* FindLanguage(int id) const;

private:
    std::vector<std::unique_ptr<TLanguageItem>> items_;
};

// The languages the resource file has sections for, and the one in use.
class TLanguageManager {
public:
    // One item per table row whose name is a section of the file (any case), in table order.
    // Other sections, such as "General", are ignored. The file is remembered, not owned.
    void LoadLanguages(const TScrambeledMemIniFile& resourceFile);
    // Throws SetupError "Language not in the list!" and keeps the current language when no
    // item has the identifier.
    void SetCurrentLanguage(int id);

    int CurrentLanguage() const { return currentLanguage_; }
    const TLanguages& Languages() const { return languages_; }
    const TScrambeledMemIniFile* ResourceFile() const { return resourceFile_; }

private:
    const TScrambeledMemIniFile* resourceFile_ = nullptr;
    TLanguages languages_;
    int currentLanguage_ = NeutralLanguageId;
};
