#include "device/info/CMibBrowserView.h"

#include "device/info/MibOidNames.h"
#include "device/results/ResultListCommands.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/CommandIds.h"
#include "common/text/qt/QtText.h"
#include "common/ui/UserDialogs.h"

#include <QAction>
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
      host_(edit(kHostId, this)),
      community_(edit(kCommunityId, this)),
      objectId_(edit(kObjectIdId, this)),
      list_(new CReportList(kListId, this)),
      run_(
          uiDispatch(),
          [this](int message, JobControl& job) {
              return onEngineMessage(message, static_cast<const MibBrowseJob&>(job));
          },
          "sondel-snmp")
{
    setWindowTitle(QStringLiteral("MIB Browser"));
    loadListToolbar();

    browse_->setProperty("controlId", kBrowseId);
    browse_->setDefault(true);
    stop_->setProperty("controlId", kStopId);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(browse_);
    buttons->addWidget(stop_);
    body()->addLayout(buttons);

    body()->addWidget(host_);
    body()->addWidget(label("Enter Hostname or IP Address", this));
    auto* communityRow = new QHBoxLayout;
    communityRow->addWidget(label("Community:", this));
    communityRow->addWidget(community_, 1);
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
    list_->addColumns({"Object ID", "Data"}, [](int clientWidth) {
        const int half = clientWidth / 2;
        return std::vector<int>{half, half};
    });
    // Saving and loading see every row handed over so far: these run before the file commands.
    for (const int command : {CommandId::Load, CommandId::Save})
        connect(commandAction(command), &QAction::triggered, this, [this] { insertPendingRows(); });
    connectResultListCommands(*this, *list_, ResultFileKind::MibBrowse);

    rowBatch_.setSingleShot(true);
    rowBatch_.setInterval(kRowBatchMs);
    connect(&rowBatch_, &QTimer::timeout, this, [this] { insertPendingRows(); });
    connect(browse_, &QPushButton::clicked, this, [this] { onBrowse(); });
    connect(stop_, &QPushButton::clicked, this, [this] { onStop(); });
}

CMibBrowserView::~CMibBrowserView()
{
    run_.stop();
}

// Every run starts from the defaults, as a dialog made afresh from its template does.
void CMibBrowserView::beginModalRun()
{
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

void CMibBrowserView::onStop()
{
    run_.stop();
    insertPendingRows();
}

void CMibBrowserView::onBrowse()
{
    if (run_.isRunning())
        return;
    auto job = std::make_shared<MibBrowseJob>();
    job->hostText = host_->text().toLocal8Bit().toStdString();
    job->communityText = narrowToLowBytes(community_->text());
    job->objectIdText = narrowToLowBytes(objectId_->text());
    job->agentPort = agentPort_;
    job->retry = retry_;
    pendingRows_.clear();
    list_->deleteAllRows();
    MibBrowseJob& record = *job;
    if (run_.start(std::move(job), [&record] { MibBrowseThreadProc(record); }) == WorkerRun::StartResult::Failed)
        reject();
}

int CMibBrowserView::onEngineMessage(int message, const MibBrowseJob& job)
{
    if (message == WM_MIB_ROW) {
        pendingRows_.emplace_back(job.rowCount.load(), QStringList{widenBytes(nameMibRow(job.resultObjectIdText)),
                                                                   widenBytes(job.resultValueText)});
        if (!rowBatch_.isActive())
            rowBatch_.start();
    } else if (message == WM_MIB_ERROR) {
        insertPendingRows();
        userDialogs().message(job.errorText, kErrorCaption, MessageIcon::Error);
    }
    return 0;
}

void CMibBrowserView::insertPendingRows()
{
    rowBatch_.stop();
    if (pendingRows_.empty())
        return;
    int row = 0;
    for (const auto& [index, texts] : pendingRows_)
        row = list_->insertRow(index, texts);
    pendingRows_.clear();
    list_->revealRow(row);
}
