// The MIB browser in version 3 against an agent on 127.0.0.1 that speaks the user-based security
// model (tests/support/UsmTestAgent): engine discovery, the time window learnt from a report and
// the request sent once more, and the reports and answers that end a run with their cause.
#include "device/info/CMibBrowserView.h"
#include "tests/support/MibBrowserDriver.h"
#include "tests/support/MibFakeAgent.h"
#include "tests/support/RecordingUserDialogs.h"
#include "tests/support/UsmTestAgent.h"
#include "tests/support/WindowDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>

using namespace std::chrono_literals;

namespace {

using Bytes = MibFakeAgent::Bytes;
using Rows = MibBrowserDriver::Rows;

const snmp::ObjectId kSysName{1, 3, 6, 1, 2, 1, 1, 5, 0};

class MibBrowserV3 : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.show();
        window.setRetryScheduleForTests({150ms, 1});
        window.setAgentPortForTests(fake.port());
        WindowDriver(window).enterText(CMibBrowserView::kHostId, QStringLiteral("127.0.0.1"));
        snmp::Settings settings;
        settings.version = snmp::Version::V3;
        settings.user = opsUserOf(agent, snmp::SecurityLevel::AuthPriv);
        window.setSettings(settings);
    }

    // The agent: the discovery is answered with a report naming the engine; every other request
    // goes to `serve`, which sees how the agent read it.
    void answerWith(std::function<std::vector<Bytes>(const UsmTestAgent::Request&)> serve)
    {
        fake.setResponder([this, serve](const Bytes& datagram) -> std::vector<Bytes> {
            const auto request = agent.read(datagram);
            if (!request)
                return {};
            std::lock_guard lock(mutex);
            seen.push_back(*request);
            if (request->user.empty()) {
                UsmTestAgent discovery = agent;
                discovery.boots = discoveryTells ? agent.boots : 0;
                discovery.time = discoveryTells ? agent.time : 0;
                return {discovery.report(request->msgId, 4)};
            }
            return serve(*request);
        });
    }

    bool inTimeWindow(const UsmTestAgent::Request& request) const
    {
        return request.boots == agent.boots && std::abs(request.time - agent.time) <= 150;
    }

    Rows fetch()
    {
        driver.browse("1.5.0", "mirlon");
        EXPECT_TRUE(driver.waitForEnd(15000));
        return driver.rows();
    }

    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const auto& message : dialogs.messages)
            texts.push_back(message.text);
        return texts;
    }

    RecordingUserDialogs dialogs;
    UsmTestAgent agent;
    bool discoveryTells = true;
    std::mutex mutex;
    std::vector<UsmTestAgent::Request> seen;
    MibFakeAgent fake;
    CMibBrowserView window;
    MibBrowserDriver driver{window};
};

} // namespace

TEST_F(MibBrowserV3, DiscoveryThenAnEncryptedAuthenticatedRequest)
{
    answerWith([this](const UsmTestAgent::Request& request) -> std::vector<Bytes> {
        return {agent.answer(request, {{kSysName, {'f', 'a', 'r'}}})};
    });
    EXPECT_EQ(fetch(), (Rows{{"system.sysName.0", "far"}}));
    EXPECT_TRUE(messages().empty());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].flags, snmp::kFlagReportable) << "the discovery names no user and asks for no security";
    EXPECT_EQ(seen[1].flags, snmp::kFlagReportable | snmp::kFlagAuth | snmp::kFlagPriv);
    EXPECT_EQ(seen[1].user, "ops");
    EXPECT_TRUE(seen[1].digestHolds);
    // The discovery's report carries no digest: its boots and time are not taken, so the first
    // request names none (this agent answers it all the same).
    EXPECT_EQ(seen[1].boots, 0);
    EXPECT_EQ(seen[1].time, 0);
}

// An agent whose discovery report gives no time answers the first request "not in time window",
// with its boots and time: the request goes once more, inside the window.
TEST_F(MibBrowserV3, TheTimeWindowIsLearntFromTheReportAndTheRequestSentOnceMore)
{
    discoveryTells = false;
    answerWith([this](const UsmTestAgent::Request& request) -> std::vector<Bytes> {
        if (!inTimeWindow(request))
            return {agent.report(request.msgId, 2, snmp::kFlagAuth)};
        return {agent.answer(request, {{kSysName, {'f', 'a', 'r'}}})};
    });
    EXPECT_EQ(fetch(), (Rows{{"system.sysName.0", "far"}}));
    EXPECT_TRUE(messages().empty());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].boots, 0);
    EXPECT_TRUE(inTimeWindow(seen[2]));
    EXPECT_NE(seen[1].msgId, seen[2].msgId) << "the request went again as a new message";
}

TEST_F(MibBrowserV3, ReportsEndTheRunWithTheirCauseAndNeverLoop)
{
    struct Case {
        std::uint32_t counter;
        const char* message;
        std::size_t requests; // discovery included
    };
    const Case cases[] = {
        {2, "SNMPv3: not in time window", 3}, // learnt once, then the second report ends it
        {3, "SNMPv3: unknown user name ops", 2},
        {5, "SNMPv3: wrong digest (authentication passphrase or protocol)", 2},
        {1, "SNMPv3: unsupported security level for user ops", 2},
        {6, "SNMPv3: decryption error (privacy passphrase or protocol)", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        dialogs.reset();
        seen.clear();
        answerWith([this, c](const UsmTestAgent::Request& request) -> std::vector<Bytes> {
            return {agent.report(request.msgId, c.counter)};
        });
        EXPECT_TRUE(fetch().empty());
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(seen.size(), c.requests);
    }
}

TEST_F(MibBrowserV3, AnAnswerWhoseDigestDoesNotHoldIsNotTaken)
{
    answerWith([this](const UsmTestAgent::Request& request) -> std::vector<Bytes> {
        UsmTestAgent other = agent;
        other.authPass = "someone-elses-pass";
        return {other.answer(request, {{kSysName, {'f', 'a', 'k', 'e'}}})};
    });
    EXPECT_TRUE(fetch().empty());
    EXPECT_EQ(messages(),
              std::vector<std::string>{"SNMPv3: wrong digest in the agent's answer (authentication passphrase or protocol)"});
}

TEST_F(MibBrowserV3, NoAnswerToTheDiscoveryIsServiceNotAvailable)
{
    fake.answerLimit = 0;
    EXPECT_TRUE(fetch().empty());
    EXPECT_EQ(messages(), std::vector<std::string>{"Service not availible"});
}
