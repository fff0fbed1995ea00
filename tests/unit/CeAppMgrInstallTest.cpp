// ceappmgr's install into the device folder, all or nothing: temporary files never written through
// a link, a failure on a later member leaving the folder as it was, members sharing a name, members
// too large for the bound or the free space refused before anything is written, and large members
// unpacked to their files without passing through memory.

#include "tools/ceappmgr/AppManagerIni.h"
#include "tools/ceappmgr/Cabinet.h"

#include "tests/support/CabinetFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
        // fs::relative would resolve links and report a link under the path of its target; the
        // lexical form keeps the name the entry has in the folder.
        const std::string name = entry.path().lexically_relative(folder).string();
        // Has to come before the directory test, since is_directory() follows links and would show
        // a link to a folder as a folder.
        if (entry.is_symlink()) {
            state.push_back(name + " -> " + fs::read_symlink(entry.path()).string());
        } else if (entry.is_directory()) {
            state.push_back(name + "/");
        } else {
            struct stat info {};
            ::stat(entry.path().c_str(), &info);
            // The mode is printed in decimal, so expected states show 0644 as 420 and 0755 as 493.
            state.push_back(name + " (" + std::to_string(info.st_mode & 07777) + ") " +
                            readBytes(entry.path().string()));
        }
    }
    std::sort(state.begin(), state.end());
    return state;
}

// A failed ASSERT returns from this helper only; the calling test goes on to its own checks.
void run(CabinetInstaller& installer)
{
    ASSERT_EQ(installer.Run([](const CabinetInstaller::Progress&) {}), CabinetInstaller::Outcome::Installed);
}

