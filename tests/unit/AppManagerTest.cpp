// ceappmgr's reading of the application-manager .ini file and its cabinets: which component and
// which cabinet files, where members land in the device folder, names that would leave it, and
// installs that fail or are cancelled leaving the device folder as it was.

#include "tools/ceappmgr/AppManagerIni.h"
#include "tools/ceappmgr/Cabinet.h"

#include "tests/support/CabinetFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Puts a path in quotation marks as the error messages do, so the tests can compare whole
// messages.
std::string describe(const fs::path& path)
{
    return "\"" + path.string() + "\"";
}

// --- the .ini file ---------------------------------------------------------------------------

TEST(AppManagerIni, ComponentAndCabinetsRelativeToTheFile)
{
    // The cases share one folder and each writes app.ini anew, so what is read must come from the
    // current text.
    TempFolder folder;
    const struct {
        const char* what;
        const char* text;
        const char* name;
        const char* description;
        std::vector<std::string> cabinets;
    } cases[] = {
        {"the usual file",
         "[CEAppManager]\r\nVersion=1.0\r\nComponent=Sondel\r\n\r\n[Sondel]\r\nDescription=Sondel Network Toolkit\r\n"
         "CabFiles=Sondel.cab\r\n",
         "Sondel", "Sondel Network Toolkit", {"Sondel.cab"}},
        {"several cabinets, blanks, a folder written with a backslash",
         "[CEAppManager]\nComponent = Sondel\n[Sondel]\nDescription = Sondel\nCabFiles = Sondel.ARM.cab , cabs\\Extra.cab,,\n",
         "Sondel", "Sondel", {"Sondel.ARM.cab", "cabs/Extra.cab"}},
        {"no description: the component's name", "[CEAppManager]\nComponent=Tools\n[Tools]\nCabFiles=t.cab\n", "Tools",
         "Tools", {"t.cab"}},
        {"names in another case", "[ceappmanager]\ncomponent=Tools\n[TOOLS]\ncabfiles=t.cab\n", "Tools", "Tools",
         {"t.cab"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(folder.file("app.ini"), c.text);
        const AppManagerComponent component = ReadAppManagerIni(folder.file("app.ini"));
        EXPECT_EQ(component.name, c.name);
        EXPECT_EQ(component.description, c.description);
        // Cabinets are expected below the folder of the .ini file, not the working directory:
        // "cabs\Extra.cab" becomes cabs/Extra.cab in the temporary folder. Blanks around a name
        // are dropped, and the empty entries left by ",," add no path.
        std::vector<fs::path> expected;
        for (const std::string& cabinet : c.cabinets)
            expected.push_back(folder.path() / cabinet);
        EXPECT_EQ(component.cabinets, expected);
    }
}

TEST(AppManagerIni, FilesThatNameNothingToInstallAreRefused)
{
    TempFolder folder;
    const std::string ini = folder.file("app.ini");
    const struct {
        const char* what;
        std::optional<std::string> text; // none: no file
        std::string message;
    } cases[] = {
        {"no file", std::nullopt, "The application manager file " + describe(ini) + " does not exist."},
        {"no [CEAppManager] section", "[Sondel]\nCabFiles=Sondel.cab\n",
         "The application manager file " + describe(ini) + " names no component in its [CEAppManager] section."},
        {"an empty component", "[CEAppManager]\nComponent= \n",
         "The application manager file " + describe(ini) + " names no component in its [CEAppManager] section."},
        {"no section for the component", "[CEAppManager]\nComponent=Sondel\n",
         "The component \"Sondel\" of " + describe(ini) + " lists no cabinet files."},
        {"only commas", "[CEAppManager]\nComponent=Sondel\n[Sondel]\nCabFiles= , ,\n",
         "The component \"Sondel\" of " + describe(ini) + " lists no cabinet files."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the file first keeps a case without text from finding the one of an earlier
        // case. fs::remove only returns false when there is nothing to remove, so the first round
        // passes too.
        fs::remove(ini);
        if (c.text)
            writeBytes(ini, *c.text);
        // ReadAppManagerIni has to throw; if it returns, the line after it records the failure.
        // The whole message is compared, including the quoted path, so rewording a message means
        // changing the table as well.
        try {
            ReadAppManagerIni(ini);
            ADD_FAILURE() << "read";
        } catch (const AppManagerError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(AppManagerIni, SettingsAndTheArgument)
{
    // Quotes come off only as a pair. A single quotation mark is both the first and the last
    // character of its argument and has to stay, while two of them leave an empty string.
    EXPECT_EQ(UnquotedArgument("\"/setup folder/Sondel.ini\""), "/setup folder/Sondel.ini");
    EXPECT_EQ(UnquotedArgument("/setup/Sondel.ini"), "/setup/Sondel.ini");
    EXPECT_EQ(UnquotedArgument("\""), "\"");
    EXPECT_EQ(UnquotedArgument("\"\""), "");

    // The first argument that is neither null nor empty decides. The first is taken as the device
    // folder itself, the second gets "ceappmgr/device" added, and the third
    // ".local/share/ceappmgr/device". With all three null there is no place to install to, and the
    // call throws.
    EXPECT_EQ(DeviceFolderFrom("/dev-folder", "/xdg", "/home/u"), fs::path("/dev-folder"));
    EXPECT_EQ(DeviceFolderFrom("", "/xdg", "/home/u"), fs::path("/xdg/ceappmgr/device"));
    EXPECT_EQ(DeviceFolderFrom(nullptr, nullptr, "/home/u"), fs::path("/home/u/.local/share/ceappmgr/device"));
    EXPECT_EQ(DeviceFolderFrom(nullptr, "", "/home/u"), fs::path("/home/u/.local/share/ceappmgr/device"));
    EXPECT_THROW(DeviceFolderFrom(nullptr, nullptr, nullptr), AppManagerError);

    EXPECT_TRUE(AutoAcceptFrom("1"));
    // The cast gives every element of the braced list the type const char*; a bare nullptr has a
    // type of its own and the list would not compile. The conditional keeps a null pointer from
    // being streamed, which is undefined.
    for (const char* off : {static_cast<const char*>(nullptr), "", "0", "yes", "11"})
        EXPECT_FALSE(AutoAcceptFrom(off)) << (off != nullptr ? off : "unset");
}

TEST(AppManagerIni, MemberNamesStayInsideTheDeviceFolder)
{
    // A case without a place is a name that must be refused. The rule works on the parts between
    // separators, with "\" and "/" counting alike: a part that is exactly "..", "." or empty is
    // refused, so "a/../b" fails even though it would end up inside, while "..x" is an ordinary
    // name. A leading separator or a drive letter is refused too, also without a separator after
    // the colon.
    const struct {
        const char* name;
        std::optional<fs::path> place;
    } cases[] = {
        {"sondel", fs::path("sondel")},
        {"Program Files\\Sondel\\sondel", fs::path("Program Files/Sondel/sondel")},
        {"docs/readme.txt", fs::path("docs/readme.txt")},
        {"..x", fs::path("..x")},
        {"", std::nullopt},
        {"../x", std::nullopt},
        {"..\\x", std::nullopt},
        {"a\\..\\..\\x", std::nullopt},
        {"a/../b", std::nullopt},
        {"..", std::nullopt},
        {"/etc/x", std::nullopt},
        {"\\x", std::nullopt},
        {"C:\\x", std::nullopt},
        {"C:x", std::nullopt},
        {"a//b", std::nullopt},
        {"a/./b", std::nullopt},
        {"folder\\", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MemberPathInDevice(c.name), c.place) << c.name;
}

// --- cabinets --------------------------------------------------------------------------------

constexpr std::int64_t kDate = 1700000000;

// Makes the same bytes on each run, without a short period. The i / 7 term matters: i * 131 alone
// repeats every 256 bytes, whereas here byte 0 is 0 and byte 256 is 36, so a piece written at a
// wrong offset shows up in a comparison.
std::string binaryBytes(std::size_t length)
{
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 7) % 256);
    return bytes;
}

// One large executable, one text file in a subfolder and one empty file. The tests refer to them
// by index, 0 being the executable and 1 the text file, so their order and number must not change
// without the tests.
const std::vector<CabinetSource>& sampleMembers()
{
    static const std::vector<CabinetSource> members{
        {"sondel", binaryBytes(300000), true},
        {"docs\\readme.txt", "Sondel on the device.\r\n", false},
        {"empty", "", false},
    };
    return members;
}

// Every file below `folder`, relative to it, with its bytes.
std::vector<std::pair<std::string, std::string>> filesBelow(const fs::path& folder)
{
    std::vector<std::pair<std::string, std::string>> files;
    // A device folder that was never created counts as empty; the iterator below would throw for
    // it.
    if (!fs::exists(folder))
        return files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files.emplace_back(fs::relative(entry.path(), folder).string(), readBytes(entry.path().string()));
    }
    // Directory iteration has no fixed order, so the list is sorted before it is compared.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Cabinet, WrittenMembersListAndInstallByteForByte)
{
    TempFolder folder;
    const fs::path cabinet = folder.path() / "Sondel.cab";
    WriteCabinet(cabinet, sampleMembers(), kDate);

    // The listing keeps the order of the cabinet and the names as stored, so the text file is
    // still "docs\readme.txt" here; its separator changes only on the way into the device folder.
    // Sizes are those of the unpacked bytes.
    const std::vector<CabinetMember> listed = ListCabinet(cabinet);
    ASSERT_EQ(listed.size(), 3u);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].name, sampleMembers()[i].name);
        EXPECT_EQ(listed[i].size, sampleMembers()[i].bytes.size());
        EXPECT_EQ(listed[i].executable, sampleMembers()[i].executable);
    }

    const fs::path device = folder.path() / "device";
    CabinetInstaller installer({cabinet}, device);
    installer.Check();
    EXPECT_EQ(installer.MemberCount(), 3u);
    std::vector<CabinetInstaller::Progress> seen;
    EXPECT_EQ(installer.Run([&](const CabinetInstaller::Progress& p) { seen.push_back(p); }),
              CabinetInstaller::Outcome::Installed);

    // In the sorted order of filesBelow, not in that of the cabinet.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"docs/readme.txt", sampleMembers()[1].bytes},
        {"empty", ""},
        {"sondel", sampleMembers()[0].bytes},
    };
    EXPECT_EQ(filesBelow(device), expected);
    using fs::perms;
    // The executable flag of a member decides its mode, 0755 with it and 0644 without. The mask
    // leaves only the permission bits to compare.
    EXPECT_EQ(fs::status(device / "sondel").permissions() & perms::all, perms(0755));
    EXPECT_EQ(fs::status(device / "docs/readme.txt").permissions() & perms::all, perms(0644));

    // Has to stop the test, because back() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().done, 3u);
    EXPECT_EQ(seen.back().total, 3u);
    // The count of finished members may stay the same between two reports but must not fall.
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_LE(seen[i - 1].done, seen[i].done);
}

TEST(Cabinet, InstallReplacesItsOwnFilesAndLeavesTheRest)
{
    TempFolder folder;
    const fs::path cabinet = folder.path() / "Sondel.cab";
    WriteCabinet(cabinet, sampleMembers(), kDate);
    const fs::path device = folder.path() / "device";
    fs::create_directories(device / "docs");
    // One file the cabinet also holds and, on the next line, one it does not: the first must be
    // replaced, the second kept.
    writeBytes((device / "sondel").string(), "an older program");
    writeBytes((device / "keep.txt").string(), "the user's own");

    CabinetInstaller installer({cabinet}, device);
    ASSERT_EQ(installer.Run([](const CabinetInstaller::Progress&) {}), CabinetInstaller::Outcome::Installed);
    EXPECT_EQ(readBytes((device / "sondel").string()), sampleMembers()[0].bytes);
    EXPECT_EQ(readBytes((device / "keep.txt").string()), "the user's own");
    // The three members and keep.txt; the older "sondel" was replaced and does not count twice.
    EXPECT_EQ(filesBelow(device).size(), 4u); // nothing left under a temporary name
}

TEST(Cabinet, NamesOutsideTheDeviceFolderAreRefusedBeforeAnythingIsWritten)
{
    // Stored with either separator: cabinets use "\", a cabinet made elsewhere may hold "/".
    for (const char* bad : {"../x", "..\\x", "a\\..\\..\\x", "a/../../x", "/tmp/x", "\\x", "C:\\x", "a//x"}) {
        SCOPED_TRACE(bad);
        TempFolder folder;
        const fs::path good = folder.path() / "good.cab";
        const fs::path evil = folder.path() / "evil.cab";
        WriteCabinet(good, sampleMembers(), kDate);
        // The refused name comes last, after the three members of good.cab and after fine.txt. An
        // installer that judged each name only on reaching it would already have written four
        // files.
        writeCabinetStoringNames(evil, {{"fine.txt", "fine", false}, {bad, "escaped", false}});
        // Makes sure the cabinet really stores the name as written here; if its separators had
        // been converted, the case would test another name.
        ASSERT_EQ(ListCabinet(evil).back().name, bad);
        const fs::path device = folder.path() / "device";
        const std::string message = "The cabinet file " + describe(evil) + " holds \"" + bad +
                                    "\", a name outside the device folder. Nothing was installed.";

        CabinetInstaller installer({good, evil}, device);
        try {
            installer.Check();
            ADD_FAILURE() << "checked";
        } catch (const AppManagerError& error) {
            EXPECT_EQ(error.what(), message);
        }
        // Run has to refuse by itself with the same message, so a caller that ignores the result
        // of Check, or never calls it, still writes nothing.
        try {
            installer.Run([](const CabinetInstaller::Progress&) {});
            ADD_FAILURE() << "installed";
        } catch (const AppManagerError& error) {
            EXPECT_EQ(error.what(), message);
        }
        EXPECT_TRUE(filesBelow(device).empty());
        // "../x", taken from the device folder, would land here, beside the cabinets.
        EXPECT_FALSE(fs::exists(folder.path() / "x"));
        // /tmp is shared with the rest of the machine, so a file x may exist there for other
        // reasons. Only one with the bytes of this cabinet counts as a failure.
        EXPECT_FALSE(fs::is_regular_file("/tmp/x") && readBytes("/tmp/x") == "escaped");
    }
}

TEST(Cabinet, UnreadableCabinetsFailNamingTheFile)
{
    TempFolder folder;
    const fs::path missing = folder.path() / "missing.cab";
    const fs::path garbage = folder.path() / "garbage.cab";
    // Begins with the signature of a cabinet, so a look at the first four bytes is not enough to
    // turn it away.
    writeBytes(garbage.string(), "MSCF but not really a cabinet at all");
    const struct {
        fs::path cabinet;
        // Only the start of the message is compared: what went wrong and with which file. The text
        // that follows is left open.
        std::string start;
    } cases[] = {
        {missing, "Cannot open the cabinet file " + describe(missing) + ". "},
        {garbage, "Cannot read the cabinet file " + describe(garbage) + ". "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cabinet.string());
        try {
            ListCabinet(c.cabinet);
            ADD_FAILURE() << "listed";
        } catch (const AppManagerError& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with(c.start)) << error.what();
        }
        CabinetInstaller installer({c.cabinet}, folder.path() / "device");
        EXPECT_THROW(installer.Run([](const CabinetInstaller::Progress&) {}), AppManagerError);
        EXPECT_TRUE(filesBelow(folder.path() / "device").empty());
    }
}

