/*
 * Builds the operations of an FTP browser window as scripts to be run later with an action and a
 * client. Arguments are moved into the closures, so a script does not depend on its caller's
 * strings. When run, a script drives the client, then passes reply texts, directories or listings
 * to the action. connect() must have succeeded before the other scripts can reach a server.
 */
#include "device/sessions/FtpBrowserScripts.h"

#include "device/sessions/CFtpClient.h"

namespace FtpBrowserScripts {

namespace {

constexpr char kConnectFailed[] = "Error Connecting to Server";
constexpr char kNoRemoteDirectory[] = "Error read Remote Dir";

void list(FtpAction& action, CFtpClient& client)
{
    action.showRemoteListing(client.list());
}

} // namespace

FtpAction::Script connect(std::string host, int port, std::string user, std::string password)
{
    // The lambda is mutable because it overwrites its own copy of the password, so a script object
    // serves for one logon: run again, it would send an empty password.
    return [host = std::move(host), port, user = std::move(user), password = std::move(password)](
               FtpAction& action, CFtpClient& client) mutable {
        const bool session = client.connect(host, port);
        if (!session) {
            action.tell(kConnectFailed);
            return;
        }
        // The greeting has to be shown here, since logIn() replaces the last reply with its own.
        action.showStatus(client.lastReply());
        const bool loggedOn = client.logIn(user, password);
        // Nothing keeps the password once the server has had it.
        password.assign(password.size(), '\0');
        password.clear();
        if (!loggedOn) {
            action.tell(kConnectFailed);
            return;
        }
        action.showStatus(client.lastReply());
        const std::string directory = client.workingDirectory();
        if (directory.empty()) {
            action.tell(kNoRemoteDirectory);
            return;
        }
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

FtpAction::Script changeRemote(std::string directory)
{
    return [directory = std::move(directory)](FtpAction& action, CFtpClient& client) {
        client.changeDirectory(directory);
        // The server's PWD answer decides here, not the result of the CWD: after a refused change
        // the list shows the directory the server is still in.
        if (client.workingDirectory().empty()) {
            action.tell(kNoRemoteDirectory);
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
            action.tell(kNoRemoteDirectory);
            return;
        }
        // The action gets the path the server reports, not the name asked for, so entering ".."
        // from /pub/a gives it /pub.
        action.enterRemoteDirectory(directory);
        list(action, client);
    };
}

FtpAction::Script download(std::string remotePath, std::string localPath)
{
    return [remotePath = std::move(remotePath), localPath = std::move(localPath)](FtpAction& action,
                                                                                  CFtpClient& client) {
        client.retrieve(remotePath, localPath);
        action.refreshLocal();
    };
}

FtpAction::Script upload(std::string localPath, std::string remotePath)
{
    return [localPath = std::move(localPath), remotePath = std::move(remotePath)](FtpAction& action,
                                                                                  CFtpClient& client) {
        client.store(localPath, remotePath);
        list(action, client);
    };
}

} // namespace FtpBrowserScripts
