#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

// Waits in a real event loop until `done` holds, or `ms` have passed; true when it holds.
// QTest::qWaitFor sleeps 10 ms between rounds of events, which would add 10 ms to every row the
// engine hands over; an event loop serves each hand-off the moment it is posted.
inline bool waitInEventLoop(const std::function<bool()>& done, int ms)
{
    if (done())
        return true;
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || elapsed.hasExpired(ms))
            loop.quit();
    });
    check.start(2);
    loop.exec();
    return done();
}
