#include "common/ui/UserDialogs.h"
#include "device/cli/CliMain.h"
#include "device/cli/RowOutput.h"
#include "device/results/ResultListFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// cliMain runs in this process: whichever way a run ends, the dialogs it installed go again.
TEST(CliMain, RefusedRunsGiveTheDialogsBack)
{
    TempFolder folder;
    UserDialogs* const before = &userDialogs();
    std::filesystem::create_directory(folder.file("a-folder"));
    // Refused after the dialogs are installed and before anything is sent.
    for (const std::string& resultFile : {folder.file("no-such-folder/run.nts"), folder.file("a-folder")}) {
        EXPECT_EQ(cliMain({"scan", "127.0.0.1", "-o", resultFile}), 2) << resultFile;
        EXPECT_EQ(&userDialogs(), before) << resultFile;
    }
}

TEST(CliMain, MergeWritesItsFileWholeOrNotAtAll)
{
    TempFolder folder;
    const std::vector<ResultRow> rows{{"192.0.2.2", "80", "http"}, {"192.0.2.3", "22", "ssh"}};
    writeBytes(folder.file("a.nps"), formatResultList({rows[0]}, ResultFileKind::NetworkPortScan));
    writeBytes(folder.file("b.nps"), formatResultList({rows[1]}, ResultFileKind::NetworkPortScan));
    const std::string merged = folder.file("merged.nps");
    writeBytes(merged, "earlier\n");
    EXPECT_EQ(cliMain({"merge", folder.file("a.nps"), folder.file("b.nps"), "-o", merged}), 0);
    EXPECT_EQ(readBytes(merged), formatResultList(rows, ResultFileKind::NetworkPortScan));
    // Only the merged file is in the folder afterwards: no temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3);

    EXPECT_EQ(cliMain({"merge", folder.file("a.nps"), folder.file("b.nps"), "-o", folder.file("none/m.nps")}), 2);
}

// A full disk under standard output is no quiet success.
TEST(CliRowOutput, AFailedWriteToTheOutputIsKept)
{
    std::FILE* const full = std::fopen("/dev/full", "wb");
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    {
        RowOutput output(full, OutputFormat::Text, {}, std::nullopt);
        EXPECT_TRUE(output.outputWritten());
        output.row({{"192.0.2.1", "up"}, {}, true});
        output.flush();
        EXPECT_FALSE(output.outputWritten());
        EXPECT_TRUE(output.resultFileWritten());
    }
    std::fclose(full);
}

} // namespace
