#include "device/sessions/telnet/CTelnetView.h"

#include "device/sessions/telnet/CTelnetConnectDlg.h"
#include "device/sessions/telnet/CTelnetSessionLog.h"
#include "device/sessions/telnet/CTerminalEdit.h"
#include "device/sessions/telnet/TelnetTexts.h"
#include "common/text/LeadingNumber.h"
#include "common/text/qt/QtText.h"
#include "common/ui/UserDialogs.h"

#include <QLabel>
#include <QVBoxLayout>


namespace {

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
    : CToolWindow(kTemplateId, parent),
      statusLine_(new QLabel(this)),
      terminal_(new CTerminalEdit(kTerminalId, this)),
      run_(uiDispatch(), [this](int message, JobControl&) { return handleWorkerMessage(message); }, "sondel-telnet"),
      log_(new CTelnetSessionLog(*this, [this] {
          return session_ ? std::pair{session_->host, session_->port} : std::pair{std::string(), 0};
      }))
{
    setWindowTitle(QString());
    statusLine_->setProperty("controlId", kStatusLineId);
    statusLine_->setTextFormat(Qt::PlainText); // it names the host the user typed or a row gave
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
    // Shutting the socket down wakes a receive as well as the run's interrupt does.
    if (session_ && session_->socket)
        session_->socket->shutdown();
    run_.stop();
    if (session_ && session_->socket)
        session_->socket->close();
    session_.reset();
    log_->stop();
}

void CTelnetView::beginModalRun()
{
    statusLine_->clear(); // a cancelled connect dialog leaves no earlier run's status on screen
    terminal_->flushReceived();
    terminal_->clear();
    terminal_->takePendingText();
    terminal_->setNotifyWindow(this);
    splitter_ = TelnetStreamSplitter();

    auto session = std::make_shared<TelnetSession>();
    if (!presetPort_.isEmpty()) {
        session->host = presetHost_.toStdString();
        session->port = leadingInt(presetPort_.toStdString());
    } else {
        CTelnetConnectDlg dialog(this);
        dialog.exec();
        session->host = dialog.hostText().toStdString();
        session->port = leadingInt(dialog.portText().toStdString());
        if (session->host.empty())
            return; // no connection, no worker: the window stays open and idle
    }

    session_ = session;
    showStatusLine();
    TelnetSession& record = *session;
    if (run_.start(std::move(session), [&record] { runTelnetSession(record); }) == WorkerRun::StartResult::Failed) {
        session_.reset();
        reject();
    }
}

int CTelnetView::handleWorkerMessage(int message)
{
    switch (message) {
    case WM_TELNET_CONNECT: takeConnectOutcome(); break;
    case WM_TELNET_DATA: handleReceivedBlock(); break;
    case WM_TELNET_STATUS: showConnectionStatus(); break;
    default: break;
    }
    return platform::StepChannel::kGoOn;
}

void CTelnetView::takeConnectOutcome()
{
    // The run may end while the message box below waits; it keeps its own session until then.
    const std::shared_ptr<TelnetSession> session = session_;
    if (!session)
        return;
    session->socket = std::move(session->connected);
    showStatusLine();
    if (!session->failureText.empty())
        userDialogs().message(session->failureText, kMessageCaption, MessageIcon::Warning);
}

void CTelnetView::handleReceivedBlock()
{
    const std::shared_ptr<TelnetSession> session = session_;
    if (!session)
        return;
    const std::string_view received(session->receiveBuffer.data(), static_cast<std::size_t>(session->bytesReceived));
    const TelnetStreamSplitter::Block block = splitter_.split(received);
    log_->received(received, block.displayText);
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
    statusLine_->repaint(); // " connecting..." must be on the screen while the worker connects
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
    const std::string host = session_ ? session_->host : std::string();
    const int port = session_ ? session_->port : 0;
    statusLine_->setText(QString::fromStdString(telnetStatusText(connectionState(), host, port)));
}
