// The application manager's path from the registry stand-in is the program to run, whatever it
// holds: a double quote in it never splits it into a program and more arguments.

#include "setup/InstallerClasses.h"

#include "setup/SetupError.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// A program at `path` that writes its arguments, one a line after their count, to `record`.
void writeRecordingProgram(const std::string& path, const std::string& record)
{
    writeBytes(path, "#!/bin/sh\n{ echo $#; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" + record + "'\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

TEST(SetupApplicationManagerPath, AQuoteInThePathRunsThatFileOrFails)
{
    TempFolder folder;
    // The file a path cut at its quote would name, with arguments made of the rest.
    writeRecordingProgram(folder.file("app"), folder.file("wrong program ran"));
    const std::string quotedName = folder.file(R"(app" "x)");
    writeRecordingProgram(quotedName, folder.file("record"));
    writeRecordingProgram(folder.file("also \\\" a"), folder.file("record"));

    const struct {
        const char* rule;
        std::string appMgrPath;
        std::optional<int> error; // nothing: the program runs
    } cases[] = {
        {"a file whose name holds a quote and a blank", quotedName, std::nullopt},
        {"a backslash before the quote changes nothing", folder.file("also \\\" a"), std::nullopt},
        {"no such file, though its start names one", folder.file(R"(app" "y)"), ENOENT},
        {"a path that is all quotes", R"(""")", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        std::filesystem::remove(folder.file("record"));
        TApplicationHooks hooks;
        try {
            RunApplicationManager(c.appMgrPath, folder.path().string(), "Sondel.ini", hooks);
            EXPECT_FALSE(c.error) << "started";
            EXPECT_EQ(readBytes(folder.file("record")), "1\n" + folder.file("Sondel.ini") + "\n");
        } catch (const SetupError& error) {
            ASSERT_TRUE(c.error) << error.what();
            EXPECT_EQ(std::string(error.what()), SystemErrorText(*c.error));
        }
        EXPECT_FALSE(std::filesystem::exists(folder.file("wrong program ran")));
    }
}

} // namespace
