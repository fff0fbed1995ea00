// No window waits on the network: with a probe held on the worker until the test lets it go, each
// kind of tool window keeps answering, Stop (or closing the window) returns at once, the held
// probe is woken, no row arrives afterwards and no worker is left.
#include "device/icmp/CNetScanView.h"
#include "device/icmp/CPingView.h"
#include "device/icmp/CTraceRouteView.h"
#include "device/info/CMibBrowserView.h"
#include "device/sessions/telnet/CTelnetView.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/CommandIds.h"
#include "platform/base/Interrupt.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/MibFakeAgent.h"
#include "tests/gui/FakeNetworkTest.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Holds the worker that makes the `holdAt`-th pass until the test releases it or the worker's
// run is stopped, as a real wait on the network wakes on the run's interrupt.
class ProbeGate {
public:
    explicit ProbeGate(int holdAt) : holdAt_(holdAt) {}

    void pass()
    {
        if (++passes_ != holdAt_)
            return;
        const platform::Interrupt* interrupt = platform::currentInterrupt();
        holding_ = true;
        while (!released_ && !(interrupt && interrupt->raised()))
            std::this_thread::sleep_for(1ms);
        holding_ = false;
        woken_ = !released_;
    }

    bool holding() const { return holding_; }
    bool wokenByStop() const { return woken_; }
    void release() { released_ = true; }

private:
    const int holdAt_;
    std::atomic<int> passes_{0};
    std::atomic<bool> holding_{false};
    std::atomic<bool> released_{false};
    std::atomic<bool> woken_{false};
};

enum class Ending { Stop, Close };

const char* endingName(Ending ending)
{
    return ending == Ending::Stop ? "Stop" : "closing the window";
}

// The event loop goes on while the worker waits: a queued call runs and a click is answered.
void expectTheWindowAnswers(QWidget& window, int startId, const char* name)
{
    bool ran = false;
    QTimer::singleShot(0, &window, [&] { ran = true; });
    QTest::qWait(30);
    EXPECT_TRUE(ran) << name << ": the window's thread is held";
    const auto before = Clock::now();
    qobject_cast<QPushButton*>(findById(&window, "controlId", startId))->click(); // ignored: a run is on
    EXPECT_LT(Clock::now() - before, 100ms) << name;
}

// Ends the run the way `ending` says and checks what the user sees.
void endAndExpectPromptQuietEnd(CToolWindow& window, int stopId, Ending ending, const ProbeGate& gate,
                                const std::function<int()>& rows, int threadsBefore, const std::string& name)
{
    const int rowsBefore = rows();
    const auto before = Clock::now();
    if (ending == Ending::Stop)
        qobject_cast<QPushButton*>(findById(&window, "controlId", stopId))->click();
    else
        window.commandAction(CommandId::Ok)->trigger();
    EXPECT_LT(Clock::now() - before, 100ms) << name;
    EXPECT_TRUE(gate.wokenByStop()) << name << ": the held wait was not woken";
    EXPECT_EQ(threadCount(), threadsBefore) << name << ": a worker outlived its run";
    QTest::qWait(100);
    EXPECT_EQ(rows(), rowsBefore) << name << ": a row arrived after the run ended";
}

struct IcmpCase {
    const char* name;
    std::function<std::unique_ptr<CProbeToolWindow>()> make;
    int startId;
    int stopId;
    int listId;
};

const IcmpCase kIcmpCases[] = {
    {"Ping",
     [] {
         auto window = std::make_unique<CPingView>();
         qobject_cast<QLineEdit*>(findById(window.get(), "controlId", CPingView::kHostId))->setText("192.0.2.20");
         qobject_cast<QLineEdit*>(findById(window.get(), "controlId", CPingView::kRepliesId))->setText("5");
         return window;
     },
     CPingView::kStartId, CPingView::kStopId, CPingView::kListId},
    {"Network Scan",
     [] {
         auto window = std::make_unique<CNetScanView>();
         const char* block[] = {"192", "0", "2", "20", "192", "0", "2", "25"};
         for (std::size_t i = 0; i < 8; ++i)
             qobject_cast<QLineEdit*>(findById(window.get(), "controlId", CNetScanView::kOctetIds[i]))
                 ->setText(QString::fromLatin1(block[i]));
         return window;
     },
     CNetScanView::kStartId, CNetScanView::kStopId, CNetScanView::kListId},
    {"Trace Route",
     [] {
         auto window = std::make_unique<CTraceRouteView>();
         qobject_cast<QLineEdit*>(findById(window.get(), "controlId", CTraceRouteView::kHostId))->setText("203.0.113.10");
         return window;
     },
     CTraceRouteView::kStartId, CTraceRouteView::kStopId, CTraceRouteView::kListId},
};

class WorkerWait : public FakeNetworkTest {
protected:
    void SetUp() override
    {
        FakeNetworkTest::SetUp();
        network.addHost("192.0.2.1", {}, 1);
        network.addHost("192.0.2.20", {0x02, 0x00, 0x00, 0x00, 0x00, 0x14}, 1);
        network.addHost("203.0.113.10", {}, 5);
        network.addRoute("203.0.113.10", {"192.0.2.1", "198.51.100.2"});
    }
};

} // namespace

