// The MIB browser against an agent on 127.0.0.1 that answers late, twice, out of order or with
// an error status: every row comes once, in order, and an error shows after the rows before it.
#include "device/info/CMibBrowserView.h"
#include "device/info/SnmpMessage.h"
#include "device/shell/window/CReportList.h"
#include "tests/support/MibFakeAgent.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/WindowDriver.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

using Bytes = MibFakeAgent::Bytes;
using Row = std::pair<std::string, std::string>;
using Rows = std::vector<Row>;

// Builds a full Object ID from the part below the common prefix: {1, 4, 0} becomes
// 1.3.6.1.2.1.1.4.0.
snmp::ObjectId mib2(std::initializer_list<std::uint32_t> below)
{
    snmp::ObjectId all = snmp::kMib2Prefix;
    all.insert(all.end(), below);
    return all;
}

MibFakeAgent::Value text(const std::string& value)
{
    return {snmp::kTagOctetString, Bytes(value.begin(), value.end())};
}

// Five objects of the system group, and the interfaces group's first, where a walk of 1 ends.
const std::map<snmp::ObjectId, MibFakeAgent::Value> kObjects = {
    {mib2({1, 1, 0}), text("Linux 6.1")}, {mib2({1, 3, 0}), {snmp::kTagTimeTicks, {0x01, 0x02, 0x03}}},
    {mib2({1, 4, 0}), text("ops")},       {mib2({1, 5, 0}), text("far")},
    {mib2({1, 6, 0}), text("rack 7")},    {mib2({2, 1, 0}), {snmp::kTagInteger, {0x02}}},
};

// The rows a walk of 1 must give from kObjects, in Object ID order. The time ticks 01 02 03 read
// as one number: 1 * 65536 + 2 * 256 + 3 = 66051. The interfaces object is not among them, since
// it lies outside the group walked.
const Rows kRows = {{"system.sysDescr.0", "Linux 6.1"}, {"system.sysUpTime.0", "66051"}, {"system.sysContact.0", "ops"},
                    {"system.sysName.0", "far"},         {"system.sysLocation.0", "rack 7"}};

// The GetNext answer of kObjects, or noSuchName past its end.
Bytes nextAnswer(const Bytes& request)
{
    // The request must parse and carry a binding. An Object ID that cannot be decoded becomes the
    // empty one, which sorts before all others, so the answer is then the first object.
    const auto asked = snmp::parseMessage(request);
    const snmp::ObjectId objectId = snmp::decodeObjectId(asked->binding->objectId).value_or(snmp::ObjectId{});
    // upper_bound finds the first key strictly greater than the one asked for, which is the
    // GetNext rule. Asking for 1.1.0 gives 1.3.0 across the gap, and asking for the bare group 1
    // gives 1.1.0.
    const auto found = kObjects.upper_bound(objectId);
    if (found == kObjects.end())
        return MibFakeAgent::answerTo(request, objectId, {snmp::kTagNull, {}}, 2);
    return MibFakeAgent::answerTo(request, found->first, found->second);
}

std::uint32_t requestIdOf(const Bytes& request)
{
    return static_cast<std::uint32_t>(snmp::parseMessage(request)->requestId);
}

// Stands in for the message box and notes how many rows the list held when it came.
class MessageWitness final : public UserDialogs {
public:
    // Puts itself in place as the program's dialogs and keeps the ones it replaced for the
    // destructor. It holds a reference to the window, which must therefore live longer than the
    // witness.
    explicit MessageWitness(const CMibBrowserView& window) : window_(window), previous_(setUserDialogs(this)) {}
    ~MessageWitness() override { setUserDialogs(previous_); }

