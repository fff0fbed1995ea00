/*
 * Checks how REGEDIT4 text is parsed into keys and values, and how the application manager's path
 * is looked up in it. Most tests feed text straight to RegistryFile::parse and query the result,
 * so they touch no file. The location tests pass the environment's values as arguments and compare
 * the file names that come out. The last two tests join both halves: they point the environment at
 * a temporary folder, write files there and call the overload of FindApplicationManager that
 * locates its files itself. In those, the variables have to be set before the first look-up.
 */
#include "platform/system/RegistryFile.h"
#include "setup/InstallerClasses.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// The brackets belong to this text because it stands as a whole line in the files. Tests that need
// the bare key name cut both brackets off, and the removed-key case cuts only the first one to put
// "[-" in its place.
const std::string kKeyLine =
    "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAPPMGR.EXE]";

// What the registry editor of the desktop system exports for an installed application manager.
const std::string kExported = "REGEDIT4\r\n\r\n" + kKeyLine +
                              "\r\n@=\"C:\\\\Program Files\\\\Microsoft ActiveSync\\\\CEAPPMGR.EXE\"\r\n"
                              "\"Path\"=\"C:\\\\Program Files\\\\Microsoft ActiveSync\"\r\n\r\n";

// The parser works through the lines in order, and each line acts on what came before: a second
// "@=" replaces the first, "@=-" removes the value, and "[-key]" removes the key together with its
// subkeys. Values count for the key opened last, so after a removal or a broken key line they
// belong to nothing, and the "/m" that follows is not found. A line that cannot be read is skipped
// without spoiling the rest of the file.
TEST(RegistryFile, FindApplicationManager)
{
    const struct {
        const char* rule;
        std::string text;
        // nullopt means that the look-up has to answer false, which an empty default value does as
        // well.
        std::optional<std::string> found;
    } cases[] = {
        {"an export of the desktop registry", kExported, "C:\\Program Files\\Microsoft ActiveSync\\CEAPPMGR.EXE"},
        {"a Linux path", "REGEDIT4\n" + kKeyLine + "\n@=\"/opt/sondel/ceappmgr\"\n", "/opt/sondel/ceappmgr"},
        {"escaped double quotes", "REGEDIT4\n" + kKeyLine + "\n@=\"/opt/\\\"x\\\"/m\"\n", "/opt/\"x\"/m"},
        {"other backslashes stay as they stand", "REGEDIT4\n" + kKeyLine + "\n@=\"/a\\b\\\\c\"\n", "/a\\b\\c"},
        {"blanks around the parts of a line", "REGEDIT4\n  " + kKeyLine + "  \n  @ = \"/m\"  \n", "/m"},
        {"an empty file", "", std::nullopt},
        {"no REGEDIT4 line", kKeyLine + "\n@=\"/m\"\n", std::nullopt},
        {"another header", "Windows Registry Editor Version 5.00\n" + kKeyLine + "\n@=\"/m\"\n", std::nullopt},
        {"the key is missing", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n@=\"/m\"\n", std::nullopt},
        {"a key one level up",
         "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths]\n@=\"/m\"\n",
         std::nullopt},
        {"the key without a default value", "REGEDIT4\n" + kKeyLine + "\n\"Path\"=\"/opt\"\n", std::nullopt},
        {"an empty default value", "REGEDIT4\n" + kKeyLine + "\n@=\"\"\n", std::nullopt},
        {"a default value that is not text", "REGEDIT4\n" + kKeyLine + "\n@=hex(2):2f,00,6d,00,00,00\n", std::nullopt},
        {"a named value called @ is not the default", "REGEDIT4\n" + kKeyLine + "\n\"@\"=\"/m\"\n", std::nullopt},
        {"an unclosed string is ignored", "REGEDIT4\n" + kKeyLine + "\n@=\"/a\\\"\n", std::nullopt},
        {"text after the closing quote is ignored", "REGEDIT4\n" + kKeyLine + "\n@=\"/a\" x\n", std::nullopt},
        {"the key in any case",
         "regedit4\n[hkey_local_machine\\SOFTWARE\\microsoft\\windows\\currentversion\\app paths\\ceappmgr.exe]\n"
         "@=\"/m\"\n",
         "/m"},
        {"the last setting counts", "REGEDIT4\n" + kKeyLine + "\n@=\"/first\"\n@=\"/second\"\n", "/second"},
        {"a key opened twice gathers its values",
         "REGEDIT4\n" + kKeyLine + "\n@=\"/m\"\n[HKEY_LOCAL_MACHINE\\X]\n" + kKeyLine + "\n\"a\"=\"b\"\n",
         "/m"},
        {"a removed value", "REGEDIT4\n" + kKeyLine + "\n@=\"/m\"\n@=-\n", std::nullopt},
        {"a removed key", "REGEDIT4\n" + kKeyLine + "\n@=\"/m\"\n[-" + kKeyLine.substr(1) + "\n", std::nullopt},
        {"a removed parent key", "REGEDIT4\n" + kKeyLine + "\n@=\"/m\"\n[-HKEY_LOCAL_MACHINE\\Software\\Microsoft]\n",
         std::nullopt},
        {"values after a removal go nowhere", "REGEDIT4\n[-HKEY_LOCAL_MACHINE\\X]\n@=\"/m\"\n", std::nullopt},
        {"comments and binary data over several lines",
         "REGEDIT4\n; installed\n" + kKeyLine + "\n\"Bin\"=hex:01,02,\\\n  03,04\n@=\"/m\"\n",
         "/m"},
        {"lone CR line ends and a byte order mark", "\xEF\xBB\xBFREGEDIT4\r" + kKeyLine + "\r@=\"/m\"", "/m"},
        {"a broken key line takes no values", "REGEDIT4\n" + kKeyLine + "\n[HKEY_LOCAL_MACHINE\\X\n@=\"/m\"\n",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // The path starts with a text that no case expects to find, so a failed look-up that
        // cleared or overwrote it would show.
        std::string appMgrPath = "kept";
        const bool found = FindApplicationManager(platform::RegistryFile::parse(c.text), appMgrPath);
        EXPECT_EQ(found, c.found.has_value());
        EXPECT_EQ(appMgrPath, c.found.value_or("kept")) << "a look-up that answers no leaves the path as it was";
    }
}

TEST(RegistryFile, KeysAndNamedValues)
{
    const platform::RegistryFile registry = platform::RegistryFile::parse(kExported);
    // Dropping two characters from the length and starting at the second one removes the opening
    // and the closing bracket.
    const std::string key = kKeyLine.substr(1, kKeyLine.size() - 2);
    EXPECT_TRUE(registry.hasKey(key));
    EXPECT_FALSE(registry.hasKey(key + "\\Sub"));
    // The export spells this value "Path", so value names match in any letter case.
    EXPECT_EQ(registry.readString(key, "path"), "C:\\Program Files\\Microsoft ActiveSync");
    EXPECT_EQ(registry.readString(key, "Missing"), std::nullopt);
    // An empty name asks for the default value. The text never opens this parent key itself, so
    // there is nothing to read from it.
    EXPECT_EQ(registry.readString("HKEY_LOCAL_MACHINE\\Software", ""), std::nullopt);

    // A key line alone is enough for the key to exist, yet without a default value it names no
    // application manager.
    const platform::RegistryFile emptyKey = platform::RegistryFile::parse("REGEDIT4\n" + kKeyLine + "\n");
    EXPECT_TRUE(emptyKey.hasKey(key));
    std::string appMgrPath;
    EXPECT_FALSE(FindApplicationManager(emptyKey, appMgrPath));
}

// The first usable source wins: the setting as it stands, then XDG_CONFIG_HOME if it is an
// absolute path, then .config under the home folder. With XDG_CONFIG_HOME "cfg" and home "/home/u"
// the relative folder is passed over and the result is /home/u/.config/sondel/registry.reg. With
// none of the three the location is an empty text.
TEST(RegistryFile, LocationSetting)
{
    const struct {
        const char* rule;
        const char* setting;
        const char* xdgConfigHome;
        const char* home;
        std::string expected;
    } cases[] = {
        {"the setting", "/etc/sondel.reg", "/x", "/home/u", "/etc/sondel.reg"},
        {"the user's configuration folder", nullptr, "/home/u/cfg", "/home/u", "/home/u/cfg/sondel/registry.reg"},
        {"an empty setting counts as unset", "", "/home/u/cfg", "/home/u", "/home/u/cfg/sondel/registry.reg"},
        {"without XDG_CONFIG_HOME", nullptr, nullptr, "/home/u", "/home/u/.config/sondel/registry.reg"},
        {"a relative XDG_CONFIG_HOME is ignored", nullptr, "cfg", "/home/u", "/home/u/.config/sondel/registry.reg"},
        {"nothing known", nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(platform::registryFileLocationFrom(c.setting, c.xdgConfigHome, c.home), c.expected);
    }
}

// The list is split at colons and keeps its order, which is the order of precedence for the
// look-up. "/opt/cfg/::/etc/xdg//" yields two locations: the empty entry between the colons is
// dropped and the trailing slashes do not double up. If no absolute folder remains, as with
// "cfg:other", the result is the same as for an unset variable.
TEST(RegistryFile, SystemRegistryFileLocationsFollowXdgConfigDirs)
{
    using Locations = std::vector<std::string>;
    const struct {
        const char* rule;
        const char* xdgConfigDirs;
        Locations expected;
    } cases[] = {
        {"unset: /etc/xdg", nullptr, {"/etc/xdg/sondel/registry.reg"}},
        {"empty: /etc/xdg", "", {"/etc/xdg/sondel/registry.reg"}},
        {"each folder in order", "/etc/xdg/kde:/etc/xdg",
         {"/etc/xdg/kde/sondel/registry.reg", "/etc/xdg/sondel/registry.reg"}},
        {"trailing slashes and empty entries", "/opt/cfg/::/etc/xdg//",
         {"/opt/cfg/sondel/registry.reg", "/etc/xdg/sondel/registry.reg"}},
        {"relative folders are ignored", "cfg:/etc/xdg", {"/etc/xdg/sondel/registry.reg"}},
        {"only relative folders: /etc/xdg", "cfg:other", {"/etc/xdg/sondel/registry.reg"}},
        {"the root folder", "/", {"/sondel/registry.reg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(platform::systemRegistryFileLocationsFrom(c.xdgConfigDirs), c.expected);
    }
}

TEST(RegistryFile, FindApplicationManagerReadsTheUsersFileThenTheSystemWideOnes)
{
    TempFolder folder;
    const std::string user = folder.file("user.reg");
    // The folders exist from the start while the files appear one by one, so each look-up below
    // differs from the one before by a single file.
    std::filesystem::create_directories(folder.path() / "first/sondel");
    std::filesystem::create_directories(folder.path() / "second/sondel");
    const std::string first = folder.file("first/sondel/registry.reg");
    const std::string second = folder.file("second/sondel/registry.reg");
    // Both variables point into the temporary folder, so a registry file installed on the machine
    // cannot answer in place of the test's own.
    const ScopedEnvironment setting(platform::RegistryFileVariable, user);
    const ScopedEnvironment systemFolders("XDG_CONFIG_DIRS", folder.file("first") + ":" + folder.file("second"));
    const auto naming = [](const std::string& path) { return "REGEDIT4\n" + kKeyLine + "\n@=\"" + path + "\"\n"; };
    std::string appMgrPath;

    EXPECT_FALSE(FindApplicationManager(appMgrPath)) << "no file anywhere";
    // The files are written from the lowest precedence to the highest, so each new one must take
    // over from the answer before it. In the opposite order the later files would change nothing.
    writeBytes(second, naming("/usr/bin/ceappmgr"));
    EXPECT_TRUE(FindApplicationManager(appMgrPath));
    EXPECT_EQ(appMgrPath, "/usr/bin/ceappmgr") << "the last system-wide folder";
    writeBytes(first, naming("/opt/first/ceappmgr"));
    EXPECT_TRUE(FindApplicationManager(appMgrPath));
    EXPECT_EQ(appMgrPath, "/opt/first/ceappmgr") << "the first system-wide folder before the next";
    writeBytes(user, naming("/home/u/bin/ceappmgr"));
    EXPECT_TRUE(FindApplicationManager(appMgrPath));
    EXPECT_EQ(appMgrPath, "/home/u/bin/ceappmgr") << "the user's file before the system-wide ones";
    // The user's file still exists and holds the key, but an empty value does not end the search,
    // which goes on to the first system-wide folder.
    writeBytes(user, "REGEDIT4\n" + kKeyLine + "\n@=\"\"\n");
    EXPECT_TRUE(FindApplicationManager(appMgrPath));
    EXPECT_EQ(appMgrPath, "/opt/first/ceappmgr") << "a user's empty value leaves the system-wide one";
}

TEST(RegistryFile, FindApplicationManagerReadsTheFileTheSettingNames)
{
    TempFolder folder;
    const std::string fileName = folder.file("registry.reg");
    const ScopedEnvironment setting(platform::RegistryFileVariable, fileName);
    // No system-wide file: the folders named hold none.
    const ScopedEnvironment systemFolders("XDG_CONFIG_DIRS", folder.path().string());
    std::string appMgrPath;

    EXPECT_FALSE(FindApplicationManager(appMgrPath)) << "a missing file is an empty registry";
    EXPECT_FALSE(std::filesystem::exists(fileName)) << "the look-up creates nothing";

    writeBytes(fileName, "REGEDIT4\n" + kKeyLine + "\n@=\"/opt/Active Sync/ceappmgr\"\n");
    EXPECT_TRUE(FindApplicationManager(appMgrPath));
    EXPECT_EQ(appMgrPath, "/opt/Active Sync/ceappmgr");

    writeBytes(fileName, "REGEDIT4\n" + kKeyLine + "\n@=\"\"\n");
    EXPECT_FALSE(FindApplicationManager(appMgrPath));
    EXPECT_EQ(readBytes(fileName), "REGEDIT4\n" + kKeyLine + "\n@=\"\"\n") << "the file is only read";

    // The same variable now names an existing folder instead of a file, which must fail quietly
    // like a missing file.
    const ScopedEnvironment folderInstead(platform::RegistryFileVariable, folder.path().string());
    EXPECT_FALSE(FindApplicationManager(appMgrPath)) << "a folder reads as an empty registry";
}

} // namespace
