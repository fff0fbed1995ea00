/*
 * Shows the question, the progress and the outcome of one installation and runs it on a worker
 * thread. The dialogue moves from Asking through Installing to Over: install starts the worker,
 * which touches no widget itself but posts showProgress and finish to the dialogue's thread. What
 * a cancel or a close does depends on the stage. The worker uses the dialogue's installer and
 * component, so it has to be joined before the dialogue goes.
 */
#include "tools/ceappmgr/InstallDialog.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iostream>

namespace {

QString fromPath(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

} // namespace

InstallDialog::InstallDialog(AppManagerComponent component, std::filesystem::path deviceFolder, QWidget* parent)
    : QDialog(parent), component_(std::move(component)), deviceFolder_(std::move(deviceFolder))
{
    setWindowTitle(QStringLiteral("Application Manager"));
    auto* layout = new QVBoxLayout(this);

    question_ = new QLabel(QStringLiteral("Install \"%1\" on the device?")
                               .arg(QString::fromStdString(component_.description)),
                           this);
    question_->setObjectName(QStringLiteral("question"));
    // The description, the component's name and every status come from the distribution's files:
    // shown as they stand, never as rich text a hostile file could dress up.
    question_->setTextFormat(Qt::PlainText);
    question_->setWordWrap(true);
    layout->addWidget(question_);

    QStringList cabinets;
    for (const std::filesystem::path& cabinet : component_.cabinets)
        cabinets << fromPath(cabinet.filename());
    details_ = new QLabel(QStringLiteral("Component: %1\nCabinet files: %2\nDevice folder: %3")
                              .arg(QString::fromStdString(component_.name), cabinets.join(QStringLiteral(", ")),
                                   fromPath(deviceFolder_)),
                          this);
    details_->setObjectName(QStringLiteral("details"));
    details_->setTextFormat(Qt::PlainText);
    details_->setWordWrap(true);
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(details_);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    // A range of 0 to 0 would make Qt show an endless busy bar.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->hide();
    layout->addWidget(progress_);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    layout->addWidget(status_);

    buttons_ = new QDialogButtonBox(this);
    install_ = buttons_->addButton(QStringLiteral("Install"), QDialogButtonBox::AcceptRole);
    install_->setObjectName(QStringLiteral("install"));
    cancel_ = buttons_->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel_->setObjectName(QStringLiteral("cancel"));
    close_ = buttons_->addButton(QStringLiteral("Close"), QDialogButtonBox::AcceptRole);
    close_->setObjectName(QStringLiteral("close"));
    close_->hide();
    install_->setDefault(true);
    layout->addWidget(buttons_);

    connect(install_, &QPushButton::clicked, this, &InstallDialog::install);
    connect(cancel_, &QPushButton::clicked, this, &InstallDialog::reject);
    connect(close_, &QPushButton::clicked, this, [this] { done(exitCode_); });
    setMinimumWidth(420);
}

// The order matters: without the cancel, the join would wait for the whole installation, and a
// std::thread destroyed while joinable ends the program. Joining here also keeps installer_ and
// component_ alive for as long as the worker uses them.
InstallDialog::~InstallDialog()
{
    if (installer_)
        installer_->Cancel();
    if (worker_.joinable())
        worker_.join();
}

QString InstallDialog::statusText() const
{
    return status_->text();
}

void InstallDialog::install()
{
    // A second call, from a click or from the automatic start, must not replace a running worker
    // or repeat an installation that is over.
    if (stage_ != Stage::Asking)
        return;
    stage_ = Stage::Installing;
    install_->setEnabled(false);
    progress_->show();
    status_->setText(QStringLiteral("Reading the cabinet files..."));
    installer_ = std::make_unique<CabinetInstaller>(component_.cabinets, deviceFolder_);
    CabinetInstaller* installer = installer_.get();
    worker_ = std::thread([this, installer] {
        // Stays Failed when Run throws; the two regular outcomes overwrite it.
        int code = Failed;
        QString text;
        try {
            const auto outcome = installer->Run([this](const CabinetInstaller::Progress& progress) {
                // The progress is copied into the posted call, since the reference is good only
                // during the callback.
                QMetaObject::invokeMethod(this, [this, progress] { showProgress(progress); }, Qt::QueuedConnection);
            });
            if (outcome == CabinetInstaller::Outcome::Installed) {
                code = Installed;
                text = QStringLiteral("\"%1\" was installed on the device: %2 file(s) in %3.")
                           .arg(QString::fromStdString(component_.description))
                           .arg(installer->MemberCount())
                           .arg(fromPath(deviceFolder_));
            } else {
                code = Declined;
                text = QStringLiteral("The installation was cancelled. Nothing was installed.");
            }
        } catch (const std::exception& error) {
            text = QString::fromStdString(error.what());
        }
        // Posted after the progress calls, so Qt delivers it after them.
        QMetaObject::invokeMethod(this, [this, code, text] { finish(code, text); }, Qt::QueuedConnection);
    });
}

void InstallDialog::showProgress(const CabinetInstaller::Progress& progress)
{
    if (stage_ != Stage::Installing)
        return;
    // The lower limit of 1 keeps cabinets without members from producing the busy bar.
    progress_->setRange(0, static_cast<int>(std::max<std::size_t>(progress.total, 1)));
    progress_->setValue(static_cast<int>(progress.done));
    // A late progress call must not overwrite "Cancelling...", and the closing call with its empty
    // member moves just the bar.
    if (!progress.member.empty() && !cancelling_)
        status_->setText(QStringLiteral("Unpacking %1").arg(QString::fromStdString(progress.member)));
}

// Posting this call was the worker's last act, so the join hardly waits.
void InstallDialog::finish(int exitCode, const QString& text)
{
    if (worker_.joinable())
        worker_.join();
    stage_ = Stage::Over;
    exitCode_ = exitCode;
    status_->setText(text);
    if (exitCode != Installed)
        std::cerr << "ceappmgr: " << text.toStdString() << '\n';
    install_->hide();
    cancel_->hide();
    close_->show();
    close_->setDefault(true);
    close_->setFocus();
    // Emitted once the code and the text are set, so that a receiver can read both.
    emit installationOver();
    if (autoAccept_)
        QTimer::singleShot(0, this, [this] { done(exitCode_); });
}

// Called only in stage Installing, where installer_ is set. It asks and does not decide: a cancel
// that comes after Run's last test still ends as installed.
void InstallDialog::cancelInstallation()
{
    installer_->Cancel();
    cancelling_ = true;
    cancel_->setEnabled(false);
    status_->setText(QStringLiteral("Cancelling..."));
}

void InstallDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialogue can be shown more than once, but the automatic start must happen once. It is
    // posted so that showing is finished first.
    if (autoAccept_ && !autoStarted_) {
        autoStarted_ = true;
        QTimer::singleShot(0, this, &InstallDialog::install);
    }
}

void InstallDialog::closeEvent(QCloseEvent* event)
{
    // The window stays until the unpacking has stopped: its thread writes into the device folder.
    if (stage_ == Stage::Installing) {
        cancelInstallation();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape and, through QDialog's own close handling, the window's close button arrive here too.
// During an installation the dialogue stays open, and finish later reports how it ended.
void InstallDialog::reject()
{
    switch (stage_) {
    case Stage::Asking:
        exitCode_ = Declined;
        done(Declined);
        break;
    case Stage::Installing:
        cancelInstallation();
        break;
    case Stage::Over:
        done(exitCode_);
        break;
    }
}
