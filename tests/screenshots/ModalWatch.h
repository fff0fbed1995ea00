#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

// Once a modal window of type Window is up (opened by what the caller does next), runs `work` on
// it and closes it again with reject; gives up after `ms` without calling `work`.
template <typename Window>
void whenModalOpens(std::function<void(Window&)> work, int ms = 10000)
{
    auto* look = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    QObject::connect(look, &QTimer::timeout, [look, waited, work = std::move(work), ms] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!window && !waited->hasExpired(ms))
            return;
        look->stop();
        look->deleteLater();
        delete waited;
        if (!window)
            return;
        work(*window);
        window->reject();
    });
    look->start(5);
}