TEST(Cabinet, CancelledInstallsLeaveTheDeviceFolderAsItWas)
{
    TempFolder folder;
    const fs::path first = folder.path() / "first.cab";
    const fs::path second = folder.path() / "second.cab";
    WriteCabinet(first, sampleMembers(), kDate);
    WriteCabinet(second, {{"more.txt", "more", false}}, kDate);
    const fs::path device = folder.path() / "device";
    fs::create_directories(device);
    writeBytes((device / "sondel").string(), "an older program");
    const auto before = filesBelow(device);

    {
        CabinetInstaller installer({first, second}, device);
        // Cancelled before Run is called: the request has to be remembered, and Run must not clear
        // it when it starts.
        installer.Cancel();
        EXPECT_EQ(installer.Run([](const CabinetInstaller::Progress&) {}), CabinetInstaller::Outcome::Cancelled);
    }
    EXPECT_EQ(filesBelow(device), before);

    // Cancelled while the second cabinet is unpacked: the first one's members are already written
    // under their temporary names, and go again.
    {
        CabinetInstaller installer({first, second}, device);
        // Cancels from inside the progress callback, so Cancel has to work while Run is still on
        // the stack. "more.txt" is the fourth and last member, which shows that a cancel is
        // honoured even then, before the files get their final names.
        const auto outcome = installer.Run([&](const CabinetInstaller::Progress& p) {
            if (p.member == "more.txt")
                installer.Cancel();
        });
        EXPECT_EQ(outcome, CabinetInstaller::Outcome::Cancelled);
    }
    EXPECT_EQ(filesBelow(device), before);
}

#ifdef SONDEL_GCAB_TOOL
TEST(Cabinet, CabinetsMadeByTheGcabToolInstallToo)
{
    TempFolder folder;
    const std::string payload = binaryBytes(70000);
    writeBytes(folder.file("payload.bin"), payload);
    // SONDEL_GCAB_TOOL is a string literal that the compiler joins to its neighbours. The single
    // quotes keep blanks in either path from splitting the shell command, and the cd lets both
    // files be given by bare names.
    const std::string command = "cd '" + folder.path().string() + "' && '" SONDEL_GCAB_TOOL "' -c -z made.cab payload.bin";
    // Without the cabinet the rest has nothing to install, so a failing tool ends the test here.
    ASSERT_EQ(std::system(command.c_str()), 0);

    const fs::path device = folder.path() / "device";
    CabinetInstaller installer({folder.path() / "made.cab"}, device);
    ASSERT_EQ(installer.Run([](const CabinetInstaller::Progress&) {}), CabinetInstaller::Outcome::Installed);
    EXPECT_EQ(readBytes((device / "payload.bin").string()), payload);
}
#endif

} // namespace
