// The registry stand-in as the setup reads it (platform::RegistryFile, FindApplicationManager).
// Key paths match without regard to case; the application manager is found exactly when its
// key's default value is text that is not empty; a string value read, written back quoted into
// a file of its own, reads the same.
#include "FuzzInput.h"

#include "platform/system/RegistryFile.h"
#include "setup/InstallerClasses.h"

#include <algorithm>

namespace {

std::string withCase(std::string_view text, int (*change)(int))
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [change](char c) {
        return (c & 0x80) != 0 ? c : static_cast<char>(change(static_cast<unsigned char>(c)));
    });
    return out;
}

// The value as the registry editor writes string data.
std::string quotedData(std::string_view value)
{
    std::string out = "\"";
    for (const char c : value) {
        if (c == '\\' || c == '"')
            out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const platform::RegistryFile registry = platform::RegistryFile::parse(fuzz::asText(data, size));
    const std::optional<std::string> value = registry.readString(ApplicationManagerKey, "");

    fuzz::require(registry.readString(withCase(ApplicationManagerKey, ::toupper), "") == value &&
                      registry.readString(withCase(ApplicationManagerKey, ::tolower), "") == value,
                  "key paths match without regard to case");
    std::string appMgrPath = "as it was";
    const bool found = FindApplicationManager(registry, appMgrPath);
    fuzz::require(found == (value && !value->empty()), "found exactly when the default value is text, not empty");
    fuzz::require(appMgrPath == (found ? *value : "as it was"), "the path found is the value, or stays as it was");

    if (value) {
        fuzz::require(fuzz::isOneLine(*value), "a string value is one line");
        const std::string file =
            "REGEDIT4\r\n\r\n[" + std::string(ApplicationManagerKey) + "]\r\n@=" + quotedData(*value) + "\r\n";
        fuzz::require(platform::RegistryFile::parse(file).readString(ApplicationManagerKey, "") == value,
                      "a string value written back quoted reads the same");
    }
    return 0;
}
