// How the ICMP helper counts the helpers of its user, whose number divides the send budget: by
// the status the kernel gives of each process, real user and effective capabilities.
#include "platform/helper/HelperCensus.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

using namespace platform::icmp_helper;

namespace {

// A status text as the kernel writes it, with the lines that matter and a few around them.
std::string status(const std::string& uidLine, const std::string& capEff)
{
    return "Name:\tsondel-icmp-hel\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t4242\n" + uidLine +
           "\nGid:\t1000\t1000\t1000\t1000\nCapInh:\t0000000000000000\nCapPrm:\t" + capEff + "\nCapEff:\t" + capEff +
           "\nCapBnd:\t000001ffffffffff\nNoNewPrivs:\t1\n";
}

TEST(HelperCensus, AHelperIsItsUsersProcessHoldingRawSocketsAlone)
{
    const struct {
        const char* what;
        std::string text;
        bool helper;
    } cases[] = {
        {"a helper of the user", status("Uid:\t1000\t1000\t1000\t1000", "0000000000002000"), true},
        {"a helper of another user", status("Uid:\t1001\t1001\t1001\t1001", "0000000000002000"), false},
        {"another user's, run with the user as effective user only", status("Uid:\t1001\t1000\t1000\t1000", "0000000000002000"), false},
        {"a process of the user without capabilities", status("Uid:\t1000\t1000\t1000\t1000", "0000000000000000"), false},
        {"one with a capability besides", status("Uid:\t1000\t1000\t1000\t1000", "0000000000003000"), false},
        {"one with every capability", status("Uid:\t1000\t1000\t1000\t1000", "000001ffffffffff"), false},
        {"no capability line", "Name:\tx\nUid:\t1000\t1000\t1000\t1000\n", false},
        {"no user line", "Name:\tx\nCapEff:\t0000000000002000\n", false},
        {"an unreadable user", status("Uid:\tnobody", "0000000000002000"), false},
        {"nothing", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusIsHelperOf(c.text, 1000), c.helper) << c.what;
}

TEST(HelperCensus, CountsTheHelpersOfTheUserAmongAllProcesses)
{
    // A /proc of five processes, two of them helpers of the user, and entries that are no process.
    TempFolder proc;
    const uid_t user = ::getuid();
    const std::string uid = std::to_string(user);
    const std::string ofUser = "Uid:\t" + uid + "\t" + uid + "\t" + uid + "\t" + uid;
    const std::string ofOther = "Uid:\t" + std::to_string(user + 1) + "\t0\t0\t0";
    const struct {
        const char* entry;
        std::string text;
    } processes[] = {
        {"1", status(ofOther, "000001ffffffffff")},
        {"4242", status(ofUser, "0000000000002000")},
        {"4243", status(ofUser, "0000000000000000")},
        {"77", status(ofOther, "0000000000002000")},
        {"900001", status(ofUser, "0000000000002000")},
        {"self", status(ofUser, "0000000000002000")}, // a link to a process counted already
        {"net", status(ofUser, "0000000000002000")},
    };
    for (const auto& process : processes) {
        std::filesystem::create_directories(proc.path() / process.entry);
        writeBytes((proc.path() / process.entry / "status").string(), process.text);
    }
    std::filesystem::create_directories(proc.path() / "4244"); // ended while the folder was read
    EXPECT_EQ(helpersOfUser(user, proc.path().c_str()), 2u);
    EXPECT_EQ(helpersOfUser(user, (proc.path() / "missing").c_str()), 0u) << "no /proc, no share";
}

} // namespace