TEST_F(WorkerWait, IcmpToolsKeepAnsweringWhileAnEchoWaitsAndEndAtOnce)
{
    // One probe at a time, so that the echo the gate lets through first is the first step's:
    // with probes in flight together a busy machine may let a later step's echo pass first.
    ::setenv("SONDEL_PROBES_IN_FLIGHT", "1", 1);
    struct Restore {
        ~Restore() { ::unsetenv("SONDEL_PROBES_IN_FLIGHT"); }
    } restore;
    for (const IcmpCase& c : kIcmpCases) {
        for (const Ending ending : {Ending::Stop, Ending::Close}) {
            const std::string name = std::string(c.name) + ", " + endingName(ending);
            ProbeGate gate(2); // the first echo gives a row, the second waits
            network.onEcho = [&gate](const EchoAttempt&) { gate.pass(); };
            const int threadsBefore = threadCount();
            const std::unique_ptr<CProbeToolWindow> window = c.make();
            window->show();
            auto* list = qobject_cast<CReportList*>(findById(window.get(), "controlId", c.listId));
            qobject_cast<QPushButton*>(findById(window.get(), "controlId", c.startId))->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return gate.holding(); }, 5000)) << name;
            ASSERT_TRUE(QTest::qWaitFor([&] { return list->rowCount() == 1; }, 5000)) << name;

            expectTheWindowAnswers(*window, c.startId, name.c_str());
            endAndExpectPromptQuietEnd(*window, c.stopId, ending, gate, [&] { return list->rowCount(); },
                                       threadsBefore, name);
            EXPECT_FALSE(window->run().isRunning()) << name;
            network.onEcho = nullptr;
        }
    }
}

TEST(WorkerWaitMib, TheMibBrowserKeepsAnsweringWhileTheAgentIsSilentAndEndsAtOnce)
{
    RecordingUserDialogs dialogs;
    for (const Ending ending : {Ending::Stop, Ending::Close}) {
        const std::string name = std::string("MIB Browser, ") + endingName(ending);
        MibFakeAgent agent;
        agent.setText("1.1.0", "Linux 6.1");
        agent.setText("1.4.0", "ops");
        agent.setText("1.5.0", "far");
        agent.pauseAfterAnswers = 2; // the walk then waits on the real socket for its answer
        const int threadsBefore = threadCount();
        CMibBrowserView window;
        window.setAgentPortForTests(agent.port());
        window.show();
        qobject_cast<QLineEdit*>(findById(&window, "controlId", CMibBrowserView::kHostId))->setText("127.0.0.1");
        qobject_cast<QLineEdit*>(findById(&window, "controlId", CMibBrowserView::kObjectIdId))->setText("1");
        qobject_cast<QPushButton*>(findById(&window, "controlId", CMibBrowserView::kBrowseId))->click();
        ASSERT_TRUE(waitInEventLoop([&] { return window.resultList()->rowCount() >= 1; }, 5000)) << name;

        expectTheWindowAnswers(window, CMibBrowserView::kBrowseId, name.c_str());
        // The engine waits on its real socket: its waking shows in the time Stop takes.
        const int rowsBefore = window.resultList()->rowCount();
        const auto before = Clock::now();
        if (ending == Ending::Stop)
            qobject_cast<QPushButton*>(findById(&window, "controlId", CMibBrowserView::kStopId))->click();
        else
            window.commandAction(CommandId::Ok)->trigger();
        EXPECT_LT(Clock::now() - before, 100ms) << name;
        EXPECT_EQ(threadCount(), threadsBefore) << name;
        EXPECT_FALSE(window.run().isRunning()) << name;
        agent.pauseAfterAnswers = -1; // a late answer now must not add a row
        waitInEventLoop([] { return false; }, 100);
        EXPECT_EQ(window.resultList()->rowCount(), rowsBefore) << name;
    }
}

TEST(WorkerWaitTelnet, ClosingTheTelnetWindowWhileItConnectsEndsAtOnce)
{
    RecordingUserDialogs dialogs;
    FakeResolver resolver;
    resolver.hold("held.test");
    const int threadsBefore = threadCount();
    {
        CTelnetView window;
        window.setPreset(QStringLiteral("held.test"), QStringLiteral("23"));
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return resolver.holding(); }, 5000));
        auto* status = qobject_cast<QLabel*>(findById(&window, "controlId", CTelnetView::kStatusLineId));
        EXPECT_EQ(status->text(), QStringLiteral("held.test:23 connecting..."));

        bool ran = false;
        QTimer::singleShot(0, &window, [&] { ran = true; });
        QTest::qWait(30);
        EXPECT_TRUE(ran) << "the window's thread is held by the connect";

        const auto before = Clock::now();
        window.commandAction(CommandId::Ok)->trigger();
        EXPECT_LT(Clock::now() - before, 100ms);
        EXPECT_TRUE(resolver.wokenByStop());
        EXPECT_EQ(threadCount(), threadsBefore);
        QTest::qWait(50);
        EXPECT_TRUE(dialogs.messages.empty()) << "no message after the window closed";
    }
}
