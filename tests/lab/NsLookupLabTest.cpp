// NSLookup against a real DNS server: dnsmasq on the lab's gateway (tests/lab/peers.d/dnsmasq.sh)
// with the client's resolver pointed at it, and a server that never answers.
#include "device/info/CNsLookupView.h"
#include "platform/net/DatagramSocket.h"
#include "platform/net/Resolver.h"
#include "tests/support/WindowDriver.h"
#include "tests/lab/LabGuard.h"
#include "tests/support/LabResolverFile.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr char kLabDnsResolver[] = "nameserver 192.0.2.1\noptions timeout:2 attempts:1\n";
// Loopback, where the test itself keeps a socket on port 53 that reads nothing: every query
// waits out the full time.
constexpr char kSilentResolver[] = "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n";

class NsLookupLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDEL_REQUIRE_LAB();
        window.show();
    }
    void TearDown() override { window.close(); }

    QLineEdit* host() { return driver.edit(CNsLookupView::kHostId); }
    QLabel* result() { return driver.control<QLabel>(CNsLookupView::kResultId); }
    QPushButton* button(int id) { return driver.control<QPushButton>(id); }

    void press(const std::string& text)
    {
        host()->setText(QString::fromStdString(text));
        result()->setText(QStringLiteral("(waiting)"));
        button(CNsLookupView::kLookupId)->click();
    }
    std::string lookUp(const std::string& text)
    {
        press(text);
        EXPECT_TRUE(QTest::qWaitFor([&] { return result()->text() != QStringLiteral("(waiting)"); }, 10000))
            << text.substr(0, 40);
        return result()->text().toStdString();
    }

    RecordingUserDialogs dialogs;
    CNsLookupView window;
    WindowDriver driver{window};
};

} // namespace

TEST_F(NsLookupLab, AnswersOfARealServer)
{
    const lab::LabResolverFile resolver(kLabDnsResolver);
    ASSERT_EQ(resolver.failure(), "");

    // The server hands out the two addresses in turns; each is followed by two blanks.
    for (const char* entered : {"twin.lab.test", "alias.lab.test"}) {
        const std::string shown = lookUp(entered);
        const std::string aliases = std::string("\nAliases: ") + entered;
        EXPECT_TRUE(shown == "Name: twin.lab.test\nAddresses: 192.0.2.20  192.0.2.21  " + aliases ||
                    shown == "Name: twin.lab.test\nAddresses: 192.0.2.21  192.0.2.20  " + aliases)
            << shown;
    }

    struct Case {
        std::string entered;
        std::string shown;
    };
    const Case cases[] = {
        // From the hosts file, which gives it an IPv6 address too: shown after the IPv4 one.
        {"lab-far", "Name: lab-far\nAddresses: 203.0.113.10  2001:db8:3::10  \nAliases: lab-far"},
        {"v6only.lab.test", "Name: v6only.lab.test\nAddresses: 2001:db8:3::60  \nAliases: v6only.lab.test"},
        {"2001:db8:3::50", "Address: 2001:db8:3::50\nName: named.lab.test"},
        {"[2001:DB8:3:0::50]", "Address: [2001:DB8:3:0::50]\nName: named.lab.test"},
        {"2001:db8:3::77", "Address: 2001:db8:3::77\nName: "},
        {"::", "Address: ::\nName: unable to resolve"},
        {"nobody.lab.test", "Address: nobody.lab.test\nName: unable to resolve"},
        {"203.0.113.50", "Address: 203.0.113.50\nName: named.lab.test"},
        {"203.0.113.77", "Address: 203.0.113.77\nName: "},
        {"0.0.0.0", "Address: 0.0.0.0\nName: unable to resolve"},
        {"", "Address: \nName: unable to resolve"},
        {std::string(300, 'a'), "Address: " + std::string(300, 'a') + "\nName: unable to resolve"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lookUp(c.entered), c.shown) << c.entered.substr(0, 40);
    EXPECT_TRUE(dialogs.messages.empty()) << "never a message box";
}

TEST_F(NsLookupLab, AServerThatNeverAnswersHoldsNeitherTheWindowNorFinish)
{
    platform::DatagramSocket silentServer;
    ASSERT_TRUE(silentServer.open(platform::inetAddr("127.0.0.1"), 53));
    const lab::LabResolverFile resolver(kSilentResolver);
    ASSERT_EQ(resolver.failure(), "");

    for (const char* entered : {"silent.lab.test", "203.0.113.88"}) {
        CNsLookupView lookup;
        lookup.show();
        qobject_cast<QLineEdit*>(findById(&lookup, "controlId", CNsLookupView::kHostId))->setText(entered);
        auto* shown = qobject_cast<QLabel*>(findById(&lookup, "controlId", CNsLookupView::kResultId));
        qobject_cast<QPushButton*>(findById(&lookup, "controlId", CNsLookupView::kLookupId))->click();

        int ticks = 0;
        QTimer painter;
        QObject::connect(&painter, &QTimer::timeout, &lookup, [&] {
            ++ticks;
            lookup.repaint();
        });
        painter.start(20);
        QTest::qWait(500);
        painter.stop();
        EXPECT_GE(ticks, 5) << entered << ": the window's thread is held";
        EXPECT_TRUE(shown->text().isEmpty()) << entered << ": the server answered after all";

        const auto pressed = Clock::now();
        qobject_cast<QPushButton*>(findById(&lookup, "controlId", CNsLookupView::kFinishId))->click();
        EXPECT_LT(Clock::now() - pressed, 100ms) << entered;
        EXPECT_FALSE(lookup.isVisible()) << entered;
        // The resolver's own threads may go on waiting; the window's worker is joined.
        EXPECT_EQ(lookup.run().control(), nullptr) << entered << ": the worker outlived the window's run";
    }
}