// A cabinet holding `members` with every "~" of a name stored as "e", so that two members may share
// a name (gcab will not add a second member of a name already in the folder).
void writeCabinetWithTwins(const fs::path& cabinet, std::vector<CabinetSource> members)
{
    // The names the cabinet should hold in the end. It is first written with the "~" names and
    // then patched in its bytes, which works because each "~" becomes exactly one "e" and no
    // offset in the cabinet moves.
    std::vector<std::string> wanted;
    for (CabinetSource& member : members) {
        std::string name = member.name;
        std::replace(name.begin(), name.end(), '~', 'e');
        wanted.push_back(name);
    }
    WriteCabinet(cabinet, members, kDate);
    std::string bytes = readBytes(cabinet.string());
    for (std::size_t i = 0; i < members.size(); ++i) {
        // The search includes the terminating zero byte of the stored name, so a longer name that
        // merely begins the same way is not hit.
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
    // Mode 0600 differs from both modes the installer gives its files, so a mode set through a
    // link would show in folderState as well as changed bytes would.
    fs::permissions(outside / "precious", fs::perms::owner_read | fs::perms::owner_write);
    // Links at the name a temporary file once had, and at the first name the installer will try.
    fs::create_symlink(outside / "precious", device / "sondel.ceappmgr-new");
    fs::create_symlink(outside / "precious", device / ".ceappmgr-first");
    // A link to nothing: a test for existence that follows links would call this name free, and
    // creating the file through it would make outside/missing.
    fs::create_symlink(outside / "missing", device / ".ceappmgr-second");
    const auto outsideBefore = folderState(outside);

    const fs::path cabinet = folder.path() / "sondel.cab";
    WriteCabinet(cabinet, {{"sondel", "the program", true}, {"readme.txt", "read me", false}}, kDate);
    CabinetInstaller installer({cabinet}, device);
    // Two members need two temporary names. The first two offered are taken by links, so the
    // installer has to move on to the third and fourth; the list holds no more than that.
    std::vector<std::string> names{".ceappmgr-first", ".ceappmgr-second", ".ceappmgr-third", ".ceappmgr-fourth"};
    // The function takes names from the list by reference, so `names` has to outlive the run.
    installer.SetTemporaryNames([&names] {
        std::string next = names.front();
        names.erase(names.begin());
        return next;
    });
    run(installer);

    EXPECT_EQ(folderState(outside), outsideBefore);
    // All three links are still there and point where they did: a taken name is passed over, not
    // cleared away. The third and fourth names are gone, because those files were renamed to their
    // members.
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
    // Each case prepares the device folder so that only the third member cannot be put in place.
    // Its folder may be blocked by a file, may lead outside through a link, or its own name may
    // belong to a folder, which a file cannot replace.
    const struct {
        const char* rule;
        const char* third;
        bool inASecondCabinet;
        // Lambdas without captures convert to this plain function pointer, so a case can reach the
        // two folders only through its parameters.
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
        // An older file under the name of the first member shows whether that member was put in
        // place before the third one failed.
        writeBytes((device / "a.txt").string(), "the older a");
        c.prepare(device, outside);
        const auto deviceBefore = folderState(device);

        // The second member needs the folder "new", which the device folder does not have yet.
        // After the failure that folder has to be gone too, not just the files.
        std::vector<CabinetSource> members{{"a.txt", "the newer a", false}, {"new\\b.txt", "b", false}};
        std::vector<fs::path> cabinets{folder.path() / "first.cab"};
        // With the third member in a cabinet of its own, the first cabinet is complete and without
        // a problem, and still nothing of it may stay.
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
        // Catches a member that went through the "linked" folder; the comparison of the device
        // folder would show only the link itself.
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
    // The later member is executable and the earlier is not, so the expected 493 proves that the
    // mode comes from the later one along with the bytes.
    WriteCabinet(second, {{"docs\\same.txt", "the later", true}}, kDate);
    writeCabinetWithTwins(twins, {{"docs\\same.txt", "the earlier", false}, {"docs\\sam~.txt", "the later", false}});

    {
        CabinetInstaller installer({first, second}, device);
        run(installer);
    }
    const std::vector<std::string> installed{"docs/", "docs/same.txt (493) the later", "other (420) other"};
    EXPECT_EQ(folderState(device), installed);

    // first.cab alone is valid and would set docs/same.txt back to "the earlier" with mode 420.
    // The unchanged state therefore shows that a cabinet refused second holds back the one before
    // it.
    CabinetInstaller refused({first, twins}, device);
    EXPECT_THROW(refused.Run([](const CabinetInstaller::Progress&) {}), AppManagerError);
    EXPECT_EQ(folderState(device), installed);
}

TEST(CeAppMgrInstall, MembersTooLargeForTheBoundOrTheFreeSpaceAreRefusedFirst)
{
    // Three members of 1,000, 3,000 and 0 bytes in two cabinets: 4,000 bytes in all.
    const struct {
        const char* rule;
        std::uint64_t bound;
        std::uint64_t freeBytes;
        bool refusedByCheck; // the bound is Check's; the free space is Run's alone
        bool installed;
    } cases[] = {
        {"the largest member is at the bound", 3000, 4000, false, true},
        {"a member is over the bound", 2999, 1u << 30, true, false},
        {"all members fill the free space exactly", 3000, 4000, false, true},
        {"all members together need more than is free, each fits alone", 3000, 3999, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TempFolder folder;
        const fs::path device = folder.path() / "device";
        fs::create_directories(device);
        // The file that a.txt replaces is not credited: the need stays at the full 4000 bytes
        // although 11 bytes would become free.
        writeBytes((device / "a.txt").string(), "the older a");
        const auto deviceBefore = folderState(device);
        const fs::path first = folder.path() / "first.cab";
        const fs::path second = folder.path() / "second.cab";
        WriteCabinet(first, {{"a.txt", std::string(1000, 'a'), false}, {"empty", "", false}}, kDate);
        WriteCabinet(second, {{"docs\\big.bin", std::string(3000, 'b'), true}}, kDate);

        CabinetInstaller installer({first, second}, device);
        installer.SetMemberBound(c.bound);
        // Stands in for the real free space, so the result does not depend on the disk the test
        // runs on.
        installer.SetFreeSpace([&c] { return c.freeBytes; });
        // The bound is reported for one member, under its name as stored in the cabinet; the free
        // space is reported as a total for the device folder. Cases that install do not use the
        // message.
        const std::string message =
            c.refusedByCheck
                ? "The cabinet file \"" + second.string() + "\" holds \"docs\\big.bin\" of 3000 bytes, more than the " +
                      std::to_string(c.bound) + " bytes a file on the device may have. Nothing was installed."
                : "The cabinet files need 4000 bytes in the device folder \"" + device.string() + "\", which has " +
                      std::to_string(c.freeBytes) + " bytes free. Nothing was installed.";
        if (c.refusedByCheck) {
            try {
                installer.Check();
                ADD_FAILURE() << "checked";
            } catch (const AppManagerError& error) {
                EXPECT_EQ(error.what(), message);
            }
        } else {
            // Check passes even where Run will refuse for lack of space.
            EXPECT_NO_THROW(installer.Check());
        }
        if (c.installed) {
            run(installer);
            EXPECT_EQ(folderState(device), (std::vector<std::string>{"a.txt (420) " + std::string(1000, 'a'), "docs/",
                                                                     "docs/big.bin (493) " + std::string(3000, 'b'),
                                                                     "empty (420) "}));
            // The rest of the loop is for refused cases only.
            continue;
        }
        try {
            // The callback must not be reached at all, because the refusal has to come before the
            // first member is unpacked.
            installer.Run([](const CabinetInstaller::Progress&) { ADD_FAILURE() << "a member was unpacked"; });
            ADD_FAILURE() << "installed";
        } catch (const AppManagerError& error) {
            EXPECT_EQ(error.what(), message);
        }
        EXPECT_EQ(folderState(device), deviceBefore);
    }
}

#ifdef SONDEL_GCAB_TOOL
// A cabinet made by the gcab tool holding, for each name, a file of zeros of that size (sparse,
// so making it costs no disk) or of the given bytes.
struct ToolMember {
    std::string name;
    std::uint64_t zeros = 0;
    std::string bytes;
};
fs::path cabinetByTheGcabTool(const TempFolder& folder, const std::vector<ToolMember>& members)
{
    const fs::path sources = folder.path() / "sources";
    fs::create_directories(sources);
    // The cabinet goes one level up, next to the folder of its sources, and the cd lets the
    // members be given by bare names. The path is fixed, so a temporary folder has room for one
    // such cabinet.
    std::string command = "cd '" + sources.string() + "' && '" SONDEL_GCAB_TOOL "' -c -z ../tool.cab";
    for (const ToolMember& member : members) {
        const fs::path file = sources / member.name;
        writeBytes(file.string(), member.bytes);
        // Growing the empty file fills it with zeros without writing them.
        if (member.zeros > 0)
            fs::resize_file(file, member.zeros);
        command += " '" + member.name + "'";
    }
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return folder.path() / "tool.cab";
}

// Reads one figure from the status of the calling process, or gives -1 if no line begins with
// `field`. The field is passed with its colon; strtol then skips the blanks and stops before the
// unit, so "VmHWM:    5120 kB" gives 5120.
long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::string(field).size(), nullptr, 10);
    }
    return -1;
}

