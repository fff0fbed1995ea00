/*
 * Shows an SNMP browse as a two-column list that fills while a worker reads the agent. onBrowse
 * copies the fields into a job and starts MibBrowseThreadProc on it; the run's messages come back
 * through onEngineMessage. Rows do not go straight into the list but wait in pendingRows_ until
 * insertPendingRows moves them, called by a short timer, by Stop, by an error, and ahead of
 * loading and saving. The settings dialog replaces settings_, which only the next job picks up.
 */
#include "device/info/CMibBrowserView.h"

#include "device/info/CMibSettingsDlg.h"
#include "device/info/MibOidNames.h"
#include "device/results/ResultListCommands.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/CommandIds.h"
#include "common/text/qt/QtText.h"
#include "common/ui/UserDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kDefaultHost = QStringLiteral("192.168.1.1");
constexpr char kErrorCaption[] = "PortScan Status:";
// Short enough that rows seem to appear as they come in.
constexpr int kRowBatchMs = 20;

QLabel* label(const char* text, QWidget* parent)
{
    return new QLabel(QString::fromLatin1(text), parent);
}

QLineEdit* edit(int controlId, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setProperty("controlId", controlId);
    return field;
}

} // namespace

CMibBrowserView::CMibBrowserView(QWidget* parent)
    : CToolWindow(kTemplateId, parent),
      browse_(new QPushButton(QStringLiteral("BROWSE"), this)),
      stop_(new QPushButton(QStringLiteral("Stop"), this)),
      settingsButton_(new QPushButton(QStringLiteral("SNMP v1"), this)),
      host_(edit(kHostId, this)),
      community_(edit(kCommunityId, this)),
      objectId_(edit(kObjectIdId, this)),
      list_(new CReportList(kListId, this)),
      run_(
          uiDispatch(),
          [this](int message, JobControl& job) {
              // The cast holds because onBrowse starts this run with a MibBrowseJob and nothing
              // else does.
              return onEngineMessage(message, static_cast<const MibBrowseJob&>(job));
          },
          "sondel-snmp")
{
    setWindowTitle(QStringLiteral("MIB Browser"));
    loadListToolbar();

    browse_->setProperty("controlId", kBrowseId);
    browse_->setDefault(true);
    stop_->setProperty("controlId", kStopId);
    settingsButton_->setProperty("controlId", kSettingsId);
    // Otherwise the button would take over the default role from BROWSE when focused, and Enter
    // would open the settings.
    settingsButton_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(browse_);
    buttons->addWidget(stop_);
    buttons->addWidget(settingsButton_);
    // Three buttons share the handheld's width: each as narrow as its text allows.
    for (QPushButton* button : {browse_, stop_, settingsButton_})
        fitButtonToText(button);
    body()->addLayout(buttons);

    body()->addWidget(host_);
    body()->addWidget(label("Enter Hostname or IP Address", this));
    auto* communityRow = new QHBoxLayout;
    communityRow->addWidget(label("Community:", this));
    communityRow->addWidget(community_, 1);
    // A community is a credential: it is written to the settings only when the user asks.
    auto* remember = new QCheckBox(QStringLiteral("Remember"), this);
    remember->setProperty("controlId", kRememberId);
    communityRow->addWidget(remember);
    body()->addLayout(communityRow);
    body()->addWidget(label("Object ID:", this));
    auto* objectIdRow = new QHBoxLayout;
    QLabel* prefix = label(".1.3.6.1.2.1.", this);
    prefix->setFrameStyle(QFrame::Box | QFrame::Plain);
    prefix->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred); // the edit gives way, not the prefix
    objectIdRow->addWidget(prefix);
    objectIdRow->addWidget(objectId_, 1);
    body()->addLayout(objectIdRow);
    body()->addWidget(list_, 1);

    for (QLineEdit* field : {host_, community_, objectId_})
        followSoftInputPanelRule(field);
    // The integer halves never exceed the list's width: 241 gives 120 and 120, with one pixel left
    // over.
    list_->addColumns({"Object ID", "Data"}, [](int clientWidth) {
        const int half = clientWidth / 2;
        return std::vector<int>{half, half};
    });
    // Saving and loading see every row handed over so far: these run before the file commands.
    for (const int command : {CommandId::Load, CommandId::Save})
        connect(commandAction(command), &QAction::triggered, this, [this] { insertPendingRows(); });
    // Qt calls the slots of a signal in the order they were connected, so this has to stay below
    // the loop above. Rows still pending at a load would otherwise land among the loaded ones.
    connectResultListCommands(*this, *list_, ResultFileKind::MibBrowse);

    rowBatch_.setSingleShot(true);
    rowBatch_.setInterval(kRowBatchMs);
    connect(&rowBatch_, &QTimer::timeout, this, [this] { insertPendingRows(); });
    connect(browse_, &QPushButton::clicked, this, [this] { onBrowse(); });
    connect(stop_, &QPushButton::clicked, this, [this] { onStop(); });
    connect(settingsButton_, &QPushButton::clicked, this, [this] { onSettings(); });
}

