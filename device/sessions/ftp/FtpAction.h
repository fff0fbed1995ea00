#pragma once

#include "device/sessions/ftp/FtpListing.h"
#include "device/sessions/ftp/FtpTrust.h"
#include "device/shell/run/WorkerRun.h"

#include <functional>
#include <string>
#include <vector>

class CFtpClient;

// One action of the FTP browser (connect, a listing, a transfer, ...) on its worker: the script
// talks to the server through the client and hands each result to the window, which shows it.
// The window reads the fields only inside the hand-over that names them.
struct FtpAction : JobControl {
    using Script = std::function<void(FtpAction& action, CFtpClient& client)>;
    Script script;

    std::string text;                // WM_FTP_TELL: the message; WM_FTP_STATUS, WM_FTP_LOST: the status
    std::string remoteDirectory;     // WM_FTP_SESSION, WM_FTP_REMOTE_DIR
    std::vector<FtpListingRow> rows; // WM_FTP_REMOTE_ROWS
    FtpTrustAnswer trustAnswer = FtpTrustAnswer::Cancel; // WM_FTP_TRUST: the window's answer

    // Worker thread: each returns once the window has taken it.
    void tell(const std::string& message);
    void showStatus(const std::string& reply);
    void beginSession(const std::string& directory);
    void enterRemoteDirectory(const std::string& directory);
    void showRemoteListing(const std::string& listing);
    // Asks the window to list its local directory again.
    void refreshLocal();
    // Puts a certificate that does not verify to the user; Cancel when the window is gone.
    FtpTrustAnswer askTrust(const std::string& question);
    // The session broke off: the window shows it and connects anew on the next action.
    void loseConnection(const std::string& status);
};
