// ceappmgr's install into the device folder, all or nothing: temporary files never written through
// a link, a failure on a later member leaving the folder as it was, and members sharing a name.

#include "tools/ceappmgr/AppManagerIni.h"
#include "tools/ceappmgr/Cabinet.h"

#include "tests/support/CabinetFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kDate = 1700000000;

// Everything below `folder` without following links: each entry's path, its kind, and a file's
// bytes and mode or a link's target.
std::vector<std::string> folderState(const fs::path& folder)
{
    std::vector<std::string> state;
    if (!fs::exists(folder))
        return state;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink()) {
            state.push_back(name + " -> " + fs::read_symlink(entry.path()).string());
        } else if (entry.is_directory()) {
            state.push_back(name + "/");
        } else {
            struct stat info {};
            ::stat(entry.path().c_str(), &info);
            state.push_back(name + " (" + std::to_string(info.st_mode & 07777) + ") " +
                            readBytes(entry.path().string()));
        }
    }
    std::sort(state.begin(), state.end());
    return state;
}

void run(CabinetInstaller& installer)
{
    ASSERT_EQ(installer.Run([](const CabinetInstaller::Progress&) {}), CabinetInstaller::Outcome::Installed);
}

// A cabinet holding `members` with every "~" of a name stored as "e", so that two members may share
// a name (gcab will not add a second member of a name already in the folder).
void writeCabinetWithTwins(const fs::path& cabinet, std::vector<CabinetSource> members)
{
    std::vector<std::string> wanted;
    for (CabinetSource& member : members) {
        std::string name = member.name;
        std::replace(name.begin(), name.end(), '~', 'e');
        wanted.push_back(name);
    }
    WriteCabinet(cabinet, members, kDate);
    std::string bytes = readBytes(cabinet.string());
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::size_t at = bytes.find(members[i].name + '\0');
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, members[i].name.size(), wanted[i]);
    }
    writeBytes(cabinet.string(), bytes);
}

TEST(CeAppMgrInstall, ALinkAtATemporaryNameIsNeverWrittenThrough)
{
    TempFolder folder;
    const fs::path outside = folder.path() / "outside";
    const fs::path device = folder.path() / "device";
    fs::create_directories(outside);
    fs::create_directories(device);
    writeBytes((outside / "precious").string(), "not yours");
    fs::permissions(outside / "precious", fs::perms::owner_read | fs::perms::owner_write);
    // Links at the name a temporary file once had, and at the first name the installer will try.
    fs::create_symlink(outside / "precious", device / "sondel.ceappmgr-new");
    fs::create_symlink(outside / "precious", device / ".ceappmgr-first");
    fs::create_symlink(outside / "missing", device / ".ceappmgr-second");
    const auto outsideBefore = folderState(outside);

    const fs::path cabinet = folder.path() / "sondel.cab";
    WriteCabinet(cabinet, {{"sondel", "the program", true}, {"readme.txt", "read me", false}}, kDate);
    CabinetInstaller installer({cabinet}, device);
    std::vector<std::string> names{".ceappmgr-first", ".ceappmgr-second", ".ceappmgr-third", ".ceappmgr-fourth"};
    installer.SetTemporaryNames([&names] {
        std::string next = names.front();
        names.erase(names.begin());
        return next;
    });
    run(installer);

    EXPECT_EQ(folderState(outside), outsideBefore);
    EXPECT_EQ(folderState(device), (std::vector<std::string>{
                                       ".ceappmgr-first -> " + (outside / "precious").string(),
                                       ".ceappmgr-second -> " + (outside / "missing").string(),
                                       "readme.txt (420) read me",
                                       "sondel (493) the program",
                                       "sondel.ceappmgr-new -> " + (outside / "precious").string(),
                                   }));
}

TEST(CeAppMgrInstall, AFailureOnTheThirdMemberInstallsNothing)
{
    const struct {
        const char* rule;
        const char* third;
        bool inASecondCabinet;
        void (*prepare)(const fs::path& device, const fs::path& outside);
    } cases[] = {
        {"its folder is a file", "blocked\\c.txt", false,
         [](const fs::path& device, const fs::path&) { writeBytes((device / "blocked").string(), "a file"); }},
        {"its folder is a link out of the device folder", "linked\\c.txt", false,
         [](const fs::path& device, const fs::path& outside) { fs::create_symlink(outside, device / "linked"); }},
        {"a folder stands at its place", "c.txt", false,
         [](const fs::path& device, const fs::path&) {
             fs::create_directories(device / "c.txt");
             writeBytes((device / "c.txt" / "inside").string(), "kept");
         }},
        {"the same, in the second cabinet", "c.txt", true,
         [](const fs::path& device, const fs::path&) { fs::create_directories(device / "c.txt" / "sub"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TempFolder folder;
        const fs::path outside = folder.path() / "outside";
        const fs::path device = folder.path() / "device";
        fs::create_directories(outside);
        fs::create_directories(device);
        writeBytes((device / "a.txt").string(), "the older a");
        c.prepare(device, outside);
        const auto deviceBefore = folderState(device);

        std::vector<CabinetSource> members{{"a.txt", "the newer a", false}, {"new\\b.txt", "b", false}};
        std::vector<fs::path> cabinets{folder.path() / "first.cab"};
        if (c.inASecondCabinet) {
            cabinets.push_back(folder.path() / "second.cab");
            WriteCabinet(cabinets.back(), {{c.third, "c", false}}, kDate);
        } else {
            members.push_back({c.third, "c", false});
        }
        WriteCabinet(cabinets.front(), members, kDate);

        CabinetInstaller installer(cabinets, device);
        EXPECT_THROW(installer.Run([](const CabinetInstaller::Progress&) {}), AppManagerError);
        EXPECT_EQ(folderState(device), deviceBefore) << "nothing renamed, no temporary file, no folder made";
        EXPECT_TRUE(folderState(outside).empty());
    }
}

TEST(CeAppMgrInstall, TwoMembersWithOneName)
{
    // Across cabinets the later member counts, as it would on the device; a cabinet that holds one
    // name twice is refused whole by gcab's reader.
    TempFolder folder;
    const fs::path device = folder.path() / "device";
    const fs::path first = folder.path() / "first.cab";
    const fs::path second = folder.path() / "second.cab";
    const fs::path twins = folder.path() / "twins.cab";
    WriteCabinet(first, {{"docs\\same.txt", "the earlier", false}, {"other", "other", false}}, kDate);
    WriteCabinet(second, {{"docs\\same.txt", "the later", true}}, kDate);
    writeCabinetWithTwins(twins, {{"docs\\same.txt", "the earlier", false}, {"docs\\sam~.txt", "the later", false}});

    {
        CabinetInstaller installer({first, second}, device);
        run(installer);
    }
    const std::vector<std::string> installed{"docs/", "docs/same.txt (493) the later", "other (420) other"};
    EXPECT_EQ(folderState(device), installed);

    CabinetInstaller refused({first, twins}, device);
    EXPECT_THROW(refused.Run([](const CabinetInstaller::Progress&) {}), AppManagerError);
    EXPECT_EQ(folderState(device), installed);
}

} // namespace
