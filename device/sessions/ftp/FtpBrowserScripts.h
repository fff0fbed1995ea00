#pragma once

#include "device/sessions/ftp/FtpAction.h"

#include <string>

// What each action of the FTP browser does with the server, on the action's worker. The window
// decides which action runs, and reads on its own thread what the action needs (names, paths, the
// transfer type); these only talk to the client and hand the results over.
namespace FtpBrowserScripts {

// Connect, log on, read the working directory, list it. Each failure tells the user and ends.
FtpAction::Script connect(std::string host, int port, std::string user, std::string password);
FtpAction::Script disconnect();
// Lists the server's current directory.
FtpAction::Script listRemote();
// "CWD Remote": change to the typed directory and list where the server says it is.
FtpAction::Script changeRemote(std::string directory);
// Double-click on a remote row: change into it and show where the server now is.
FtpAction::Script enterRemote(std::string name);
// `transferType` is "A" or "I", as the window's buttons stood when the action started.
FtpAction::Script download(std::string remotePath, std::string localPath, char transferType);
FtpAction::Script upload(std::string localPath, std::string remotePath, std::string shownName, char transferType);

// Runs the action's script, then tells the window what became of the session meanwhile: that it
// broke off, or that it turned passive.
void run(FtpAction& action, CFtpClient& client);

} // namespace FtpBrowserScripts
