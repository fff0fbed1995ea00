/*
 * Builds the two-list FTP window and turns the user's commands into scripts that a worker runs
 * against the server. A server command first makes sure no action is running, checks the names or
 * paths it will use, and passes a script to runAction(), which wraps it in an FtpAction shared
 * with the worker. What the worker reports comes back through handleActionMessage(), which updates
 * state_ before the widgets that show it. Transfers add a progress dialog, fed by a timer that
 * polls the client's byte count. The local side needs no worker: it reads folders directly through
 * finder_.
 */
#include "device/sessions/ftp/CFtpView.h"

#include "device/sessions/ftp/CFtpLogonDlg.h"
#include "device/sessions/ftp/FtpBrowserScripts.h"
#include "device/sessions/ftp/FtpCommands.h"
#include "device/sessions/ftp/FtpSettings.h"
#include "device/sessions/ftp/FtpStatusTexts.h"
#include "device/sessions/ftp/LocalListingText.h"
#include "device/shell/window/CReportList.h"
#include "common/text/qt/QtText.h"
#include "common/ui/UserDialogs.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QProgressDialog>
#include <QRadioButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace {

constexpr char kMessageCaption[] = "sondel";
constexpr int kProgressDelayMs = 500;
constexpr int kProgressUpdateMs = 100;

// The values are the positions of the entries in the drop-down list, so their order must match the
// addItems() call in buildCommandBar(); moving one without the other makes an entry run a
// different action.
enum ActionEntry { kEntryConnect, kEntryClose, kEntryUpload, kEntryDownload, kEntryChangeRemote };

QStringList listHeaders(const char* nameColumn)
{
    return {QString::fromLatin1(nameColumn), QStringLiteral("Size"), QStringLiteral("Modified")};
}

// Splits the width by quarters: 240 pixels give w = 60 and columns of 120, 60 and 120.
std::vector<int> listWidths(int clientWidth)
{
    const int w = clientWidth / 4;
    return {2 * w, w, 2 * w};
}

// The local "Modified" column: the time as written, not moved into the local time zone, in the
// locale's short date and time.
QString localModifiedText(std::time_t written)
{
    // The finder reports 0 for a time it could not read, so such a file shows 1 January 1970,
    // 00:00.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(written), Qt::UTC);
    const QLocale locale;
    return locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(time.time(), QLocale::ShortFormat);
}

// Returns the new item so that callers can attach the name's bytes. The item is fetched by the
// index insertRow() gives back, not by the count asked for, because a sorting list need not leave
// a new row at the end.
QTreeWidgetItem* addRow(CReportList* list, const QStringList& texts, const QIcon& icon = {})
{
    const int row = list->insertRow(list->rowCount(), texts);
    QTreeWidgetItem* item = list->topLevelItem(row);
    if (!icon.isNull())
        item->setIcon(0, icon);
    return item;
}

// Groups digits as the locale does: 1048576 reads "1,048,576 bytes" in US English.
QString bytesText(std::uint64_t bytes)
{
    return QLocale().toString(static_cast<qulonglong>(bytes)) + QStringLiteral(" bytes");
}

// Remote names and paths as FtpBrowserState shows them.
QString remoteText(const std::string& bytes)
{
    return QString::fromStdString(FtpBrowserState::shownText(bytes));
}

