#include "setup/InstallerClasses.h"

#include "setup/SetupError.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Records what RunAndWait asks of the window, and answers the end question from a script.
class RecordingHooks : public TApplicationHooks {
public:
    void ShowHourglass() override { events.push_back("hourglass"); }
    void RestoreCursor() override { events.push_back("normal cursor"); }
    bool Terminated() override
    {
        ++questions;
        return endAtQuestion != 0 && questions >= endAtQuestion;
    }

    std::vector<std::string> events;
    int questions = 0;
    int endAtQuestion = 0; // 0: never asked to end
};

const std::vector<std::string> kHourglassShownAndGone = {"hourglass", "normal cursor"};

// A shell script standing in for the application manager, in a folder whose name has blanks.
// Whatever it writes to descriptor 3 lands in the record file next to it.
struct StandIn {
    explicit StandIn(const TempFolder& folder, const std::string& body)
        : path(folder.file("Program Files/ceappmgr stand-in")), record(folder.file("Program Files/record"))
    {
        std::filesystem::create_directories(folder.file("Program Files"));
        writeBytes(path, "#!/bin/sh\nexec 3>>'" + record + "'\n" + body);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    std::vector<std::string> recordedLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(readBytes(record));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::string path;
    std::string record;
};

// The arguments the program got, one a line, after their count.
const std::string kRecordArguments = "echo $# >&3\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >&3; done\n";

TEST(ApplicationManagerCommand, TheProgramAsItStandsAndTheIniPathQuoted)
{
    const struct {
        const char* rule;
        const char* appMgrPath;
        const char* setupFolder;
        const char* iniName;
        std::string iniPart;
    } cases[] = {
        {"the setup folder ends in a slash", "/opt/as/ceappmgr", "/media/cd/", "Sondel.ini",
         R"("/media/cd/Sondel.ini")"},
        {"or does not", "/opt/as/ceappmgr", "/media/cd", "Sondel.ini", R"("/media/cd/Sondel.ini")"},
        {"exactly one slash between them", "/m", "/media/cd//", "/Sondel.ini", R"("/media/cd/Sondel.ini")"},
        {"blanks in both paths", "/opt/Active Sync/ceappmgr", "/home/u/setup folder/", "Sondel.ini",
         R"("/home/u/setup folder/Sondel.ini")"},
        {"a path not found", "", "/s/", "x.ini", R"("/s/x.ini")"},
        {"a double quote in the program's path", R"(/opt/a" "/bin/x)", "/s/", "x.ini", R"("/s/x.ini")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const TApplicationManagerCommand command = ApplicationManagerCommand(c.appMgrPath, c.setupFolder, c.iniName);
        EXPECT_EQ(command.Program, c.appMgrPath);
        EXPECT_EQ(command.IniPart, c.iniPart);
    }
}

TEST(RunAndWait, BlanksInTheSetupFolderKeepTheIniPathWhole)
{
    TempFolder folder;
    const StandIn manager(folder, kRecordArguments);
    const std::string setupFolder = folder.file("setup folder  with blanks") + "/";
    std::filesystem::create_directories(setupFolder);
    RecordingHooks hooks;

    RunApplicationManager(manager.path, setupFolder, "Sondel.ini", hooks);

    EXPECT_EQ(manager.recordedLines(), (std::vector<std::string>{"1", setupFolder + "Sondel.ini"}));
    EXPECT_EQ(hooks.events, kHourglassShownAndGone);
}

TEST(RunAndWait, ArgumentsAsTheCommandLineSplits)
{
    TempFolder folder;
    const StandIn program(folder, kRecordArguments);
    RecordingHooks hooks;
    RunAndWait("\"" + program.path + "\"", R"(plain "two words" a\"b "" last\)", hooks);
    EXPECT_EQ(program.recordedLines(), (std::vector<std::string>{"5", "plain", "two words", "a\"b", "", "last\\"}));
}

TEST(RunAndWait, TheChildHasPipesAndNothingElseOfTheSetup)
{
    TempFolder folder;
    // A descriptor of the setup's without close-on-exec, far above those the shell uses itself.
    const int opened = ::open("/dev/null", O_RDONLY);
    const int leaky = ::fcntl(opened, F_DUPFD, 50);
    ::close(opened);
    ASSERT_GE(leaky, 50);
    const StandIn program(folder, "for fd in 0 1 2; do\n"
                                  "  if [ -p /proc/$$/fd/$fd ]; then echo pipe >&3; else echo other >&3; fi\n"
                                  "done\n"
                                  "if [ -e /proc/$$/fd/" + std::to_string(leaky) + " ]; then echo inherited >&3; "
                                  "else echo closed >&3; fi\n");
    RecordingHooks hooks;
    RunAndWait("\"" + program.path + "\"", "", hooks);
    ::close(leaky);
    EXPECT_EQ(program.recordedLines(), (std::vector<std::string>{"pipe", "pipe", "pipe", "closed"}));
}

TEST(RunAndWait, ReturnsOnlyWhenTheProgramHasEndedWhateverItsOutcome)
{
    const struct {
        const char* rule;
        const char* body;
        bool runsForSlices;
    } cases[] = {
        {"ends well after a while", "sleep 0.3\necho ended >&3\n", true},
        {"ends with an error", "echo ended >&3\nexit 7\n", false},
        {"writes to its output and error", "echo out\necho err >&2\necho ended >&3\n", false},
        {"is killed", "echo ended >&3\nkill -9 $$\n", false},
        {"leaves a child of its own running", "sleep 3 &\necho ended >&3\n", false},
        // More than a pipe holds, so that a setup that does not read its pipes waits for ever.
        {"writes 1 MiB to its output and to its error",
         "head -c 1048576 /dev/zero\nhead -c 1048576 /dev/zero >&2\necho ended >&3\n", false},
        {"reads its input to the end", "cat >/dev/null\necho ended >&3\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TempFolder folder;
        const StandIn program(folder, c.body);
        RecordingHooks hooks;
        RunAndWait("\"" + program.path + "\"", "", hooks);
        EXPECT_EQ(program.recordedLines(), std::vector<std::string>{"ended"});
        EXPECT_EQ(hooks.events, kHourglassShownAndGone);
        if (c.runsForSlices) {
            EXPECT_GT(hooks.questions, 0) << "asked between slices whether to end";
        }
    }
}

TEST(RunAndWait, AnEndRequestEndsTheProgram)
{
    for (const int endAtQuestion : {1, 3}) {
        SCOPED_TRACE(endAtQuestion);
        TempFolder folder;
        const StandIn program(folder, "echo $$ >&3\nexec sleep 60\n");
        RecordingHooks hooks;
        hooks.endAtQuestion = endAtQuestion;
        const auto start = std::chrono::steady_clock::now();
        RunAndWait("\"" + program.path + "\"", "", hooks);
        // Without the end request the program would run for a minute.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(hooks.questions, endAtQuestion) << "the wait ends right after the program is ended";
        EXPECT_EQ(hooks.events, kHourglassShownAndGone);
        const std::vector<std::string> lines = program.recordedLines();
        ASSERT_EQ(lines.size(), 1u);
        const pid_t pid = std::stoi(lines[0]);
        EXPECT_EQ(::kill(pid, 0), -1) << "the program is gone and reaped, not left as a zombie";
        EXPECT_EQ(errno, ESRCH);
    }
}

TEST(RunAndWait, AProgramThatCannotStartGivesTheSystemError)
{
    TempFolder folder;
    const std::string notExecutable = folder.file("not executable");
    writeBytes(notExecutable, "#!/bin/sh\n");
    const struct {
        const char* rule;
        std::string programPart;
        int code;
    } cases[] = {
        {"a missing program", "\"" + folder.file("Active Sync/ceappmgr") + "\"", ENOENT},
        {"a path not found", "\"\"", ENOENT},
        {"a folder", "\"" + folder.path().string() + "\"", EACCES},
        {"a file that may not be run", "\"" + notExecutable + "\"", EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        RecordingHooks hooks;
        try {
            RunAndWait(c.programPart, "\"/x/Sondel.ini\"", hooks);
            ADD_FAILURE() << "started";
        } catch (const SetupError& error) {
            EXPECT_EQ(std::string(error.what()), SystemErrorText(c.code));
        }
        EXPECT_TRUE(hooks.events.empty()) << "no hourglass when nothing runs";
    }
}

TEST(RunAndWait, SystemErrorText)
{
    EXPECT_EQ(SystemErrorText(ENOENT), "System Error.  Code: 2.\nNo such file or directory");
    EXPECT_EQ(SystemErrorText(EACCES), "System Error.  Code: 13.\nPermission denied");
}

// Descriptors the process may still open.
int freeDescriptors()
{
    std::vector<int> opened;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
        opened.push_back(fd);
    for (const int fd : opened)
        ::close(fd);
    return static_cast<int>(opened.size());
}

// Takes every descriptor the process may still open but `free` of them, while it lives.
class DescriptorShortage {
public:
    explicit DescriptorShortage(int free)
    {
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
            taken_.push_back(fd);
        for (int i = 0; i < free && !taken_.empty(); ++i) {
            ::close(taken_.back());
            taken_.pop_back();
        }
    }
    ~DescriptorShortage()
    {
        for (const int fd : taken_)
            ::close(fd);
    }
    DescriptorShortage(const DescriptorShortage&) = delete;
    DescriptorShortage& operator=(const DescriptorShortage&) = delete;

private:
    std::vector<int> taken_;
};

// Runs a program twice, each time with only `free` descriptors to be had, and prints how each run
// ended and how many descriptors were free after it. The sanitizers' check of a virtual call opens a pipe of
// its own, so the shortage ends before the message of a failure is read.
[[noreturn]] void runWithFreeDescriptors(int free)
{
    const rlimit limit{64, 64};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    RecordingHooks hooks;
    std::string outcomes;
    std::optional<DescriptorShortage> shortage;
    for (int run = 0; run < 2; ++run) {
        shortage.emplace(free);
        try {
            RunAndWait("\"/bin/true\"", "", hooks);
            outcomes += "[ran, " + std::to_string(freeDescriptors()) + " free]";
        } catch (const SetupError& error) {
            const int left = freeDescriptors();
            shortage.reset();
            outcomes += "[" + std::string(error.what()) + ", " + std::to_string(left) + " free]";
        }
        shortage.reset();
    }
    std::fprintf(stderr, "%s%s\n", outcomes.c_str(), hooks.events.empty() ? "" : " hourglass");
    std::fflush(stderr);
    std::_Exit(0);
}

TEST(RunAndWaitDeathTest, APipeThatCannotBeMadeGivesItsMessageAndLeavesNothingOpen)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        int free;
        const char* outcomes;
    } cases[] = {
        {0, "\\[Could not create IN_PIPE, 0 free\\]\\[Could not create IN_PIPE, 0 free\\]\n"},
        {1, "\\[Could not create IN_PIPE, 1 free\\]\\[Could not create IN_PIPE, 1 free\\]\n"},
        {3, "\\[Could not create OUT_PIPE, 3 free\\]\\[Could not create OUT_PIPE, 3 free\\]\n"},
        {5, "\\[Could not create ERR_PIPE, 5 free\\]\\[Could not create ERR_PIPE, 5 free\\]\n"},
        // Pipes, the descriptor that wakes the wait when the program ends, and the sanitizers' pipe.
        {9, "\\[ran, 9 free\\]\\[ran, 9 free\\] hourglass\n"},
#ifndef __SANITIZE_ADDRESS__
        // No descriptor left to wake the wait: it looks for the end of the program between naps.
        {6, "\\[ran, 6 free\\]\\[ran, 6 free\\] hourglass\n"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free);
        EXPECT_EXIT(runWithFreeDescriptors(c.free), testing::ExitedWithCode(0), c.outcomes);
    }
}

} // namespace
