#pragma once

#include "device/sessions/telnet/TelnetLog.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CToolWindow;
class QAction;

// The Telnet window's session log, in its "File" menu: "Log session..." asks for a file (a name
// made of host, port, date and time offered first) and logs from then on until "Stop log", the
// end of the connection or the window's close; printable text or raw bytes, lines stamped with the
// time where chosen. Nothing bounds it: it keeps what the scroll-back lets go.
class CTelnetSessionLog : public QObject {
    Q_OBJECT
public:
    // `target` gives the host and port of the current connection, for the offered name.
    CTelnetSessionLog(CToolWindow& window, std::function<std::pair<std::string, int>()> target);
    ~CTelnetSessionLog() override;

    bool logging() const { return writer_ != nullptr; }
    // A received block: the bytes as the server sent them and the display text made of them.
    void received(std::string_view raw, std::string_view displayText);
    void stop();

private:
    void start();

    std::function<std::pair<std::string, int>()> target_;
    QAction* start_;
    QAction* stop_;
    QAction* printable_;
    QAction* raw_;
    QAction* stamps_;
    std::unique_ptr<TelnetLogWriter> writer_;
    std::optional<TelnetPrintableFilter> filter_;
    bool logsRaw_ = false;
};
