// What servers, files and other tools' rows say reaches labels and message boxes as plain text:
// markup in it shows as the characters it is made of.
#include "common/ui/qt/QtUserDialogs.h"
#include "device/info/CNsLookupView.h"
#include "device/scan/CHostPortScanView.h"
#include "device/sessions/ftp/CFtpView.h"
#include "device/sessions/telnet/CTelnetView.h"
#include "tests/support/WindowDriver.h"

#include <QApplication>
#include <QLabel>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QString kMarkup = QStringLiteral("<b>230</b> <img src=x>");

TEST(PlainText, AMessageShowsTheAngleBracketsItCarries)
{
    ASSERT_TRUE(Qt::mightBeRichText(kMarkup)) << "the text would be rendered as markup if let";
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    // The box is modal: it is read and closed from the event loop it runs.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        shown = label->text();
        format = label->textFormat();
        box->button(QMessageBox::Ok)->click();
    });
    QtUserDialogs dialogs;
    EXPECT_EQ(dialogs.message(kMarkup.toStdString(), "FTP", MessageIcon::Information, MessageButtons::Ok),
              MessageAnswer::Ok);
    EXPECT_EQ(shown, kMarkup);
    EXPECT_EQ(format, Qt::PlainText);
}

TEST(PlainText, LabelsThatShowOutsideTextShowItAsItIs)
{
    const struct {
        const char* what;
        std::function<QWidget*()> open;
        int labelId;
    } labels[] = {
        {"Telnet status line", [] { return new CTelnetView; }, CTelnetView::kStatusLineId},
        {"FTP local folder", [] { return new CFtpView; }, CFtpView::kLocalLabelId},
        {"NSLookup result", [] { return new CNsLookupView; }, CNsLookupView::kResultId},
        {"port scan host", [] { return new CHostPortScanView; }, CHostPortScanView::kHostStaticId},
    };
    for (const auto& entry : labels) {
        SCOPED_TRACE(entry.what);
        std::unique_ptr<QWidget> window(entry.open());
        auto* label = qobject_cast<QLabel*>(findById(window.get(), "controlId", entry.labelId));
        ASSERT_NE(label, nullptr);
        label->setText(kMarkup);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), kMarkup);
    }
}

} // namespace
