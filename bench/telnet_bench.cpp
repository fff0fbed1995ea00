// The Telnet window showing a megabyte: a loopback server sends 1 MiB of 80-column text lines.
// Prints the milliseconds from the server's first byte to the last character shown (inserted and
// painted), and the longest stretch the user-interface thread was busy without serving a 1 ms
// timer: how long typing could have waited.
#include "device/sessions/telnet/CTelnetView.h"
#include "device/sessions/telnet/CTerminalEdit.h"
#include "device/sessions/telnet/TelnetStreamSplitter.h"
#include "device/sessions/telnet/TerminalDisplay.h"
#include "platform/net/TcpConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kStreamBytes = 1u << 20;

std::string textLines()
{
    std::string stream;
    for (int line = 0; stream.size() < kStreamBytes; ++line) {
        std::string text = "line " + std::to_string(line) + ' ';
        while (text.size() < 80)
            text += static_cast<char>('a' + text.size() % 26);
        stream += text + "\r\n";
    }
    stream.resize(kStreamBytes);
    return stream;
}

// Characters the terminal's document holds once everything is shown, its final separator included.
int expectedCharacters(const std::string& stream)
{
    TelnetStreamSplitter splitter;
    TerminalDisplay display;
    const std::string shown = display.show(splitter.split(stream).displayText);
    int breaks = 0;
    for (std::size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at + 2))
        ++breaks;
    return static_cast<int>(shown.size()) - breaks + 1;
}

// Notes when the viewport is painted after the last character went in.
class ShownWatcher : public QObject {
public:
    ShownWatcher(CTerminalEdit* edit, int characters) : edit_(edit), characters_(characters)
    {
        edit->viewport()->installEventFilter(this);
    }
    bool shown() const { return shownAt_.has_value(); }
    Clock::time_point shownAt() const { return *shownAt_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !shownAt_ && edit_->document()->characterCount() >= characters_)
            shownAt_ = Clock::now();
        return false;
    }

private:
    CTerminalEdit* edit_;
    int characters_;
    std::optional<Clock::time_point> shownAt_;
};

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);

    const std::string stream = textLines();
    const auto listener = platform::TcpListener::onLoopback();
    if (!listener) {
        std::fprintf(stderr, "telnet bench: no loopback listener\n");
        return 1;
    }
    // The server starts sending once the window is connected and past its pause after connecting,
    // so that the figures are the display's alone.
    std::atomic<bool> connected{false};
    std::atomic<bool> abandoned{false};
    std::atomic<Clock::rep> firstByteAt{0};
    std::thread server([&] {
        const auto connection = listener->accept(10s);
        if (!connection)
            return;
        while (!connected && !abandoned)
            std::this_thread::sleep_for(1ms);
        firstByteAt = Clock::now().time_since_epoch().count();
        connection->send(stream);
        char sink[256];
        while (connection->receive(sink, sizeof sink) > 0) {
        }
    });

    CTelnetView window;
    window.resize(240, 320);
    window.setPreset(QStringLiteral("127.0.0.1"), QString::number(listener->port()));
    auto* edit = window.findChild<CTerminalEdit*>();
    ShownWatcher watcher(edit, expectedCharacters(stream));

    // The longest gap between two ticks of a 1 ms timer, while the text comes in.
    QElapsedTimer sinceTick;
    qint64 longestGapNs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (window.connectionState() == 2)
            connected = true;
        if (firstByteAt.load() != 0 && sinceTick.isValid())
            longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.start();
        if (watcher.shown())
            app.quit();
    });
    ticker.start(1);
    QTimer::singleShot(60s, &app, &QApplication::quit);

    window.show();
    app.exec();
    abandoned = true;
    window.done(QDialog::Accepted);
    server.join();

    if (!watcher.shown()) {
        std::fprintf(stderr, "telnet bench: the text was not shown within 60 s\n");
        return 1;
    }
    const auto firstByte = Clock::time_point(Clock::duration(firstByteAt.load()));
    const double displayMs = std::chrono::duration<double, std::milli>(watcher.shownAt() - firstByte).count();
    std::printf("telnet-1mib-display: %.0f ms\n", displayMs);
    std::printf("telnet-longest-ui-block: %.1f ms\n", static_cast<double>(longestGapNs) / 1e6);
    return 0;
}
