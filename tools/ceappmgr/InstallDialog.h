#pragma once

#include "tools/ceappmgr/AppManagerIni.h"
#include "tools/ceappmgr/Cabinet.h"

#include <QDialog>

#include <filesystem>
#include <memory>
#include <thread>

class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The installation dialogue: what will be installed and where, Install or Cancel, the progress
// of the unpacking, and the outcome with Close. The unpacking runs on a thread of its own, so the
// dialogue stays responsive and Cancel takes effect at the next member.
//
// Controls carry object names for tests and scripts: "question", "details", "progress", "status",
// and the buttons "install", "cancel", "close".
class InstallDialog : public QDialog {
    Q_OBJECT
public:
    // ceappmgr's exit codes; the setup does not look at them.
    enum ExitCode { Installed = 0, Failed = 1, Declined = 3 };

    InstallDialog(AppManagerComponent component, std::filesystem::path deviceFolder, QWidget* parent = nullptr);
    ~InstallDialog() override;

    // Presses Install as soon as the dialogue shows and closes it when the installation is over.
    void setAutoAccept(bool on) { autoAccept_ = on; }

    int exitCode() const { return exitCode_; }
    QString statusText() const;

public slots:
    void install();

signals:
    // The installation is over: installed, failed or cancelled (exitCode says which).
    void installationOver();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    enum class Stage { Asking, Installing, Over };

    void showProgress(const CabinetInstaller::Progress& progress);
    void finish(int exitCode, const QString& text);
    void cancelInstallation();

    AppManagerComponent component_;
    std::filesystem::path deviceFolder_;
    std::unique_ptr<CabinetInstaller> installer_;
    std::thread worker_;
    Stage stage_ = Stage::Asking;
    int exitCode_ = Declined;
    bool autoAccept_ = false;
    bool autoStarted_ = false;
    bool cancelling_ = false;

    QLabel* question_;
    QLabel* details_;
    QProgressBar* progress_;
    QLabel* status_;
    QDialogButtonBox* buttons_;
    QPushButton* install_;
    QPushButton* cancel_;
    QPushButton* close_;
};
