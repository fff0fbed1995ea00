// A new version of a file takes the old one's place only once it is whole; whatever fails before
// leaves the old file and no temporary file behind.
#include "platform/system/ReplacingFile.h"
#include "tests/support/TempFolder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Directory iteration has no defined order, so the names are sorted before they are compared.
// Comparing the whole listing also reveals a temporary file under whatever name it was given.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReplacingFile, CommitPutsTheNewVersionInPlaceKeepingTheOldAccess)
{
    TempFolder folder;
    const std::string path = folder.file("list.nts");
    // The old content is much longer than the 12 bytes written later, so a remainder of it would
    // show if the file were overwritten in place.
    writeBytes(path, std::string(5000, 'o'));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    {
        // The inner block destroys the object before the folder is listed, so the checks below see
        // the state after its destructor.
        platform::ReplacingFile file(path);
        ASSERT_TRUE(file.isOpen());
        EXPECT_TRUE(file.write("1 new\n"));
        EXPECT_EQ(readBytes(path), std::string(5000, 'o')) << "the old file is whole while the new one is written";
        EXPECT_TRUE(file.write("2 new\n"));
        EXPECT_TRUE(file.commit());
    }
    EXPECT_EQ(readBytes(path), "1 new\n2 new\n");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"list.nts"});
}

// OwnerOnly ignores the access of the old file, so 0644 becomes 0600. It also does not follow a
// symbolic link: the link itself gives way to a regular file, and the file it pointed at keeps its
// content.
TEST(ReplacingFile, AnOwnerOnlyVersionIsTheUsersAloneAndReplacesALinkInItsPlace)
{
    TempFolder folder;
    const std::string path = folder.file("trusted");
    writeBytes(path, "old\n");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    const std::string elsewhere = folder.file("elsewhere");
    writeBytes(elsewhere, "not ours\n");
    const std::string link = folder.file("linked");
    fs::create_symlink("elsewhere", link);
    for (const std::string& name : {path, link}) {
        platform::ReplacingFile file(name, platform::ReplacingFile::Access::OwnerOnly);
        ASSERT_TRUE(file.write("new\n")) << name;
        ASSERT_TRUE(file.commit()) << name;
        // This is checked separately because fs::status and reading both follow links and would
        // look the same for a link left in place.
        EXPECT_FALSE(fs::is_symlink(name)) << name;
        EXPECT_EQ(fs::status(name).permissions(), fs::perms(0600)) << name;
        EXPECT_EQ(readBytes(name), "new\n") << name;
    }
    EXPECT_EQ(readBytes(elsewhere), "not ours\n");
}

// With the default access a link is followed: the target gets the new content and the link stays,
// the opposite of OwnerOnly above.
TEST(ReplacingFile, ALinkKeepsPointingAtTheFileItsNewVersionReplaces)
{
    TempFolder folder;
    const std::string target = folder.file("real.ics");
    const std::string link = folder.file("link.ics");
    writeBytes(target, "old\n");
    fs::create_symlink("real.ics", link);
    platform::ReplacingFile file(link);
    ASSERT_TRUE(file.write("new\n"));
    ASSERT_TRUE(file.commit());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readBytes(target), "new\n");
}

TEST(ReplacingFile, WhateverFailsLeavesTheOldFileAndNoTemporaryOne)
{
    struct Case {
        const char* name;
        // Does what goes wrong; the old version must stay.
        bool (*write)(const std::string& path);
    };
    const Case cases[] = {
        {"dropped unfinished",
         [](const std::string& path) {
             platform::ReplacingFile file(path);
             // A successful write gives false here, so a failing write would fail the test. The
             // object then goes out of scope without a commit.
             return !file.write(std::string(100000, 'n'));
         }},
        {"given up",
         [](const std::string& path) {
             platform::ReplacingFile file(path);
             file.write("new\n");
             file.abandon();
             // A commit after abandon has to be refused, although the write before it was in
             // order.
             return file.commit();
         }},
        {"the target is a folder",
         [](const std::string& path) {
             fs::remove(path);
             fs::create_directory(path);
             // The file inside shows that the folder was neither emptied nor replaced by the
             // failed commit.
             writeBytes(path + "/inside", "old\n");
             platform::ReplacingFile file(path);
             file.write("new\n");
             return file.commit();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.file("list.tcr");
        writeBytes(path, "old\n");
        EXPECT_FALSE(c.write(path));
        // The last case has turned the path into a folder, so its old content has to be read from
        // the file within.
        if (fs::is_directory(path))
            EXPECT_EQ(readBytes(path + "/inside"), "old\n");
        else
            EXPECT_EQ(readBytes(path), "old\n");
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"list.tcr"});
    }
}

// One path lies in a folder that does not exist, the other treats a plain file as a folder.
// Callers may still call write and commit on the unopened object; both simply answer false.
TEST(ReplacingFile, AFolderThatTakesNoFileGivesNothingToWrite)
{
    TempFolder folder;
    writeBytes(folder.file("plain"), "");
    for (const std::string& path : {folder.file("missing/list.ics"), folder.file("plain/list.ics")}) {
        SCOPED_TRACE(path);
        platform::ReplacingFile file(path);
        EXPECT_FALSE(file.isOpen());
        EXPECT_FALSE(file.write("new\n"));
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"plain"});
}

} // namespace
