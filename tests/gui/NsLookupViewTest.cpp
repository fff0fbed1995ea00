// The NSLookup window through a resolver of the test's own: the texts it shows, and that a
// lookup waiting on the resolver holds neither the window nor its closing.
#include "device/info/CNsLookupView.h"
#include "device/shell/window/CommandIds.h"
#include "tests/support/FakeResolver.h"
#include "tests/support/WindowDriver.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

class NsLookupWindow : public ::testing::Test {
protected:
    // Two names with every address, an alias, one address's name; a lookup of "held.test" waits
    // until the test releases it or the run is stopped.
    void SetUp() override
    {
        resolver.addEntry("twin.test", "twin.test", {"192.0.2.20", "192.0.2.21"});
        resolver.addEntry("alias.test", "real.test", {"203.0.113.10"});
        resolver.addEntry("held.test", "held.test", {"192.0.2.99"});
        resolver.hold("held.test");
        resolver.names[platform::inetAddr("192.0.2.1")] = "gw.test";
        window.show();
    }
    void TearDown() override
    {
        resolver.release();
        window.close();
    }

    QLineEdit* host() { return driver.edit(CNsLookupView::kHostId); }
    QLabel* result() { return driver.control<QLabel>(CNsLookupView::kResultId); }
    QPushButton* button(int id) { return driver.control<QPushButton>(id); }

    // Presses NSLookup for `text` and waits for the text that comes back.
    QString lookUp(const QString& text)
    {
        host()->setText(text);
        result()->setText(QStringLiteral("(waiting)"));
        button(CNsLookupView::kLookupId)->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return result()->text() != QStringLiteral("(waiting)"); }, 5000)) << text.toStdString();
        return result()->text();
    }

    RecordingUserDialogs dialogs;
    FakeResolver resolver;
    CNsLookupView window;
    WindowDriver driver{window};
};

} // namespace

TEST_F(NsLookupWindow, OpensEmptyWithItsControls)
{
    EXPECT_EQ(window.property("templateId").toInt(), 134);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("NSLookup"));
    ASSERT_NE(host(), nullptr);
    EXPECT_TRUE(host()->text().isEmpty());
    ASSERT_NE(result(), nullptr);
    EXPECT_TRUE(result()->text().isEmpty());
    EXPECT_EQ(button(CNsLookupView::kLookupId)->text(), QStringLiteral("NSLookup"));
    EXPECT_TRUE(button(CNsLookupView::kLookupId)->isDefault());
    EXPECT_EQ(button(CNsLookupView::kFinishId)->text(), QStringLiteral("Finish"));
    bool prompt = false;
    for (const QLabel* label : window.findChildren<QLabel*>())
        prompt = prompt || label->text() == QStringLiteral("Enter Hostname or IP Adress:");
    EXPECT_TRUE(prompt);
    EXPECT_EQ(window.commandAction(CommandId::Load), nullptr) << "no toolbar of its own";
}

TEST_F(NsLookupWindow, EachPressShowsItsOwnAnswerInPlaceOfTheLast)
{
    struct Case {
        const char* entered;
        const char* shown;
    };
    const Case cases[] = {
        {"twin.test", "Name: twin.test\nAddresses: 192.0.2.20  192.0.2.21  \nAliases: twin.test"},
        {"alias.test", "Name: real.test\nAddresses: 203.0.113.10  \nAliases: alias.test"},
        {"192.0.2.1", "Address: 192.0.2.1\nName: gw.test"},
        {"192.0.2.7", "Address: 192.0.2.7\nName: "},
        {"0.0.0.0", "Address: 0.0.0.0\nName: unable to resolve"},
        {"nobody.test", "Address: nobody.test\nName: unable to resolve"},
        {"", "Address: \nName: unable to resolve"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lookUp(QString::fromLatin1(c.entered)).toStdString(), c.shown) << c.entered;
    EXPECT_TRUE(dialogs.messages.empty()) << "never a message box";
}

TEST_F(NsLookupWindow, AWaitingLookupHoldsNeitherTheWindowNorFinish)
{
    const int threadsBefore = threadCount();
    host()->setText(QStringLiteral("held.test"));
    button(CNsLookupView::kLookupId)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return resolver.holding(); }, 2000));

    bool ran = false;
    QTimer::singleShot(0, &window, [&] { ran = true; });
    QTest::qWait(30);
    EXPECT_TRUE(ran) << "the window's thread is held";

    const auto pressed = Clock::now();
    button(CNsLookupView::kLookupId)->click();
    EXPECT_LT(Clock::now() - pressed, 100ms);
    QTest::qWait(30);
    EXPECT_EQ(resolver.lookups(), 1) << "a second press while one lookup waits starts another";

    const auto finished = Clock::now();
    button(CNsLookupView::kFinishId)->click();
    EXPECT_LT(Clock::now() - finished, 100ms);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_TRUE(resolver.wokenByStop()) << "the held lookup was not woken";
    EXPECT_EQ(threadCount(), threadsBefore) << "the worker outlived the window's run";
    QTest::qWait(50);
    EXPECT_TRUE(result()->text().isEmpty()) << "the given-up answer reached the closed window";
}

TEST_F(NsLookupWindow, TheHostFieldRaisesAndLowersTheSoftInputPanel)
{
    FakeSoftInputPanel panel;
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    host()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(panel.state, platform::SoftInputPanel::kDockedShown);
    button(CNsLookupView::kLookupId)->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(panel.state, platform::SoftInputPanel::kDockedHidden);
}
