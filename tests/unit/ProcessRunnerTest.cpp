// A started program's pipes: what it writes is read while it is waited for, and the end of
// each stream is kept; its input ends at once.
#include "platform/system/ProcessRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

// Waits in slices until the child has ended; false when it does not end within a minute.
bool waitUntilEnded(platform::ChildProcess& child)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < giveUp) {
        if (child.waitFor(std::chrono::milliseconds(55)) == platform::ChildWait::Ended)
            return true;
    }
    return false;
}

} // namespace

TEST(ChildProcessPipes, TheEndOfEachStreamIsKept)
{
    const struct {
        const char* rule;
        const char* script;
        std::string output;
        std::string error;
    } cases[] = {
        {"short streams whole", "printf out; printf err >&2", "out", "err"},
        {"nothing written", "true", "", ""},
        {"more than a pipe holds: its last bytes",
         "head -c 200000 /dev/zero | tr '\\0' a; printf END; head -c 300000 /dev/zero | tr '\\0' b >&2; printf END >&2",
         std::string(platform::ChildProcess::OutputTailBytes - 3, 'a') + "END",
         std::string(platform::ChildProcess::OutputTailBytes - 3, 'b') + "END"},
        {"its input is at its end at once", "wc -c", "0\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        platform::ChildProcess child;
        ASSERT_FALSE(child.startProgram("/bin/sh", std::string("-c \"") + c.script + "\""));
        ASSERT_TRUE(waitUntilEnded(child));
        EXPECT_EQ(child.outputTail(), c.output);
        EXPECT_EQ(child.errorTail(), c.error);
    }
}
