#pragma once

#include <string>
#include <string_view>

// The agreement text of a language: the language's "2.EULA" value, "_", the language's section
// name and ".txt", in the setup folder. A language without its own text gets a copy of
// "EULA_Neutral.txt" under its name on first use; an existing file is never overwritten, and a
// copy that fails is left to the loading of the file to report. A name that is not a file of the
// setup folder itself (IsSetupFolderFileName) names no agreement text: it throws SetupError with
// the open error of a missing file, and nothing is copied.
std::string AgreementFileName(const std::string& sourceFolder, const std::string& eulaValue,
                              const std::string& languageName);

// The folder and the file name joined by one "/".
std::string joinSetupPath(const std::string& folder, const std::string& name);

// Whether `name` is the name of a file in the setup folder itself: not empty, and without a
// folder separator ("/" or "\"), ".." or a NUL.
bool IsSetupFolderFileName(std::string_view name);