CMibBrowserView::~CMibBrowserView()
{
    // The run is stopped before the list and the pending rows its messages use are destroyed.
    run_.stop();
    snmp::wipe(settings_.user.authPassphrase);
    snmp::wipe(settings_.user.privPassphrase);
}

// The settings open over the window and leave it as it is until OK; a run under way keeps the
// settings it started with.
void CMibBrowserView::onSettings()
{
    auto* dialog = new CMibSettingsDlg(settings_, this);
    // The dialog deletes itself after OK and Cancel alike. The deletion waits for the event loop,
    // so its fields can still be read in the accepted handler.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // Wiped ahead of the assignment, which may free the old buffers instead of overwriting
        // them.
        snmp::wipe(settings_.user.authPassphrase);
        snmp::wipe(settings_.user.privPassphrase);
        snmp::Settings chosen = dialog->settings();
        setSettings(chosen);
        // settings_ has its own copy by now; this one would leave the passphrases behind in freed
        // memory.
        snmp::wipe(chosen.user.authPassphrase);
        snmp::wipe(chosen.user.privPassphrase);
    });
    dialog->open();
}

void CMibBrowserView::setSettings(const snmp::Settings& settings)
{
    settings_ = settings;
    showVersion();
}

// The button names the version the next run speaks.
void CMibBrowserView::showVersion()
{
    // The enumerator's value is the index, so the names must stay in the enumerators' order.
    const std::string_view name = snmp::kVersionNames[static_cast<std::size_t>(settings_.version)];
    settingsButton_->setText(QStringLiteral("SNMP ") + QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

// Every run starts from the defaults, as a dialog made afresh from its template does.
void CMibBrowserView::beginModalRun()
{
    // settings_ is left alone here: unlike the fields, the version and the user last from one
    // opening to the next.
    host_->setText(presetHost_.isEmpty() ? kDefaultHost : presetHost_);
    community_->setText(QString::fromLocal8Bit(defaultCommunityText()));
    objectId_->clear();
    pendingRows_.clear();
    list_->deleteAllRows();
}

void CMibBrowserView::stopWork()
{
    run_.stop();
}

// Unlike stopWork, this shows the rows already received at once instead of leaving them to the
// timer.
void CMibBrowserView::onStop()
{
    run_.stop();
    insertPendingRows();
}

void CMibBrowserView::onBrowse()
{
    // A second press during a run must not clear the list that run is filling.
    if (run_.isRunning())
        return;
    auto job = std::make_shared<MibBrowseJob>();
    // The worker gets its inputs as copies in the job, so it need not read the widgets, which
    // belong to the user interface thread.
    job->hostText = host_->text().toLocal8Bit().toStdString();
    job->communityText = narrowToLowBytes(community_->text());
    job->objectIdText = narrowToLowBytes(objectId_->text());
    job->agentPort = agentPort_;
    job->retry = retry_;
    // The passphrases go to a run that speaks version 3 only.
    job->settings.version = settings_.version;
    if (settings_.version == snmp::Version::V3)
        job->settings.user = settings_.user;
    // Rows left from the run before carry that run's list indexes and would mix with the new ones.
    pendingRows_.clear();
    list_->deleteAllRows();
    // Taken before job is moved from; ownership passes to the run, and the worker has only this
    // reference.
    MibBrowseJob& record = *job;
    if (run_.start(std::move(job), [&record] { MibBrowseThreadProc(record); }) == WorkerRun::StartResult::Failed)
        reject();
}

int CMibBrowserView::onEngineMessage(int message, const MibBrowseJob& job)
{
    if (message == WM_MIB_ROW) {
        // For a single row, rowCount is that row's own list index.
        pendingRows_.emplace_back(job.rowCount.load(), QStringList{widenBytes(nameMibRow(job.resultObjectIdText)),
                                                                   widenBytes(job.resultValueText)});
        // An active timer is not restarted, or a steady stream would keep pushing the insertion
        // back. Rows arriving at 0, 5 and 15 ms go in together at about 20 ms.
        if (!rowBatch_.isActive())
            rowBatch_.start();
    } else if (message == WM_MIB_ROWS) {
        // Here rowCount is the index of the block's first row: at 40, three rows get 40, 41 and
        // 42.
        int index = job.rowCount.load();
        for (const snmp::WalkRow& row : job.resultRows)
            pendingRows_.emplace_back(index++, QStringList{widenBytes(nameMibRow(row.objectIdText)),
                                                           widenBytes(row.valueText)});
        if (!rowBatch_.isActive())
            rowBatch_.start();
    } else if (message == WM_MIB_ERROR) {
        // Rows received before the error are in the list by the time the message opens.
        insertPendingRows();
        userDialogs().message(job.errorText, kErrorCaption, MessageIcon::Error);
    }
    return 0;
}

void CMibBrowserView::insertPendingRows()
{
    // Callers other than the timer come early: the shot still due is dropped, and the next row
    // starts a full interval.
    rowBatch_.stop();
    if (pendingRows_.empty())
        return;
    int row = 0;
    for (const auto& [index, texts] : pendingRows_)
        row = list_->insertRow(index, texts);
    pendingRows_.clear();
    // One call for the whole batch, with the place of the last row inserted, rather than one per
    // row.
    list_->revealRow(row);
}
