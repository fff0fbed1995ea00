#include "setup/AgreementFile.h"

#include "setup/SetupError.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

std::string joinSetupPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string AgreementFileName(const std::string& sourceFolder, const std::string& eulaValue,
                              const std::string& languageName)
{
    const std::string name = eulaValue + "_" + languageName + ".txt";
    const std::string fileName = joinSetupPath(sourceFolder, name);
    // The value comes from the resource file; a name reaching out of the setup folder would read
    // a file there and, when it is missing, have the neutral text copied there.
    if (!IsSetupFolderFileName(name))
        throw FileOpenError(fileName, ENOENT);
    std::error_code ignored;
    if (!std::filesystem::exists(fileName, ignored)) {
        std::filesystem::copy_file(joinSetupPath(sourceFolder, "EULA_Neutral.txt"), fileName,
                                   std::filesystem::copy_options::skip_existing, ignored);
    }
    return fileName;
}

bool IsSetupFolderFileName(std::string_view name)
{
    return !name.empty() && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}
