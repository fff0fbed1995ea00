/*
 * Passes results from the worker to the window: a call first fills the field its message stands
 * for, then sends the message through tellWindow(), so the window finds the value in place when it
 * handles the message.
 */
#include "device/sessions/ftp/FtpAction.h"

void FtpAction::tell(const std::string& message)
{
    text = message;
    tellWindow(WM_FTP_TELL);
}

void FtpAction::showStatus(const std::string& reply)
{
    text = reply;
    tellWindow(WM_FTP_STATUS);
}

void FtpAction::beginSession(const std::string& directory)
{
    remoteDirectory = directory;
    tellWindow(WM_FTP_SESSION);
}

void FtpAction::enterRemoteDirectory(const std::string& directory)
{
    remoteDirectory = directory;
    tellWindow(WM_FTP_REMOTE_DIR);
}

void FtpAction::showRemoteListing(const std::string& listing)
{
    rows = parseFtpListing(listing);
    tellWindow(WM_FTP_REMOTE_ROWS);
}

void FtpAction::refreshLocal()
{
    tellWindow(WM_FTP_LOCAL_ROWS);
}

void FtpAction::loseConnection(const std::string& status)
{
    text = status;
    tellWindow(WM_FTP_LOST);
}

FtpTrustAnswer FtpAction::askTrust(const std::string& question)
{
    text = question;
    // Reset before asking, so that an answer left from an earlier question cannot be returned for
    // this one.
    trustAnswer = FtpTrustAnswer::Cancel;
    if (!tellWindow(WM_FTP_TRUST))
        return FtpTrustAnswer::Cancel;
    return trustAnswer;
}
