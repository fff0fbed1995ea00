#include "device/shell/CStartView.h"

#include "device/shell/StartViewText.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

CStartView::CStartView(QWidget* parent)
    : QWidget(parent), reportFirstPaint_(std::getenv("SONDEL_BENCH_FIRST_PAINT") != nullptr)
{
    setProperty("controlId", 0xE900); // the first pane
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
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
