// Pings a lab host through the real Ping window, offscreen, with the ICMP helper named on the
// command line: what an unprivileged user of the program gets where only the helper may send
// echoes. Prints the rows and any message; exits 0 when every echo was answered.
//   ping_through_helper <helper program> <lab address>
#include "device/icmp/CPingView.h"
#include "device/shell/window/CReportList.h"
#include "tests/support/LabTopology.h"
#include "tests/support/RecordingUserDialogs.h"
#include "tests/support/WindowDriver.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ping_through_helper <helper program> <lab address>\n");
        return 2;
    }
    if (std::string why; !lab::insideLabClient(&why)) {
        std::fprintf(stderr, "refusing to ping outside the lab: %s\n", why.c_str());
        return 2;
    }
    ::setenv("SONDEL_ICMP_HELPER", argv[1], 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    RecordingUserDialogs dialogs;

    constexpr int kReplies = 2;
    CPingView window;
    window.show();
    qobject_cast<QLineEdit*>(findById(&window, "controlId", CPingView::kHostId))->setText(QString::fromLatin1(argv[2]));
    qobject_cast<QLineEdit*>(findById(&window, "controlId", CPingView::kRepliesId))->setText(QString::number(kReplies));
    qobject_cast<QPushButton*>(findById(&window, "controlId", CPingView::kStartId))->click();
    if (!QTest::qWaitFor([&] { return !window.run().isRunning(); }, 20'000)) {
        std::printf("the run did not end\n");
        return 1;
    }
    QApplication::processEvents();

    const auto rows = qobject_cast<CReportList*>(findById(&window, "controlId", CPingView::kListId))->allRows();
    for (const auto& row : rows)
        std::printf("row: %s\n", row.join(QStringLiteral(" | ")).toUtf8().constData());
    for (const auto& message : dialogs.messages)
        std::printf("message: %s / %s\n", message.caption.c_str(), message.text.c_str());
    bool answered = rows.size() == kReplies && dialogs.messages.empty();
    for (const auto& row : rows)
        answered = answered && row.value(4).toInt() > 0;
    return answered ? 0 : 1;
}
