#include "device/shell/start/CStartView.h"

#include "device/shell/net/HardwareVendors.h"
#include "device/shell/start/StartViewText.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <cstdio>
#include <cstdlib>

CStartView::CStartView(QWidget* parent)
    : QWidget(parent), reportFirstPaint_(std::getenv("SONDEL_BENCH_FIRST_PAINT") != nullptr)
{
    setProperty("controlId", 0xE900); // the first pane
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

QString CStartView::toolTipAt(QPoint point) const
{
    static const QString kSuffix = QStringLiteral(" MAC");
    if (point.y() < 0)
        return {};
    const QString line = painted_.value(point.y() / kLineStep);
    if (!line.endsWith(kSuffix))
        return {};
    const QString address = line.chopped(kSuffix.size());
    return QString::fromStdString(HardwareVendors::vendorIfRead(address.toStdString()));
}

bool CStartView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
        // The list is read while the pointer rests on the view, before any tooltip is asked for.
        HardwareVendors::prepare();
        break;
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const QString tip = toolTipAt(help->pos()); !tip.isEmpty())
            QToolTip::showText(help->globalPos(), tip, this);
        else
            QToolTip::hideText();
        return true;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

void CStartView::paintEvent(QPaintEvent*)
{
    AdapterCursor adapters(adapterSource_);
    painted_.clear();
    for (const std::string& line : startViewLines(adapters))
        painted_ << QString::fromLocal8Bit(line.c_str());
    setProperty("paintedLines", painted_);

    QPainter painter(this);
    const QRect client = rect();
    painter.setClipRect(client);
    int y = 0;
    for (const QString& line : painted_) {
        painter.drawText(QRect(kLeft, y, client.width() - kLeft, client.height() - y),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
        y += kLineStep;
    }

    if (reportFirstPaint_) {
        // The start-up benchmark waits for this line and ends the program with it.
        reportFirstPaint_ = false;
        std::printf("first-paint\n");
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
}