    MessageAnswer message(const std::string& text, const std::string& caption, MessageIcon, MessageButtons) override
    {
        // The row count is taken at the moment the message is raised. Read after the walk, it
        // could not tell whether the rows or the message came first.
        shown.push_back({text, caption, window_.resultList()->rowCount()});
        return MessageAnswer::Ok;
    }
    // No value is the answer of a user who cancels; these tests open and save no files.
    std::optional<std::string> openFile(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> saveFile(const FileDialogRequest&) override { return std::nullopt; }

    struct Shown {
        std::string text;
        std::string caption;
        int rowsBefore;
    };
    std::vector<Shown> shown;

private:
    const CMibBrowserView& window_;
    UserDialogs* previous_;
};

// Keeps one browser window for all cases of a test, while each case brings its own agent. A case
// therefore clears the witness, sets the agent's port through walk, and relies on a new walk
// starting from an empty list.
class MibBrowserAgentFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.show();
        // Short waits keep the late cases quick; the loopback agent answers well within them.
        window.setRetryScheduleForTests({150ms, 5});
        driver.enterText(CMibBrowserView::kHostId, QStringLiteral("127.0.0.1"));
    }

    void walk(MibFakeAgent& agent, const char* objectId)
    {
        // The port differs from agent to agent, so it has to be set before the click that starts
        // the run.
        window.setAgentPortForTests(agent.port());
        driver.enterText(CMibBrowserView::kObjectIdId, QString::fromLatin1(objectId));
        driver.control<QPushButton>(CMibBrowserView::kBrowseId)->click();
        ASSERT_TRUE(waitInEventLoop(
            [this] {
                // The end of the run is not enough: rows may still be on their way into the list.
                // The wait goes on until the list holds as many as the job counted; without a job
                // there is nothing to wait for.
                const MibBrowseJob* job = window.job();
                return !window.run().isRunning() && (!job || window.resultList()->rowCount() >= job->rowCount.load());
            },
            10000));
    }

    Rows rows() const
    {
        Rows all;
        // Takes the name and value columns; value() gives an empty text for a missing column, so a
        // short row shows up as a mismatch.
        for (const QStringList& texts : window.resultList()->allRows())
            all.emplace_back(texts.value(0).toStdString(), texts.value(1).toStdString());
        return all;
    }

    // The order of these members matters: driver and witness are built from the window and, being
    // declared after it, are destroyed before it, so the witness puts the previous dialogs back
    // while the window still exists.
    CMibBrowserView window;
    WindowDriver driver{window};
    MessageWitness witness{window};
};

} // namespace

TEST_F(MibBrowserAgentFaults, AnswersLateTwiceOrOutOfOrderGiveEveryRowOnce)
{
    struct Case {
        const char* name;
        // Answers the request with this index.
        std::function<std::vector<Bytes>(const Bytes& request, int index)> answer;
        bool retried; // some request went out again
    };
    const Case cases[] = {
        {"the third request answered after its first wait ran out",
         [](const Bytes& request, int index) {
             // The 250 ms are longer than the 150 ms the browser waits first, so the request goes
             // out again. The repeat has index 3 and is answered without delay, so one request
             // ends up with two answers.
             if (index == 2)
                 std::this_thread::sleep_for(250ms);
             return std::vector<Bytes>{nextAnswer(request)};
         },
         true},
        {"every answer twice",
         [](const Bytes& request, int) { return std::vector<Bytes>{nextAnswer(request), nextAnswer(request)}; }, false},
        {"an answer for the request before each one's own",
         [](const Bytes& request, int) {
             // Request ids go up by one, so one less is the id of the request before. The object
             // and its text are well formed, and a browser that did not compare ids would show a
             // "stale" row.
             const Bytes stale = MibFakeAgent::answerTo(request, mib2({1, 9, 0}), text("stale"), 0, requestIdOf(request) - 1);
             return std::vector<Bytes>{stale, nextAnswer(request)};
         },
         false},
        {"the first request's answer once more, during every later one",
         [first = std::make_shared<Bytes>()](const Bytes& request, int index) {
             // The first answer is kept behind a shared pointer because the lambda is not mutable:
             // it cannot change its captures, but it can write to what they point at. From index 1
             // on, the old answer is sent ahead of the right one.
             const Bytes own = nextAnswer(request);
             if (index == 0)
                 *first = own;
             return index == 0 ? std::vector<Bytes>{own} : std::vector<Bytes>{*first, own};
         },
         false},
    };
    for (const Case& c : cases) {
        witness.shown.clear();
        MibFakeAgent agent;
        // Counts all requests that reach the agent, repeats included. The responder changes the
        // count through the pointer, starting with index 0.
        auto index = std::make_shared<int>(0);
        agent.setResponder([&c, index](const Bytes& request) { return c.answer(request, (*index)++); });
        walk(agent, "1");
        EXPECT_EQ(rows(), kRows) << c.name;
        EXPECT_TRUE(witness.shown.empty()) << c.name;
        // The odd answers must not keep the job from ending normally.
        EXPECT_EQ(window.job()->finished.load(), 1) << c.name;

        // The probe, a request per row, the one after the last row; a retry repeats its request.
        std::vector<std::uint32_t> ids;
        // A repeat follows its original directly and has the same id, so comparing with the last
        // id is enough to drop it: 7, 8, 9, 9, 10 becomes 7, 8, 9, 10.
        for (const Bytes& request : agent.requests()) {
            if (ids.empty() || ids.back() != requestIdOf(request))
                ids.push_back(requestIdOf(request));
        }
        ASSERT_EQ(ids.size(), kRows.size() + 2) << c.name;
        for (std::size_t i = 1; i < ids.size(); ++i)
            EXPECT_EQ(ids[i], ids[i - 1] + 1) << c.name;
        // There are more requests than ids exactly when something was sent again. This also shows
        // that doubled or outdated answers do not make the browser repeat a request.
        EXPECT_EQ(agent.requests().size() > ids.size(), c.retried) << c.name;
    }
}

