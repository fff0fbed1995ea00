#pragma once

#include "device/sessions/telnet/TelnetSession.h"
#include "device/sessions/telnet/TelnetStreamSplitter.h"
#include "device/sessions/telnet/TerminalDisplay.h"
#include "device/shell/window/CToolWindow.h"
#include "device/shell/window/ToolHandOff.h"

#include <QString>

#include <memory>

class CTelnetSessionLog;
class CTerminalEdit;
class QLabel;

// The Telnet tool window (template 139): a status line over a terminal text, holding one text
// connection with a TCP server. Opened from the menu it asks for host and port with the connect
// dialog; the port-scan windows set `presetHost` and `presetPort` instead and run it, as often as
// they like: every run gets a connection and a worker of its own.
//
// The run's worker connects and waits for data (runTelnetSession); the window's thread only shows
// the status, answers negotiation, shows received text and sends what is typed.
class CTelnetView : public CToolWindow, public HandedOffTool {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 139;
    static constexpr int kStatusLineId = 1058;
    static constexpr int kTerminalId = 1052;

    explicit CTelnetView(QWidget* parent = nullptr);
    ~CTelnetView() override;

    // Where the next run connects, skipping the connect dialog; an empty port asks the user.
    void setPreset(const QString& host, const QString& port);
    const QString& presetHost() const { return presetHost_; }
    const QString& presetPort() const { return presetPort_; }
    // Handed off from a port scan's row.
    void presetFor(const QString& host, const QString& port) override { setPreset(host, port); }
    void open() override { exec(); }

    // The current run's connection state (TelnetTexts.h); disconnected without a run.
    int connectionState() const;
    // The session log of the "File" menu.
    CTelnetSessionLog& sessionLog() const { return *log_; }

protected:
    void beginModalRun() override;
    void paintEvent(QPaintEvent* event) override;
    void stopWork() override;

private:
    int handleWorkerMessage(int message);
    void takeConnectOutcome();  // WM_TELNET_CONNECT
    void handleReceivedBlock(); // WM_TELNET_DATA
    void showConnectionStatus(); // WM_TELNET_STATUS
    void sendPendingText();     // WM_TELNET_SEND
    void showStatusLine();
    void endRun();

    QLabel* statusLine_;
    CTerminalEdit* terminal_;

    QString presetHost_;
    QString presetPort_;
    std::shared_ptr<TelnetSession> session_;
    WorkerRun run_;
    TelnetStreamSplitter splitter_;
    TerminalDisplay display_;
    CTelnetSessionLog* log_;
};
