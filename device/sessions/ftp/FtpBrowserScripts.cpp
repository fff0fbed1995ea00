/*
 * Builds the browser's actions as closures that own copies of their arguments, and runs them on
 * the worker against the one client passed in. A script makes its calls on the client in order,
 * hands results to the window through the action, and returns early when a step fails. Most
 * failure paths here first ask whether the connection was lost and then stay silent, because run()
 * reports the loss after the script has returned. run() also lends the client a certificate
 * question for the length of the script.
 */
#include "device/sessions/ftp/FtpBrowserScripts.h"

#include "device/sessions/ftp/CFtpClient.h"
#include "device/sessions/ftp/FtpStatusTexts.h"

namespace FtpBrowserScripts {

namespace {

constexpr char kConnectFailed[] = "Error Connecting to Server";
constexpr char kNoRemoteDirectory[] = "Error read Remote Dir";

// A failure's message, unless the session broke off: that is told once, when the action ends.
void tellUnlessLost(FtpAction& action, CFtpClient& client, const char* message)
{
    if (!client.connectionLost())
        action.tell(message);
}

// The reply that ended a failed listing or transfer; a lost session is told when the action ends.
void showFailure(FtpAction& action, CFtpClient& client)
{
    if (!client.connectionLost())
        action.showStatus(ftpTransferFailedStatus(client.lastReply(), client.replyCode()));
}

// Shared last step of the scripts that show the server's directory. A listing that is too large or
// a lost session leaves the window's rows as they were.
void list(FtpAction& action, CFtpClient& client)
{
    const std::string listing = client.list();
    if (client.listingTooLarge()) {
        action.showStatus(ftpListingTooLargeStatus());
        return;
    }
    if (client.connectionLost())
        return;
    // Whatever was received is shown even when the transfer did not succeed; the failing reply
    // then follows in the status line.
    action.showRemoteListing(listing);
    if (!client.transferSucceeded())
        showFailure(action, client);
}

} // namespace

FtpAction::Script connect(std::string host, int port, std::string user, std::string password)
{
    // The closure is mutable because it wipes its captured password after logging on. It can
    // therefore log on only once: running it again would pass an empty password.
    return [host = std::move(host), port, user = std::move(user), password = std::move(password)](
               FtpAction& action, CFtpClient& client) mutable {
        const bool session = client.connect(host, port);
        if (!session) {
            action.tell(kConnectFailed);
            return;
        }
        action.showStatus(client.greeting());
        const bool loggedOn = client.logIn(user, password);
        // The client keeps what a renewed session needs; this copy goes now.
        password.assign(password.size(), '\0');
        password.clear();
        if (!loggedOn) {
            action.tell(kConnectFailed);
            return;
        }
        action.showStatus(ftpSessionStatus(client.logonReply(), client.dataMode() == CFtpClient::DataMode::Passive,
                                           client.tlsVersion(), client.dataProtected()));
        const std::string directory = client.workingDirectory();
        if (directory.empty()) {
            tellUnlessLost(action, client, kNoRemoteDirectory);
            return;
        }
        // The directory is handed over before the listing, so the window already knows where it is
        // when the rows arrive.
        action.beginSession(directory);
        list(action, client);
    };
}

FtpAction::Script disconnect()
{
    return [](FtpAction& action, CFtpClient& client) {
        client.quit();
        action.showStatus(client.lastReply());
    };
}

FtpAction::Script listRemote()
{
    return [](FtpAction& action, CFtpClient& client) { list(action, client); };
}

// The result of changeDirectory() is not examined here. The server is asked where it is, and an
// empty answer counts as the failure; if it stayed in its old directory, that one is listed.
// Unlike enterRemote(), this does not hand the directory to the window.
FtpAction::Script changeRemote(std::string directory)
{
    return [directory = std::move(directory)](FtpAction& action, CFtpClient& client) {
        client.changeDirectory(directory);
        if (client.workingDirectory().empty()) {
            tellUnlessLost(action, client, kNoRemoteDirectory);
            return;
        }
        list(action, client);
    };
}

FtpAction::Script enterRemote(std::string name)
{
    return [name = std::move(name)](FtpAction& action, CFtpClient& client) {
        client.changeDirectory(name);
        const std::string directory = client.workingDirectory();
        if (directory.empty()) {
            tellUnlessLost(action, client, kNoRemoteDirectory);
            return;
        }
        // Sends the server's own name for the directory, not the clicked name, and does so before
        // the new rows.
        action.enterRemoteDirectory(directory);
        list(action, client);
    };
}

FtpAction::Script download(std::string remotePath, std::string localPath, char transferType)
{
    return [remotePath = std::move(remotePath), localPath = std::move(localPath), transferType](FtpAction& action,
                                                                                                CFtpClient& client) {
        // Only an exact 'A' selects ASCII; any other letter means binary.
        transferType == 'A' ? client.setAscii() : client.setBinary();
        if (!client.retrieve(remotePath, localPath))
            showFailure(action, client);
        else if (!client.transferNote().empty())
            action.showStatus(client.transferNote()); // resumed, or why it started from zero
        // Reached after a failed download too, since part of a file may be on the local side by
        // then.
        action.refreshLocal();
    };
}

FtpAction::Script upload(std::string localPath, std::string remotePath, std::string shownName, char transferType)
{
    return [localPath = std::move(localPath), remotePath = std::move(remotePath), shownName = std::move(shownName),
            transferType](FtpAction& action, CFtpClient& client) {
        transferType == 'A' ? client.setAscii() : client.setBinary();
        if (!client.store(localPath, remotePath)) {
            // A refusal recorded by the client is explained with the shown name, and the script
            // ends without listing the remote directory again.
            if (client.uploadRefusal() != platform::LocalFileRefusal::None) {
                action.showStatus(ftpUploadRefusedStatus(shownName, client.uploadRefusal()));
                return;
            }
            showFailure(action, client);
        }
        // Listed after a failure too: the server may hold part of the file now. The failure stays
        // in the status line unless the listing fails in its turn.
        list(action, client);
    };
}

void run(FtpAction& action, CFtpClient& client)
{
    // Taken before the script runs, because the client may switch to passive during it and the
    // comparison below needs the earlier mode.
    const CFtpClient::DataMode mode = client.dataMode();
    // Any action may connect (a renewed session does): a certificate is put to the user through
    // the action that runs.
    client.setTrustQuestion([&action](const std::string& question) { return action.askTrust(question); });
    action.script(action, client);
    // The question holds a reference to this action, so it must be removed before run() returns
    // and the action can go away.
    client.setTrustQuestion({});
    if (client.connectionLost()) {
        action.loseConnection(ftpConnectionLostStatus());
        return;
    }
    // Reported only on the change itself: active before and passive after gives the message, while
    // a client that was already passive gives none. It comes after the script's own status, so it
    // is the last one the window gets.
    if (client.hasSession() && mode == CFtpClient::DataMode::Active
        && client.dataMode() == CFtpClient::DataMode::Passive)
        action.showStatus(client.fellBackOnStranger() ? ftpStrangerFallbackStatus() : ftpFallbackStatus());
}

} // namespace FtpBrowserScripts
