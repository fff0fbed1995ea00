#include "device/sessions/CTelnetView.h"

#include "device/sessions/CTelnetConnectDlg.h"
#include "device/sessions/CTerminalEdit.h"
#include "device/sessions/TelnetTexts.h"
#include "device/shell/HostResolution.h"
#include "device/shell/LeadingNumber.h"
#include "device/shell/QtText.h"
#include "device/shell/UserDialogs.h"

#include <QLabel>
#include <QVBoxLayout>

#include <chrono>
#include <new>
#include <thread>

namespace {

// A host that never answers must not hold the window for the minutes a system connect may take.
constexpr std::chrono::seconds kConnectTimeout{20};
// The status line " connected" stays a moment before the first data can replace the view.
constexpr std::chrono::milliseconds kPauseAfterConnect{90};

constexpr char kMessageCaption[] = "sondel";

QString terminalText(const std::string& shown)
{
    // The terminal's line break is carriage return plus line feed; the text edit breaks on \n.
    QString text = widenBytes(shown);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

} // namespace

CTelnetView::CTelnetView(QWidget* parent)
    : CToolWindow(kTemplateId, parent), statusLine_(new QLabel(this)), terminal_(new CTerminalEdit(kTerminalId, this))
{
    setWindowTitle(QString());
    statusLine_->setProperty("controlId", kStatusLineId);
    body()->addWidget(statusLine_);
    body()->addWidget(terminal_, 1);
    // Posted, as the terminal text's notification is: typing never waits for the send.
    connect(terminal_, &CTerminalEdit::telnetSend, this, &CTelnetView::sendPendingText, Qt::QueuedConnection);
}

CTelnetView::~CTelnetView()
{
    endRun();
}

void CTelnetView::setPreset(const QString& host, const QString& port)
{
    presetHost_ = host;
    presetPort_ = port;
}

int CTelnetView::connectionState() const
{
    return session_ ? session_->state.load() : kTelnetDisconnected;
}

void CTelnetView::paintEvent(QPaintEvent* event)
{
    CToolWindow::paintEvent(event);
    // The worker waits for the window to exist on the screen, so that the status line it has
    // the window show while connecting is seen.
    if (session_ && !session_->windowReady)
        session_->windowReady = true;
}

void CTelnetView::stopWork()
{
    endRun();
}

void CTelnetView::endRun()
{
    worker_.stop();
    if (session_ && session_->socket)
        session_->socket->close();
    session_.reset();
}

void CTelnetView::beginModalRun()
{
    statusLine_->clear(); // a cancelled connect dialog leaves no earlier run's status on screen
    terminal_->flushReceived();
    terminal_->clear();
    terminal_->takePendingText();
    terminal_->setNotifyWindow(this);
    splitter_ = TelnetStreamSplitter();

    if (!presetPort_.isEmpty()) {
        host_ = presetHost_;
        port_ = leadingInt(presetPort_.toStdString());
    } else {
        CTelnetConnectDlg dialog(this);
        dialog.exec();
        host_ = dialog.hostText();
        port_ = leadingInt(dialog.portText().toStdString());
        if (host_.isEmpty())
            return; // no connection, no worker: the window stays open and idle
    }

    session_ = std::make_shared<TelnetSession>();
    session_->window = platform::StepChannel::create(uiDispatch(), [this](int message) {
        return handleWorkerMessage(message);
    });
    showStatusLine();
    if (!worker_.start(session_)) {
        session_.reset();
        reject();
    }
}

int CTelnetView::handleWorkerMessage(int message)
{
    switch (message) {
    case WM_TELNET_CONNECT: connectToHost(); break;
    case WM_TELNET_DATA: handleReceivedBlock(); break;
    case WM_TELNET_STATUS: showConnectionStatus(); break;
    default: break;
    }
    return platform::StepChannel::kGoOn;
}

void CTelnetView::connectToHost()
{
    // The run may end while a message box below waits; it keeps its own session until then.
    const std::shared_ptr<TelnetSession> session = session_;
    if (!session)
        return;
    session->state = kTelnetConnecting;
    showStatusLine();
    statusLine_->repaint(); // " connecting..." must show while the connect blocks this thread

    try {
        session->socket = std::make_unique<platform::TcpConnection>();
    } catch (const std::bad_alloc&) {
        userDialogs().message("Could not create new socket", kMessageCaption, MessageIcon::Warning);
        return;
    }
    if (!session->socket->create()) {
        session->socket.reset();
        return;
    }
    const std::optional<std::uint32_t> address = telnetTargetAddress(host_.toStdString(), hostResolver());
    // The port goes on the wire as 16 bits, as the socket layer's port conversion leaves it.
    if (address && session->socket->connect(*address, static_cast<std::uint16_t>(port_), kConnectTimeout)) {
        session->state = kTelnetConnected;
        showStatusLine();
        std::this_thread::sleep_for(kPauseAfterConnect);
        return;
    }
    userDialogs().message("Could not connect", kMessageCaption, MessageIcon::Warning);
    session->socket->close();
    session->socket.reset();
}

void CTelnetView::handleReceivedBlock()
{
    const std::shared_ptr<TelnetSession> session = session_;
    if (!session)
        return;
    const TelnetStreamSplitter::Block block = splitter_.split(
        std::string_view(session->receiveBuffer.data(), static_cast<std::size_t>(session->bytesReceived)));
    const std::string replyText = telnet::answerAll(block.commands);
    if (!replyText.empty() && session->socket)
        session->socket->send(replyText);
    // Shown in larger pieces than a character: the text is the same, but a server sending a
    // megabyte does not freeze the window.
    const std::string shown = display_.show(block.displayText);
    if (!shown.empty())
        terminal_->showReceived(terminalText(shown));
}

void CTelnetView::showConnectionStatus()
{
    const std::shared_ptr<TelnetSession> session = session_;
    if (!session)
        return;
    // Disconnected is the worker's last report: the connection is over, so the socket goes.
    if (session->state == kTelnetDisconnected && session->socket) {
        session->socket->close();
        session->socket.reset();
    }
    showStatusLine();
}

void CTelnetView::sendPendingText()
{
    const QString text = terminal_->takePendingText();
    if (text.isEmpty())
        return; // an earlier notification sent it along with its own character
    if (!session_ || !session_->socket) {
        userDialogs().message("Connection close", "Close", MessageIcon::Error);
        accept();
        return;
    }
    session_->socket->send(narrowToLowBytes(text));
}

void CTelnetView::showStatusLine()
{
    statusLine_->setText(QString::fromStdString(telnetStatusText(connectionState(), host_.toStdString(), port_)));
}
