#pragma once

#include <string>
#include <string_view>

class TScrambeledMemIniFile;

// A text of the language section of `languageId`: the key's value with its placeholders
// replaced, or the key's default from LanguageTextKeys (empty for a key not in the table).
// Without a resource file every text is its default.
std::string languageText(const TScrambeledMemIniFile* resourceFile, int languageId, std::string_view key);