TEST(CeAppMgrInstall, TheMemberBoundHoldsForCabinetsFromElsewhere)
{
    TempFolder folder;
    // One byte over the built-in bound, which stays in force here because SetMemberBound is not
    // called. Run is called without Check and has to refuse by itself.
    const fs::path cabinet = cabinetByTheGcabTool(folder, {{"fill.bin", kMostMemberBytes + 1, {}}});
    CabinetInstaller installer({cabinet}, folder.path() / "device");
    try {
        installer.Run([](const CabinetInstaller::Progress&) {});
        ADD_FAILURE() << "installed";
    } catch (const AppManagerError& error) {
        EXPECT_EQ(error.what(), "The cabinet file \"" + cabinet.string() + "\" holds \"fill.bin\" of " +
                                    std::to_string(kMostMemberBytes + 1) + " bytes, more than the " +
                                    std::to_string(kMostMemberBytes) +
                                    " bytes a file on the device may have. Nothing was installed.");
    }
    EXPECT_TRUE(folderState(folder.path() / "device").empty());
}

TEST(CeAppMgrInstall, ALargeMemberGoesToItsFileWithoutPassingThroughMemory)
{
    // 200 MiB of zeros pack into a cabinet of a few hundred kilobytes. The install runs in a child
    // process whose peak resident memory is reset first, so the peak it reports is the install's.
    constexpr std::uint64_t kZeros = std::uint64_t{200} << 20;
    TempFolder folder;
    const std::string program(70000, 'p');
    const fs::path cabinet = cabinetByTheGcabTool(folder, {{"zeros.bin", kZeros, {}}, {"program", 0, program}});
    // The cabinet has to be smaller than 2,097,152 bytes, so that even reading it whole into
    // memory would not come near the limit checked below.
    ASSERT_LT(fs::file_size(cabinet), kZeros / 100);
    const fs::path device = folder.path() / "device";

    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // The pipe has to exist before the fork so that both processes hold its ends. The child must
    // leave through _exit: returning would carry on with the remaining tests in a second process
    // and run the destructors of objects the parent still uses.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        // Stays -1 unless the install completes, so an exception or another outcome reaches the
        // parent as a failed install and not as a small growth.
        long growth = -1;
        {
            // The temporary stream is closed at the end of this statement, which flushes the write
            // before the next line reads the peak.
            std::ofstream("/proc/self/clear_refs") << "5"; // VmHWM from here on
            const long before = statusKb("VmHWM:");
            CabinetInstaller installer({cabinet}, device);
            // No exception may leave the child's block, or it would unwind into the test framework
            // in the wrong process.
            try {
                if (installer.Run([](const CabinetInstaller::Progress&) {}) == CabinetInstaller::Outcome::Installed)
                    growth = statusKb("VmHWM:") - before;
            } catch (...) {
            }
        }
        const bool sent = ::write(report[1], &growth, sizeof growth) == sizeof growth;
        ::_exit(sent ? 0 : 1);
    }
    ::close(report[1]);
    long growthKb = -1;
    // The parent has closed its own writing end, so if the child dies without reporting, this read
    // returns 0 instead of waiting forever.
    const bool read = ::read(report[0], &growthKb, sizeof growthKb) == sizeof growthKb;
    ::close(report[0]);
    int status = 0;
    // The child is collected before the results are judged, so a failed assertion below leaves no
    // finished process behind.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(read);
    ASSERT_GE(growthKb, 0) << "the install failed";
    // The limit is 209,715,200 / 1024 / 8 = 25,600 kB. Holding the unpacked member in memory would
    // add about 204,800 kB, eight times as much.
    EXPECT_LT(growthKb, static_cast<long>(kZeros / 1024 / 8)) << "peak memory grew by " << growthKb << " kB";

    EXPECT_EQ(readBytes((device / "program").string()), program);
    EXPECT_EQ(fs::file_size(device / "zeros.bin"), kZeros);
    std::ifstream zeros(device / "zeros.bin", std::ios::binary);
    // Pieces of 1 MiB divide the 200 MiB evenly. This matters because a short last piece would
    // make read() fail and end the loop unchecked; the size test above vouches for the length.
    std::string piece(1 << 20, '\0');
    bool allZero = true;
    while (allZero && zeros.read(piece.data(), static_cast<std::streamsize>(piece.size())))
        allZero = piece.find_first_not_of('\0') == std::string::npos;
    EXPECT_TRUE(allZero);
    EXPECT_EQ(folderState(device).size(), 2u) << "nothing left over from unpacking";
}
#endif

} // namespace