TEST_F(MibBrowserAgentFaults, AnErrorStatusMidWalkShowsAfterTheRowsBeforeIt)
{
    // An empty message means that no box may appear for the case.
    struct Case {
        const char* name;
        std::uint8_t status;
        bool echoBinding; // the error answer names the Object ID asked for; else no binding at all
        std::string message;
    };
    // The expected texts name the Object ID asked for, 1.4.0 below the prefix. In the tooBig case
    // the answer carries no binding, so the browser has to take the id from its own request.
    const Case cases[] = {
        {"genErr", 5, true, "genErr at Object ID 1.3.6.1.2.1.1.4.0"},
        {"tooBig without a binding", 1, false, "tooBig at Object ID 1.3.6.1.2.1.1.4.0"},
        {"a status of version 2", 12, true, "inconsistentValue at Object ID 1.3.6.1.2.1.1.4.0"},
        {"noSuchName is the end of the view", 2, true, ""},
    };
    for (const Case& c : cases) {
        witness.shown.clear();
        MibFakeAgent agent;
        // Answers normally up to sysContact; the request after it fails.
        agent.setResponder([&c](const Bytes& request) {
            const auto asked = snmp::parseMessage(request);
            const snmp::ObjectId objectId = *snmp::decodeObjectId(asked->binding->objectId);
            // Asking after 1.4.0 is what fails; sysContact itself was delivered by the request
            // before, which asked after 1.3.0.
            if (objectId != mib2({1, 4, 0}))
                return std::vector<Bytes>{nextAnswer(request)};
            if (c.echoBinding)
                return std::vector<Bytes>{MibFakeAgent::answerTo(request, objectId, {snmp::kTagNull, {}}, c.status)};
            Bytes empty = MibFakeAgent::emptyAnswerTo(request);
            // The fixed offset fits as long as the fields ahead of it in emptyAnswerTo keep their
            // lengths.
            empty[23] = c.status; // the error-status byte of the empty answer
            return std::vector<Bytes>{empty};
        });
        walk(agent, "1");
        // The three rows up to sysContact, which came in before the failing request.
        const Rows before(kRows.begin(), kRows.begin() + 3);
        EXPECT_EQ(rows(), before) << c.name;
        // A walk cut short by an error status still counts as finished.
        EXPECT_EQ(window.job()->finished.load(), 1) << c.name;
        EXPECT_EQ(agent.requests().size(), 4u) << c.name << ": nothing asked after the error";
        if (c.message.empty()) {
            EXPECT_TRUE(witness.shown.empty()) << c.name;
            continue;
        }
        // Exactly one box, and an ASSERT because the lines below index the first entry.
        ASSERT_EQ(witness.shown.size(), 1u) << c.name;
        EXPECT_EQ(witness.shown[0].text, c.message) << c.name;
        EXPECT_EQ(witness.shown[0].caption, "PortScan Status:") << c.name;
        EXPECT_EQ(witness.shown[0].rowsBefore, 3) << c.name << ": the rows before the error are in the list first";
    }
}
