#pragma once

#include <string>

// The agreement text of a language: the language's "2.EULA" value, "_", the language's section
// name and ".txt", in the setup folder. A language without its own text gets a copy of
// "EULA_Neutral.txt" under its name on first use; an existing file is never overwritten, and a
// copy that fails is left to the loading of the file to report.
std::string AgreementFileName(const std::string& sourceFolder, const std::string& eulaValue,
                              const std::string& languageName);

// The folder and the file name joined by one "/".
std::string joinSetupPath(const std::string& folder, const std::string& name);
