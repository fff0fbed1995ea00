// A cabinet file as ceappmgr reads and installs it (ListCabinet, CabinetInstaller), and the
// input as a member name (MemberPathInDevice). A name taken stays inside the device folder; an
// install is all or nothing: either every member listed is in place with its size, or the device
// folder is left empty, and nothing is ever written beside it.
#include "FuzzInput.h"

#include "tools/ceappmgr/AppManagerIni.h"
#include "tools/ceappmgr/Cabinet.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

// One scratch folder for the run: the cabinet file, and the device folder inside a folder of its
// own, so that anything written beside the device folder shows.
const fs::path& scratch()
{
    // Never destroyed, so that it is still there for its removal when the run ends.
    static const fs::path& folder = *[] {
        std::string pattern = (fs::temp_directory_path() / "sondel-fuzz-cabinet-XXXXXX").string();
        fuzz::require(::mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(scratch(), ignored);
        });
        return new fs::path(pattern);
    }();
    return folder;
}

bool staysInside(const fs::path& place)
{
    if (place.empty() || place.is_absolute())
        return false;
    for (const fs::path& part : place) {
        if (part == ".." || part == "." || part.empty())
            return false;
    }
    return true;
}

void checkName(std::string_view name)
{
    const std::optional<fs::path> place = MemberPathInDevice(name);
    if (place)
        fuzz::require(staysInside(*place), "a member name taken stays inside the device folder");
}

std::set<fs::path> filesBelow(const fs::path& folder)
{
    std::set<fs::path> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (!it->is_directory())
            files.insert(it->path().lexically_relative(folder));
    }
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = fuzz::asText(data, size);
    checkName(bytes);

    const fs::path cabinet = scratch() / "input.cab";
    const fs::path holder = scratch() / "holder";
    const fs::path device = holder / "device";
    {
        std::ofstream out(cabinet, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<CabinetMember> members;
    try {
        members = ListCabinet(cabinet);
    } catch (const AppManagerError&) {
        return 0;
    }
    std::set<fs::path> places;
    bool allInside = true;
    for (const CabinetMember& member : members) {
        checkName(member.name);
        const std::optional<fs::path> place = MemberPathInDevice(member.name);
        if (place)
            places.insert(*place);
        allInside = allInside && place.has_value();
    }

    fs::remove_all(holder);
    fs::create_directories(holder);
    CabinetInstaller installer({cabinet}, device);
    bool installed = false;
    try {
        installed = installer.Run([](const CabinetInstaller::Progress&) {}) == CabinetInstaller::Outcome::Installed;
    } catch (const AppManagerError&) {
    }
    fuzz::require(!installed || allInside, "a cabinet with a name outside the device folder is not installed");
    const std::set<fs::path> written = filesBelow(device);
    if (installed) {
        fuzz::require(written == places, "an install puts every member in place and nothing else");
        // Of two members for one place ("a\\b" and "a/b"), the later one counts.
        std::map<fs::path, std::uint32_t> sizes;
        for (const CabinetMember& member : members)
            sizes[*MemberPathInDevice(member.name)] = member.size;
        for (const auto& [place, expected] : sizes) {
            std::error_code error;
            fuzz::require(fs::file_size(device / place, error) == expected, "every member is in place with its size");
        }
    } else {
        fuzz::require(written.empty(), "a failed install leaves the device folder as it was");
    }
    fuzz::require(filesBelow(holder) == [&] {
        std::set<fs::path> inDevice;
        for (const fs::path& file : written)
            inDevice.insert("device" / file);
        return inDevice;
    }(), "nothing is written beside the device folder");
    return 0;
}
