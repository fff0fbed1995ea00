#pragma once

#include "device/sessions/ftp/CFtpClient.h"
#include "device/sessions/ftp/CLocalFileFinder.h"
#include "device/sessions/ftp/FtpBrowserState.h"
#include "device/sessions/ftp/FtpAction.h"
#include "device/shell/window/CToolWindow.h"
#include "device/shell/run/WorkerRun.h"

#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>

class CFtpLogonDlg;
class CReportList;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QRadioButton;
class QTreeWidgetItem;

// The FTP browser (template 148): the server's current directory above, a local directory below;
// connect through the logon dialog, walk both sides by double-clicking, download and upload the
// clicked file.
//
// Every action that talks to the server runs on a worker of its own (FtpAction), one at a time;
// the window only shows what the worker hands over and stays usable meanwhile. A transfer that
// takes longer than half a second shows its progress, and its Cancel ends it cleanly.
//
// Each list keeps its own selection: Download takes the remote one, Upload the local one. Rows
// keep the bytes of their names as the server or the file system gave them, so what is shown
// (UTF-8 where valid, else Latin-1) never changes what is asked for. What the browser knows
// between actions lives in FtpBrowserState, as bytes; the window only shows it.
class CFtpView : public CToolWindow {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 148;
    static constexpr int kRemoteListId = 1068;
    static constexpr int kLocalListId = 1004;
    static constexpr int kLocalLabelId = 1073;
    static constexpr int kStatusId = 1072;
    static constexpr int kRemoteDirectoryId = 1074;
    static constexpr int kAsciiId = 1013;
    static constexpr int kBinaryId = 1014;
    static constexpr int kActionListId = 1078;
    static constexpr int kConnectCommand = 32797;
    static constexpr int kDisconnectCommand = 32798;
    static constexpr int kUploadCommand = 32799;
    static constexpr int kDownloadCommand = 32800;
    static constexpr int kServerPort = 21;

    explicit CFtpView(QWidget* parent = nullptr);
    ~CFtpView() override;

    CFtpLogonDlg* logonDialog() const { return logon_; }
    CReportList* remoteList() const { return remote_; }
    CReportList* localList() const { return local_; }
    QString localDirectory() const;
    // The name of the row last clicked in each list, as shown.
    QString selectedRemoteName() const;
    QString selectedLocalName() const;
    const FtpBrowserState& browserState() const { return state_; }
    const CFtpClient& client() const { return client_; }
    // An action of the window is still at work.
    bool isBusy() const { return run_.isRunning(); }

    // The program always connects to port 21; tests serve a server of their own elsewhere.
    void setServerPortForTests(int port) { serverPort_ = port; }
    // Tests wait less than a user would for a reply and for a data connection.
    void setClientBoundsForTests(std::chrono::milliseconds bound)
    {
        client_.setReplyBoundForTests(bound);
        client_.setActiveDataBoundForTests(bound);
    }
    // Where the local side starts and returns to on Disconnect; the root folder unless a test
    // gives a folder of its own.
    void setLocalRootForTests(const QString& folder);

    void onConnect();
    void onDisconnect();
    void onDownload();
    void onUpload();
    void onChangeRemote();
    void listLocalDirectory();

protected:
    void stopWork() override;

private:
    void buildCommandBar();
    // The session broke off: a remote action connects anew instead.
    bool connectInstead();
    char chosenTransferType() const;
    // The bytes of a row's name; empty for no row.
    static std::string nameBytesOf(const QTreeWidgetItem* item);
    void runAction(FtpAction::Script script, bool transfer = false);
    int handleActionMessage(int message, FtpAction& action);
    void showRemoteRows(const FtpAction& action);
    void onRemoteDoubleClick();
    void onLocalDoubleClick();
    void onActionChosen(int index);
    void startTransferProgress(std::uint64_t expectedBytes);
    void updateTransferProgress();
    void endTransferProgress();
    // The remote directory field's text as the bytes it is typed in.
    std::string remoteFieldText() const;
    // The remote directory now named by the server: shown in the field.
    void showRemoteDirectory();

    CReportList* remote_;
    CReportList* local_;
    QLabel* localLabel_;
    QLineEdit* status_;
    QLineEdit* remoteDirectoryEdit_;
    QRadioButton* ascii_;
    QRadioButton* binary_;
    QComboBox* actions_;
    CFtpLogonDlg* logon_;

    FtpBrowserState state_;
    int serverPort_ = kServerPort;
    CLocalFileFinder finder_;

    QProgressDialog* progress_ = nullptr;
    QTimer progressTimer_;
    std::uint64_t expectedBytes_ = 0;

    // The client lives longer than every worker that uses it: the run is declared after it.
    CFtpClient client_;
    std::shared_ptr<FtpAction> action_;
    WorkerRun run_;
};
