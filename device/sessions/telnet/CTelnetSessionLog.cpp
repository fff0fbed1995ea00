/*
 * Adds the log entries to the window's file menu and writes received blocks to the chosen file.
 * Starting opens the writer and fixes the options, each block then goes to it raw or filtered, and
 * stopping closes it and frees the options again. writer_ alone tells whether a log runs; filter_
 * and logsRaw_ count only while it is set.
 */
#include "device/sessions/telnet/CTelnetSessionLog.h"

#include "device/shell/window/CToolWindow.h"
#include "device/shell/window/CommandIds.h"
#include "common/ui/UserDialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {

// The menu owns the action it adds, so the pointers kept from here are not deleted by this class.
QAction* entry(QMenu& menu, const char* text, int commandId)
{
    QAction* action = menu.addAction(QString::fromLatin1(text));
    action->setProperty("commandId", commandId);
    return action;
}

} // namespace

CTelnetSessionLog::CTelnetSessionLog(CToolWindow& window, std::function<std::pair<std::string, int>()> target)
    : QObject(&window), target_(std::move(target))
{
    QMenu& menu = *window.fileMenu();
    start_ = entry(menu, "Log session...", CommandId::LogSession);
    stop_ = entry(menu, "Stop log", CommandId::StopLog);
    stop_->setEnabled(false);
    menu.addSeparator();
    printable_ = entry(menu, "Log printable text", CommandId::LogPrintable);
    raw_ = entry(menu, "Log raw bytes", CommandId::LogRaw);
    // An action group is exclusive by default: checking one kind unchecks the other.
    auto* kinds = new QActionGroup(this);
    for (QAction* kind : {printable_, raw_}) {
        kind->setCheckable(true);
        kinds->addAction(kind);
    }
    printable_->setChecked(true);
    stamps_ = entry(menu, "Stamp lines with the time", CommandId::LogTimeStamps);
    stamps_->setCheckable(true);
    connect(start_, &QAction::triggered, this, &CTelnetSessionLog::start);
    connect(stop_, &QAction::triggered, this, &CTelnetSessionLog::stop);
}

CTelnetSessionLog::~CTelnetSessionLog()
{
    // Closes a log still running; with none, stop returns before it touches the menu's actions.
    stop();
}

void CTelnetSessionLog::start()
{
    const auto [host, port] = target_();
    // Without a session the view's target gives an empty host and port 0, and the name is then
    // made from "session".
    FileDialogRequest request{"Telnet Log (*.log)|*.log||", "log",
                              telnetLogName(host.empty() ? "session" : host, port, std::chrono::system_clock::now())};
    const std::optional<std::string> path = userDialogs().saveFile(request);
    if (!path)
        return;
    stop();
    // Held locally until it proves writable, so that a failure leaves writer_ null and the menu as
    // it was.
    auto writer = std::make_unique<TelnetLogWriter>(*path);
    if (!writer->ok()) {
        userDialogs().message("The log file cannot be written.", "Log session", MessageIcon::Error);
        return;
    }
    writer_ = std::move(writer);
    logsRaw_ = raw_->isChecked();
    // Stamps apply to printable text only; with raw bytes chosen the filter gets an empty stamp
    // and is not used. A new filter for each log carries nothing over from the one before.
    filter_.emplace(stamps_->isChecked() && !logsRaw_ ? TelnetPrintableFilter::Stamp(&TelnetPrintableFilter::timeOfDayStamp)
                                                      : TelnetPrintableFilter::Stamp());
    // The choices were read once above, so they are locked until stop.
    for (QAction* option : {start_, printable_, raw_, stamps_})
        option->setEnabled(false);
    stop_->setEnabled(true);
}

void CTelnetSessionLog::received(std::string_view raw, std::string_view displayText)
{
    // The view passes each block on whether or not a log runs.
    if (!writer_)
        return;
    if (logsRaw_)
        writer_->append(raw);
    else
        writer_->append(filter_->filter(displayText));
}

void CTelnetSessionLog::stop()
{
    if (!writer_)
        return;
    writer_->close();
    // Reset together with the filter, as received uses the filter wherever a writer is set and raw
    // bytes are not chosen.
    writer_.reset();
    filter_.reset();
    for (QAction* option : {start_, printable_, raw_, stamps_})
        option->setEnabled(true);
    stop_->setEnabled(false);
}
