/*
 * Runs one name lookup at a time off the interface thread and shows its text in a label. A press
 * of the lookup button puts the entered text into a fresh job, the worker fills that job, and the
 * completion handler shows the result and frees the run for the next press.
 */
#include "device/info/CNsLookupView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

CNsLookupView::CNsLookupView(QWidget* parent)
    : CToolWindow(kTemplateId, parent),
      host_(makeEdit(kHostId)),
      lookup_(makeButton(kLookupId, QStringLiteral("NSLookup"), true)),
      finish_(makeButton(kFinishId, QStringLiteral("Finish"))),
      result_(new QLabel(this)),
      run_(
          uiDispatch(),
          [this](int, JobControl& job) { return onLookupDone(static_cast<const NsLookupJob&>(job)); },
          "sondel-nslookup")
{
    setWindowTitle(QStringLiteral("NSLookup"));

    result_->setProperty("controlId", kResultId);
    result_->setFrameStyle(QFrame::Box | QFrame::Plain);
    result_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    result_->setTextFormat(Qt::PlainText);
    result_->setWordWrap(true);

    body()->addWidget(new QLabel(QStringLiteral("Enter Hostname or IP Adress:"), this));
    body()->addWidget(host_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lookup_);
    buttons->addWidget(finish_);
    body()->addLayout(buttons);
    body()->addWidget(result_, 1);

    connect(lookup_, &QPushButton::clicked, this, [this] { onLookup(); });
    connect(finish_, &QPushButton::clicked, this, &QDialog::reject);
}

CNsLookupView::~CNsLookupView()
{
    // Stopped here as well as in stopWork(), since a base class destructor can no longer reach
    // this class's override.
    run_.stop();
}

void CNsLookupView::stopWork()
{
    run_.stop();
}

void CNsLookupView::onLookup()
{
    // A press during a lookup is dropped, not queued.
    if (run_.isRunning())
        return;
    auto job = std::make_shared<NsLookupJob>();
    job->enteredText = host_->text().toLocal8Bit().toStdString();
    // Bound before the pointer is moved away; it stays valid only while the run keeps the job
    // alive.
    NsLookupJob& record = *job;
    if (run_.start(std::move(job), [&record] { NsLookupThreadProc(record); }) == WorkerRun::StartResult::Failed)
        reject();
}

int CNsLookupView::onLookupDone(const NsLookupJob& job)
{
    // Decodes with the same local 8-bit encoding that onLookup() used for the entered text.
    result_->setText(QString::fromLocal8Bit(job.resultText));
    // The lookup is over once its text is shown: the next press starts the next one at once,
    // however soon the worker gets to return.
    run_.abandon();
    return 1;
}