// Typed text goes out in the locale's encoding (UTF-8), whole characters, never cut to a byte.
std::string typedBytes(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

// Counterpart of localBytes(): the pair converts between file system names and display text with
// Qt's file name encoding. Bytes that are invalid in that encoding do not survive the round trip,
// so rows keep the original bytes as well.
QString localText(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string localBytes(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

// Item data role in column 0 that holds a name's raw bytes; nameBytesOf() reads it back.
// Selecting, transferring and entering folders depend on it, since the shown text may differ from
// the name.
constexpr int kNameBytesRole = Qt::UserRole + 1;

} // namespace

CFtpView::CFtpView(QWidget* parent)
    : CToolWindow(kTemplateId, parent),
      remote_(new CReportList(kRemoteListId, this)),
      local_(new CReportList(kLocalListId, this)),
      localLabel_(new QLabel(QStringLiteral("Local:"), this)),
      status_(new QLineEdit(this)),
      remoteDirectoryEdit_(makeEdit(kRemoteDirectoryId)),
      ascii_(new QRadioButton(QStringLiteral("ASCII"), this)),
      binary_(new QRadioButton(QStringLiteral("Binär"), this)),
      actions_(new QComboBox(this)),
      logon_(new CFtpLogonDlg(this)),
      client_([this](const std::string& text) {
          // action_ is null until the first runAction(), so text the client reports before then is
          // dropped.
          if (action_)
              action_->tell(text);
      }),
      run_(uiDispatch(), [this](int message, JobControl& job) {
          return handleActionMessage(message, static_cast<FtpAction&>(job));
      }, "sondel-ftp")
{
    setWindowTitle(QStringLiteral("Dialog"));
    buildCommandBar();

    localLabel_->setProperty("controlId", kLocalLabelId);
    localLabel_->setTextFormat(Qt::PlainText); // the local folder's name
    status_->setProperty("controlId", kStatusId);
    status_->setReadOnly(true);
    ascii_->setProperty("controlId", kAsciiId);
    binary_->setProperty("controlId", kBinaryId);
    // Transfers are binary unless the user chooses ASCII; each action takes the type the
    // buttons show when it starts.
    auto* types = new QButtonGroup(this);
    types->addButton(ascii_);
    types->addButton(binary_);
    binary_->setChecked(true);
    // The data mode is read once, while the window is built; changing the setting later does not
    // alter a window that is already open.
    client_.setDataMode(ftpPassiveModeSetting() ? CFtpClient::DataMode::Passive : CFtpClient::DataMode::Active);

    for (CReportList* list : {remote_, local_}) {
        list->setSortingEnabled(true);
        list->sortByColumn(0, Qt::AscendingOrder);
    }
    remote_->addColumns(listHeaders("Name  Remote"), listWidths);
    local_->addColumns(listHeaders("Name  Local"), listWidths);

    body()->addWidget(status_);
    body()->addWidget(remoteDirectoryEdit_);
    body()->addWidget(remote_, 1);
    body()->addWidget(localLabel_);
    body()->addWidget(local_, 1);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(ascii_);
    typeRow->addWidget(binary_);
    body()->addLayout(typeRow);

    // A click remembers the row's name for the transfers, each list its own.
    connect(remote_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { state_.selectRemote(nameBytesOf(item)); });
    connect(local_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { state_.selectLocal(nameBytesOf(item)); });
    connect(remote_, &CReportList::listDoubleClicked, this, [this] { onRemoteDoubleClick(); });
    connect(local_, &CReportList::listDoubleClicked, this, [this] { onLocalDoubleClick(); });

    progressTimer_.setInterval(kProgressUpdateMs);
    connect(&progressTimer_, &QTimer::timeout, this, [this] { updateTransferProgress(); });
}

CFtpView::~CFtpView()
{
    // The work must end while the client, the state and the widgets still exist, because the
    // worker's script uses the first and its messages the other two. In a destructor this call
    // resolves to this class's own stopWork().
    stopWork();
}

void CFtpView::setLocalRootForTests(const QString& folder)
{
    state_.setLocalRoot(localBytes(folder));
}

QString CFtpView::localDirectory() const
{
    return localText(state_.localDirectory());
}

QString CFtpView::selectedRemoteName() const
{
    return remoteText(state_.selectedRemote());
}

QString CFtpView::selectedLocalName() const
{
    return localText(state_.selectedLocal());
}

void CFtpView::buildCommandBar()
{
    actions_->setProperty("controlId", kActionListId);
    actions_->setFixedWidth(100);
    actions_->addItems({QStringLiteral("Connect"), QStringLiteral("Close"), QStringLiteral("Upload File"),
                        QStringLiteral("Download File"), QStringLiteral("CWD Remote")});
    actions_->setCurrentIndex(-1);
    commandBar()->addWidget(actions_);
    // activated also fires when the entry already shown is picked again, so the same action can be
    // repeated from the list; currentIndexChanged would stay silent then.
    connect(actions_, &QComboBox::activated, this, [this](int index) { onActionChosen(index); });

    commandBar()->setProperty("toolbarId", 150);
    // Toolbar 150's buttons are pictures with their texts as tool tips: with their words on
    // them, the four buttons and the drop-down list do not fit the handheld's 240 pixels.
    const struct {
        int commandId;
        const char* text;
        const char* tip;
        QStyle::StandardPixmap picture;
        void (CFtpView::*handler)();
    } buttons[] = {
        {kConnectCommand, "Connect", "Connect to Remote Host", QStyle::SP_DriveNetIcon, &CFtpView::onConnect},
        {kDisconnectCommand, "Disconnect", "Disconnect from Remote Host", QStyle::SP_BrowserStop,
         &CFtpView::onDisconnect},
        {kUploadCommand, "Upload", "Upload File", QStyle::SP_ArrowUp, &CFtpView::onUpload},
        {kDownloadCommand, "Download", "Download File", QStyle::SP_ArrowDown, &CFtpView::onDownload},
    };
    commandBar()->setIconSize(QSize(16, 16));
    // Every pixel of the bar is needed: the bar's buttons stand side by side without gaps.
    commandBar()->layout()->setSpacing(0);
    for (const auto& button : buttons) {
        QAction* action = commandBar()->addAction(QString::fromLatin1(button.text));
        action->setProperty("commandId", button.commandId);
        action->setToolTip(QString::fromLatin1(button.tip));
        action->setIcon(style()->standardIcon(button.picture, nullptr, this));
        if (auto* shown = qobject_cast<QToolButton*>(commandBar()->widgetForAction(action)))
            shown->setToolButtonStyle(Qt::ToolButtonIconOnly);
        connect(action, &QAction::triggered, this, button.handler);
    }
}

void CFtpView::onActionChosen(int index)
{
    switch (index) {
    case kEntryConnect:
        onConnect();
        break;
    case kEntryClose:
        onDisconnect();
        break;
    case kEntryUpload:
        onUpload();
        break;
    case kEntryDownload:
        onDownload();
        break;
    case kEntryChangeRemote:
        onChangeRemote();
        break;
    default:
        break;
    }
}

void CFtpView::stopWork()
{
    // The transfer is told to cancel before the run is stopped, so a worker in the middle of one
    // has already been asked to give up when stop() is called.
    client_.cancelTransfer();
    run_.stop();
    endTransferProgress();
}

// Starts one script on the worker, or does nothing while another runs. A caller that passes
// transfer = true opens the progress dialog itself right afterwards; for other actions a leftover
// dialog is closed here. If the worker cannot be started, the window is dismissed through
// reject().
void CFtpView::runAction(FtpAction::Script script, bool transfer)
{
    if (run_.isRunning())
        return;
    auto action = std::make_shared<FtpAction>();
    action->script = std::move(script);
    // Set before the start, because the client's callback reaches the action through this member
    // as soon as the script talks to the server. It also keeps the object behind the raw pointer
    // alive: it is replaced only here, and the check above prevents that during a run.
    action_ = action;
    const auto started =
        run_.start(action, [raw = action.get(), client = &client_] { FtpBrowserScripts::run(*raw, *client); });
    if (started == WorkerRun::StartResult::Failed)
        reject();
    else if (!transfer)
        endTransferProgress();
}

int CFtpView::handleActionMessage(int message, FtpAction& action)
{
    switch (message) {
    case WM_FTP_TELL:
        userDialogs().message(action.text, kMessageCaption, MessageIcon::Warning);
        break;
    case WM_FTP_STATUS:
        status_->setText(remoteText(action.text));
        break;
    case WM_FTP_TRUST: {
        std::vector<std::string> choices(std::begin(kFtpTrustChoices), std::end(kFtpTrustChoices));
        const auto chosen = userDialogs().choose(action.text, kMessageCaption, MessageIcon::Warning, choices);
        // The answer travels back inside the action. The chosen index is cast directly, so
        // kFtpTrustChoices must list its texts in the order of the FtpTrustAnswer values; a dialog
        // closed without a choice, or an index out of range, counts as Cancel.
        action.trustAnswer = chosen && *chosen < choices.size() ? static_cast<FtpTrustAnswer>(*chosen)
                                                                : FtpTrustAnswer::Cancel;
        break;
    }
    case WM_FTP_SESSION:
        state_.beginSession(action.remoteDirectory);
        showRemoteDirectory();
        localLabel_->setText(QStringLiteral("Local:") + localDirectory());
        listLocalDirectory();
        break;
    case WM_FTP_REMOTE_DIR:
        state_.enterRemoteDirectory(action.remoteDirectory);
        showRemoteDirectory();
        break;
    case WM_FTP_LOST:
        // From here on connectInstead() sees the lost connection, so the next remote command opens
        // the logon dialog instead of running.
        state_.loseConnection();
        endTransferProgress();
        status_->setText(widenBytes(action.text));
        break;
    case WM_FTP_REMOTE_ROWS:
        endTransferProgress();
        showRemoteRows(action);
        break;
    case WM_FTP_LOCAL_ROWS:
        // The local folder is read again, so a file that has just arrived appears in the list.
        endTransferProgress();
        listLocalDirectory();
        break;
    default:
        break;
    }
    return 0;
}

// Replaces the whole remote list. The shown name is only a rendering; the row's exact bytes go
// into kNameBytesRole for later commands.
void CFtpView::showRemoteRows(const FtpAction& action)
{
    remote_->deleteAllRows();
    QFileIconProvider icons;
    for (const FtpListingRow& row : action.rows) {
        addRow(remote_, {remoteText(row.name), widenBytes(row.size), widenBytes(row.date)},
               icons.icon(row.isDirectory ? QFileIconProvider::Folder : QFileIconProvider::File))
            ->setData(0, kNameBytesRole, QByteArray::fromStdString(row.name));
    }
    state_.remoteRowsReplaced();
}

void CFtpView::showRemoteDirectory()
{
    remoteDirectoryEdit_->setText(remoteText(state_.remoteDirectory()));
}

std::string CFtpView::remoteFieldText() const
{
    return typedBytes(remoteDirectoryEdit_->text());
}

void CFtpView::onConnect()
{
    if (run_.isRunning())
        return;
    // Selections are cleared before the dialog opens, so they are gone even if the user then
    // cancels it.
    state_.clearSelections();
    if (logon_->exec() != QDialog::Accepted)
        return;
    // Taken before the host is checked, so the dialog gives up the password even when the logon
    // stops at an empty address.
    const QString password = logon_->takePassword();
    if (logon_->hostText().isEmpty()) {
        userDialogs().message("Invalid Address", kMessageCaption, MessageIcon::Warning);
        return;
    }
    const std::string user = typedBytes(logon_->userText());
    std::string secret = typedBytes(password);
    if (!isSafeFtpArgument(user) || !isSafeFtpArgument(secret)) {
        // A refused user name is quoted in the status line. If the password is what was refused,
        // an empty name is passed instead, so the password never appears there.
        status_->setText(QString::fromStdString(ftpUnsafeNameStatus(isSafeFtpArgument(user) ? "" : user)));
        secret.assign(secret.size(), '\0');
        return;
    }
    client_.setTlsMode(logon_->tlsMode());
    runAction(FtpBrowserScripts::connect(typedBytes(logon_->hostText()), serverPort_, user, std::move(secret)));
}

// Empties both lists and resets the state at once, without waiting for the server's reply to the
// disconnect script. The local side is cleared too and stays blank until a new session lists it
// again.
void CFtpView::onDisconnect()
{
    if (run_.isRunning())
        return;
    remote_->deleteAllRows();
    local_->deleteAllRows();
    localLabel_->setText(QStringLiteral("Local:"));
    remoteDirectoryEdit_->clear();
    state_.disconnect();
    runAction(FtpBrowserScripts::disconnect());
}

// Gives the bytes to use in commands, not the shown text. A row without stored bytes, such as the
// local "..", falls back to its encoded text, which yields "..".
std::string CFtpView::nameBytesOf(const QTreeWidgetItem* item)
{
    if (!item)
        return {};
    // Rows the program adds itself ("..") carry no bytes of a name.
    const QVariant bytes = item->data(0, kNameBytesRole);
    return bytes.isValid() ? bytes.toByteArray().toStdString() : localBytes(item->text(0));
}

char CFtpView::chosenTransferType() const
{
    return ascii_->isChecked() ? 'A' : 'I';
}

// Returns true when the caller must drop its own action, whether or not the logon was completed.
// The dropped action is not resumed: the user has to ask for it again after connecting.
bool CFtpView::connectInstead()
{
    if (!state_.connectionLost())
        return false;
    onConnect();
    return true;
}

void CFtpView::onDownload()
{
    // The order matters: a lost connection is handled before the empty selection, so Download
    // opens the logon dialog even when no row was clicked.
    if (run_.isRunning() || connectInstead() || state_.selectedRemote().empty())
        return;
    const std::string name = state_.selectedRemote();
    if (!isSafeRemoteName(name)) {
        status_->setText(remoteText(ftpUnsafeNameStatus(name)));
        return;
    }
    if (!isSafeDownloadName(name)) {
        // The name comes from the server; the file may only land in the local folder.
        status_->setText(remoteText(ftpDownloadRefusedStatus(name)));
        return;
    }
    // The remote path starts from the directory field as it reads now, including text the user
    // typed but has not yet sent with "CWD Remote".
    const std::string remotePath = state_.remotePath(remoteFieldText(), name);
    const std::string localPath = state_.localPath(name);
    // The size comes from the row whose bytes equal the name. If no row matches, or its size text
    // is not a plain number, it stays 0 and the progress shows bytes without a percentage.
    std::uint64_t expected = 0;
    for (int row = 0; row < remote_->rowCount(); ++row) {
        if (nameBytesOf(remote_->topLevelItem(row)) == name)
            expected = remote_->rowTexts(row).value(1).toULongLong();
    }
    runAction(FtpBrowserScripts::download(remotePath, localPath, chosenTransferType()), true);
    startTransferProgress(expected);
}

void CFtpView::onUpload()
{
    if (run_.isRunning() || connectInstead() || state_.selectedLocal().empty())
        return;
    const std::string name = state_.selectedLocal();
    if (!isSafeRemoteName(name)) {
        status_->setText(localText(ftpUnsafeNameStatus(name)));
        return;
    }
    // A local name has to pass the same test as a downloaded one; a name that fails is reported as
    // not being a file.
    if (!isSafeDownloadName(name)) {
        status_->setText(localText(ftpUploadRefusedStatus(name, platform::LocalFileRefusal::NotAFile)));
        return;
    }
    const std::string remotePath = state_.remotePath(remoteFieldText(), name);
    const std::string localPath = state_.localPath(name);
    // The size serves only the progress display. If it cannot be read, the error is not thrown and
    // the upload still starts, with 0 standing for an unknown total.
    std::error_code error;
    const auto size = std::filesystem::file_size(localPath, error);
    runAction(FtpBrowserScripts::upload(localPath, remotePath, name, chosenTransferType()), true);
    startTransferProgress(error ? 0 : static_cast<std::uint64_t>(size));
}

void CFtpView::onChangeRemote()
{
    if (run_.isRunning() || connectInstead())
        return;
    const std::string directory = state_.remoteDirectoryFor(remoteFieldText());
    if (!isSafeFtpArgument(directory)) {
        status_->setText(remoteText(ftpUnsafeNameStatus(directory)));
        return;
    }
    runAction(FtpBrowserScripts::changeRemote(directory));
}

// Sends the selected row's name to the server without checking here whether the row is a folder.
// With no selected row the name is empty and takes the same path.
void CFtpView::onRemoteDoubleClick()
{
    if (run_.isRunning() || connectInstead())
        return;
    const int row = remote_->firstSelectedRow();
    const std::string name = row >= 0 ? nameBytesOf(remote_->topLevelItem(row)) : std::string();
    if (!isSafeFtpArgument(name)) {
        status_->setText(remoteText(ftpUnsafeNameStatus(name)));
        return;
    }
    runAction(FtpBrowserScripts::enterRemote(name));
}

// Purely local, so it does not ask whether an action is running. The root is entered without a
// lookup: with "/" as root, cutting off its slash would leave an empty pattern, which find() takes
// as a request to list the root.
void CFtpView::onLocalDoubleClick()
{
    const int row = local_->firstSelectedRow();
    if (row < 0)
        return;
    const std::string next = state_.localDirectoryAfter(nameBytesOf(local_->topLevelItem(row)));
    if (!state_.isLocalRoot(next)) {
        // Only a folder is entered; a file, or a name that is gone, leaves everything as it was.
        const bool found = finder_.find(next.substr(0, next.size() - 1));
        if (found)
            finder_.next();
        // next() has made the entry current; its attributes must be read before close() discards
        // it.
        const bool folder = found && finder_.hasDirectoryBit();
        finder_.close();
        if (!folder)
            return;
    }
    state_.enterLocalDirectory(next);
    localLabel_->setText(localText(localDirectoryLabel(next)));
    listLocalDirectory();
}

void CFtpView::listLocalDirectory()
{
    local_->deleteAllRows();
    if (state_.localDirectoryHasParent())
        addRow(local_, {QStringLiteral(".."), QString(), QString()});
    QFileIconProvider icons;
    bool more = finder_.find(state_.localDirectory() + "*.*");
    while (more) {
        // next() makes an entry current and tells whether another one follows, so a row is added
        // even when it returns false. With two files it returns true, then false, and both are
        // shown; an empty folder skips the loop.
        more = finder_.next();
        const QIcon icon = icons.icon(QFileInfo(localText(finder_.filePath())));
        addRow(local_,
               {localText(finder_.fileName()), widenBytes(localSizeText(finder_.length())),
                localModifiedText(finder_.lastWriteTime())},
               icon)
            ->setData(0, kNameBytesRole, QByteArray::fromStdString(finder_.fileName()));
    }
    state_.localRowsReplaced();
    finder_.close();
}

void CFtpView::startTransferProgress(std::uint64_t expectedBytes)
{
    // The run may have failed to start or may already be over; a dialog opened then would have
    // nothing to report.
    if (!run_.isRunning())
        return;
    expectedBytes_ = expectedBytes;
    progress_ = new QProgressDialog(this);
    progress_->setWindowTitle(QStringLiteral("sondel"));
    progress_->setLabelText(bytesText(0));
    progress_->setCancelButtonText(QStringLiteral("Cancel"));
    // A range of 0 to 0 makes Qt show a busy indicator, used when the total size is unknown.
    progress_->setRange(0, expectedBytes_ > 0 ? 100 : 0);
    progress_->setMinimumDuration(kProgressDelayMs);
    // Without these two settings the dialog would reset and hide itself on reaching 100 percent,
    // although the worker may still be finishing.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setWindowModality(Qt::WindowModal);
    // Cancel only asks the client to stop. The worker ends in its own time, and the progress is
    // cleared by a message or by the next timer tick after that.
    connect(progress_, &QProgressDialog::canceled, this, [this] { client_.cancelTransfer(); });
    progress_->setValue(0);
    progressTimer_.start();
}

void CFtpView::updateTransferProgress()
{
    if (!progress_)
        return;
    // Covers a run that ended without a message that closes the progress.
    if (!run_.isRunning()) {
        endTransferProgress();
        return;
    }
    const std::uint64_t moved = client_.transferredBytes();
    QString text = bytesText(moved);
    if (expectedBytes_ > 0) {
        // 1500 of 6000 bytes give 25. The cap matters when more arrives than was expected, for
        // example because an ASCII transfer changes line ends: 1500 of 1000 would give 150 and
        // shows as 100.
        const int percent = static_cast<int>(std::min<std::uint64_t>(100, moved * 100 / expectedBytes_));
        text += QStringLiteral(" (%1 %)").arg(percent);
        progress_->setValue(percent);
    } else {
        progress_->setValue(0);
    }
    progress_->setLabelText(text);
}

// May be called at any time, even twice in a row: without a dialog it only stops the timer.
void CFtpView::endTransferProgress()
{
    progressTimer_.stop();
    if (progress_) {
        progress_->hide();
        progress_->deleteLater();
        progress_ = nullptr;
    }
}
