// The agreement text's file name, made from the resource file's "2.EULA" value and a language
// name (IsSetupFolderFileName, AgreementFileName). A name taken is a file of the setup folder
// itself; any other fails with the file error and leaves nothing anywhere.
#include "FuzzInput.h"

#include "setup/AgreementFile.h"
#include "setup/SetupError.h"

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The setup folder, inside a folder of its own so that anything written beside it shows.
const fs::path& setupFolder()
{
    // Never destroyed, so that it is still there for its removal when the run ends.
    static const fs::path& folder = *[] {
        std::string pattern = (fs::temp_directory_path() / "sondel-fuzz-agreement-XXXXXX").string();
        fuzz::require(::mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
        fs::create_directories(fs::path(pattern) / "setup");
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(setupFolder().parent_path(), ignored);
        });
        return new fs::path(fs::path(pattern) / "setup");
    }();
    return folder;
}

std::size_t entriesBelow(const fs::path& folder)
{
    std::size_t count = 0;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        ++count;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string languageName = input.ConsumeRandomLengthString(16);
    const std::string eulaValue = input.ConsumeRemainingBytesAsString();
    const std::string name = eulaValue + "_" + languageName + ".txt";
    const fs::path& folder = setupFolder();

    const bool taken = IsSetupFolderFileName(name);
    if (taken) {
        const fs::path joined = fs::path(joinSetupPath(folder.string(), name));
        fuzz::require(joined.parent_path() == folder && joined.filename() == name,
                      "a name taken is a file of the setup folder itself");
    }
    try {
        const std::string fileName = AgreementFileName(folder.string(), eulaValue, languageName);
        fuzz::require(taken, "only a name taken gives a file name");
        fuzz::require(fileName == joinSetupPath(folder.string(), name), "the file name is the folder and the name");
    } catch (const SetupError& error) {
        fuzz::require(!taken, "a name taken never fails");
        fuzz::require(std::string_view(error.what()).starts_with("Cannot open file \""), "the failure is the file error");
    }
    // No "EULA_Neutral.txt" lies in the folder, so nothing is ever copied, here or elsewhere.
    fuzz::require(entriesBelow(folder.parent_path()) == 1, "nothing is written by the name");
    return 0;
}
