// The settings file: what is kept comes back in a new store on the same file; a missing, cut,
// foreign, unreadable or read-only file starts on the defaults (or keeps its values) with one
// notice and stays as it was until a value changes.
#include "platform/qt/QtSettingsFile.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using platform::QtSettingsFile;

class SettingsFileTest : public ::testing::Test {
protected:
    std::string path() const { return folder.file("sondel/sondel.conf"); }
    // A store on the file, its notices collected.
    QtSettingsFile open()
    {
        return QtSettingsFile(path(), [this](const std::string& text) { notices.push_back(text); });
    }
    void writeFile(const std::string& bytes)
    {
        std::filesystem::create_directories(folder.path() / "sondel");
        writeBytes(path(), bytes);
    }
    // A file as this program writes it, with two values.
    std::string keptFile()
    {
        {
            QtSettingsFile store = open();
            store.change({{"Ping/host", "192.0.2.7"}, {"Telnet/port", "2323"}});
        }
        notices.clear();
        return readBytes(path());
    }

    TempFolder folder;
    std::vector<std::string> notices;
};

TEST_F(SettingsFileTest, WhatIsKeptComesBackInANewStore)
{
    const std::string awkward = "a, \"quoted\" = value; with [brackets]\nand a second line \xc3\xa4";
    {
        QtSettingsFile store = open();
        EXPECT_EQ(store.state(), QtSettingsFile::State::Missing);
        store.change({{"Ping/host", "192.0.2.7"}, {"MibBrowser/objectId", awkward}, {"Ping/replies", "3"}});
        store.change({{"Ping/replies", std::nullopt}});
    }
    QtSettingsFile again = open();
    EXPECT_EQ(again.state(), QtSettingsFile::State::Read);
    EXPECT_EQ(again.value("Ping/host"), "192.0.2.7");
    EXPECT_EQ(again.value("MibBrowser/objectId"), awkward);
    EXPECT_EQ(again.value("Ping/replies"), std::nullopt);
    EXPECT_EQ(again.keysIn("Ping"), std::vector<std::string>{"Ping/host"});
    // Only the file itself is left in the folder: no temporary file, no lock file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / "sondel"),
                            std::filesystem::directory_iterator()), 1);
}

TEST_F(SettingsFileTest, AStoreThatChangesNothingWritesNothing)
{
    const std::string before = keptFile();
    const auto written = std::filesystem::last_write_time(path());
    QtSettingsFile store = open();
    store.change({{"Ping/host", "192.0.2.7"}, {"Ping/absent", std::nullopt}});
    EXPECT_EQ(readBytes(path()), before);
    EXPECT_EQ(std::filesystem::last_write_time(path()), written);
    EXPECT_TRUE(notices.empty());
}

TEST_F(SettingsFileTest, ABadFileStartsOnTheDefaultsAndStaysUntilAValueChanges)
{
    const std::string good = keptFile();
    struct Case {
        const char* what;
        std::string bytes;
        QtSettingsFile::State state;
    };
    const std::vector<Case> cases = {
        {"cut in a line", good.substr(0, good.size() - 3), QtSettingsFile::State::CutShort},
        {"cut at a line's end", good.substr(0, good.rfind('\n', good.size() - 2) + 1), QtSettingsFile::State::CutShort},
        {"empty", "", QtSettingsFile::State::CutShort},
        {"another program's", "[Desktop Entry]\nName=Other\n", QtSettingsFile::State::Foreign},
        {"bytes of no text", std::string("\x7f" "ELF\x02\x01\x01\0\0\n", 10), QtSettingsFile::State::Foreign},
        {"of a later sondel", "[General]\nformat=sondel settings 9\nentries=0\n", QtSettingsFile::State::Foreign},
    };
    for (const Case& bad : cases) {
        SCOPED_TRACE(bad.what);
        writeFile(bad.bytes);
        notices.clear();
        {
            QtSettingsFile store = open();
            EXPECT_EQ(store.state(), bad.state);
            EXPECT_EQ(store.value("Ping/host"), std::nullopt);
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0].find('\n'), std::string::npos);
            // Removing what is not there changes nothing, so the file is not touched.
            store.change({{"Ping/host", std::nullopt}});
            EXPECT_EQ(readBytes(path()), bad.bytes);
            store.change({{"Ping/host", "198.51.100.1"}});
        }
        QtSettingsFile again = open();
        EXPECT_EQ(again.state(), QtSettingsFile::State::Read);
        EXPECT_EQ(again.value("Ping/host"), "198.51.100.1");
        EXPECT_EQ(again.value("Telnet/port"), std::nullopt); // nothing of the bad file came along
    }
}

TEST_F(SettingsFileTest, AReadOnlyFileGivesItsValuesAndIsNeverWritten)
{
    const std::string before = keptFile();
    ASSERT_EQ(::chmod(path().c_str(), 0444), 0);
    QtSettingsFile store = open();
    EXPECT_EQ(store.state(), QtSettingsFile::State::Read);
    EXPECT_EQ(store.value("Telnet/port"), "2323");
    store.change({{"Telnet/port", "23"}});
    store.change({{"Ping/host", "203.0.113.5"}});
    EXPECT_EQ(readBytes(path()), before);
    EXPECT_EQ(notices.size(), 1u); // said once, not at every change
    // The store goes on with what the user chose for the rest of the run.
    EXPECT_EQ(store.value("Telnet/port"), "23");
}

TEST_F(SettingsFileTest, AnUnreadableFileStartsOnTheDefaults)
{
    // A folder where the file should be cannot be read as one, whoever runs the test (root reads a
    // file of any mode).
    std::filesystem::create_directories(path());
    QtSettingsFile store = open();
    EXPECT_EQ(store.state(), QtSettingsFile::State::Unreadable);
    EXPECT_EQ(store.value("Ping/host"), std::nullopt);
    store.change({{"Ping/host", "192.0.2.9"}});
    EXPECT_TRUE(std::filesystem::is_directory(path()));
    EXPECT_EQ(notices.size(), 2u); // the reading and the failed writing, one line each
    EXPECT_EQ(store.value("Ping/host"), "192.0.2.9");
}

TEST_F(SettingsFileTest, TheFileLivesInTheConfigFolder)
{
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", "/tmp/config-here");
        EXPECT_EQ(QtSettingsFile::defaultPath(), "/tmp/config-here/sondel/sondel.conf");
    }
    ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
    ScopedEnvironment home("HOME", "/home/someone");
    EXPECT_EQ(QtSettingsFile::defaultPath(), "/home/someone/.config/sondel/sondel.conf");
}

} // namespace
