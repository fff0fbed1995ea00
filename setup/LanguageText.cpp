#include "setup/LanguageText.h"

#include "setup/Languages.h"
#include "setup/uScramble.h"

std::string languageText(const TScrambeledMemIniFile* resourceFile, int languageId, std::string_view key)
{
    std::string_view defaultValue;
    for (const LanguageTextKey& text : LanguageTextKeys) {
        if (text.Key == key)
            defaultValue = text.Default;
    }
    if (!resourceFile)
        return std::string(defaultValue);
    return resourceFile->ReadString(LanguageIdToName(languageId), key, defaultValue);
}
