// The report list taking 65,000 rows one hand-over at a time, as a sweep of a /16 gives them:
// each row is inserted and revealed and the event loop runs once before the next, as it does
// between two steps of a worker. Prints the time per row over the first and the last tenth of the
// rows, their ratio, and the longest single hand-over.
#include "device/shell/window/CReportList.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 65000;
    CReportList list(1000);
    list.resize(240, 320);
    list.addColumns({"count", "Host", "MAC", "RTT ms", "Byte"}, [](int clientWidth) {
        const int w = clientWidth / 7;
        return std::vector<int>{w, 3 * w, 4 * w, w, w};
    });
    list.show();
    QApplication::processEvents();

    const int tenth = rows / 10;
    double firstTenth = 0;
    double lastTenth = 0;
    qint64 longestNs = 0;
    QElapsedTimer whole;
    whole.start();
    for (int row = 0; row < rows; ++row) {
        QElapsedTimer step;
        step.start();
        const QStringList texts{QString::number(row + 1), QStringLiteral("127.0.%1.%2").arg(row / 256).arg(row % 256),
                                QStringLiteral("00-00-00-00-00-00"), QStringLiteral("0"), QStringLiteral("32")};
        list.revealRow(list.insertRow(list.rowCount(), texts));
        QApplication::processEvents();
        const qint64 ns = step.nsecsElapsed();
        longestNs = std::max(longestNs, ns);
        if (row < tenth)
            firstTenth += static_cast<double>(ns);
        else if (row >= rows - tenth)
            lastTenth += static_cast<double>(ns);
    }
    list.showPendingRows();
    QApplication::processEvents();
    std::printf("report-list-rows: %d\n", list.rowCount());
    std::printf("report-list-total: %.3f s\n", static_cast<double>(whole.nsecsElapsed()) / 1e9);
    std::printf("report-list-first-tenth-per-row: %.3f ms\n", firstTenth / tenth / 1e6);
    std::printf("report-list-last-tenth-per-row: %.3f ms\n", lastTenth / tenth / 1e6);
    std::printf("report-list-row-cost: %.2f\n", lastTenth / firstTenth);
    std::printf("report-list-longest-hand-over: %.1f ms\n", static_cast<double>(longestNs) / 1e6);
    return 0;
}
