#include "setup/AgreementFile.h"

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
    const std::string fileName = joinSetupPath(sourceFolder, eulaValue + "_" + languageName + ".txt");
    std::error_code ignored;
    if (!std::filesystem::exists(fileName, ignored)) {
        std::filesystem::copy_file(joinSetupPath(sourceFolder, "EULA_Neutral.txt"), fileName,
                                   std::filesystem::copy_options::skip_existing, ignored);
    }
    return fileName;
}
