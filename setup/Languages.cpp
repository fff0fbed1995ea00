#include "setup/Languages.h"

#include "common/text/AsciiCase.h"
#include "setup/SetupError.h"
#include "setup/uScramble.h"

#include <algorithm>
#include <charconv>

std::string LanguageIdToName(int id)
{
    for (const LanguageRow& row : LanguageTable) {
        if (row.Id == id)
            return std::string(row.Name);
    }
    return std::to_string(id);
}

int LanguageNameToId(std::string_view text)
{
    for (const LanguageRow& row : LanguageTable) {
        if (equalsIgnoringCase(row.Name, text))
            return row.Id;
    }
    std::string_view digits = text;
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-')
        digits.remove_prefix(1);
    int value = 0;
    const char* end = digits.data() + digits.size();
    auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || error != std::errc() || stop != end)
        throw SetupError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

TLanguageItem& TLanguages::Add()
{
    items_.push_back(std::make_unique<TLanguageItem>());
    return *items_.back();
}

const TLanguageItem* TLanguages::FindLanguage(int id) const
{
    auto found = std::find_if(items_.rbegin(), items_.rend(), [id](const auto& item) { return item->LanguageId == id; });
    return found == items_.rend() ? nullptr : found->get();
}

void TLanguageManager::LoadLanguages(const TScrambeledMemIniFile& resourceFile)
{
    resourceFile_ = &resourceFile;
    languages_.Clear();
    std::vector<std::string> sections;
    resourceFile.ReadSections(sections);
    auto isSection = [&sections](std::string_view name) {
        return std::any_of(sections.begin(), sections.end(),
                           [name](const std::string& section) { return equalsIgnoringCase(section, name); });
    };
    for (const LanguageRow& row : LanguageTable) {
        if (isSection(row.Name))
            languages_.Add().LanguageId = row.Id;
    }
}

void TLanguageManager::SetCurrentLanguage(int id)
{
    if (languages_.FindLanguage(id) == nullptr)
        throw SetupError("Language not in the list!");
    currentLanguage_ = id;
}
