/*
 * Builds the status line's sentences as plain strings and keeps no state between calls. Server
 * replies pass through with their trailing line ends cut, while names are quoted with their
 * control bytes replaced. A failed transfer is worded by the client's own code where that code has
 * a sentence, and by the server's last reply otherwise.
 */
#include "device/sessions/ftp/FtpStatusTexts.h"

#include "device/sessions/ftp/FtpCommands.h"
#include "device/sessions/ftp/FtpStatusCodes.h"

namespace {

// Cuts at the end only: "230-Hi\r\n230 Done\r\n" keeps its inner line break. The result views the
// caller's bytes, so the callers here copy it into a string of their own.
std::string_view withoutLineEnds(std::string_view text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// A name as the status line shows it: its control bytes as "?", so that it stays on one line.
std::string shown(std::string_view name)
{
    std::string text;
    // Without the cast a UTF-8 byte such as 0xC3 is negative where char is signed, would compare
    // below 0x20 and turn into "?".
    for (const char c : name)
        text += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    return "\"" + text + "\"";
}

} // namespace

std::string ftpSessionStatus(std::string_view reply, bool passive, std::string_view tlsVersion, bool dataProtected)
{
    std::string status = std::string(withoutLineEnds(reply)) + (passive ? " (passive mode" : " (active mode");
    // An empty version means no TLS, and dataProtected is then not looked at. "TLSv1.3" with false
    // gives ", protected by TLSv1.3, files in clear".
    if (!tlsVersion.empty())
        status += ", protected by " + std::string(tlsVersion) + (dataProtected ? "" : ", files in clear");
    return status + ")";
}

std::string ftpFallbackStatus()
{
    return "Active mode failed: passive mode from now on";
}

std::string ftpStrangerFallbackStatus()
{
    return "Data connection from another address refused: passive mode from now on";
}

std::string ftpTransferFailedStatus(std::string_view lastReply, int replyCode)
{
    // A status of this side's own lies above every server code; the reply before it (a 200 to
    // PORT, a 229 to EPSV) did not end anything.
    switch (replyCode) {
    case FtpStatus::kUnsafeArgument:
        return "Refused: a name holds a line break or NUL";
    case FtpStatus::kDataTlsFailed:
        return "Transfer failed: the data connection could not be protected";
    case FtpStatus::kSizeMismatch:
        return "Download failed: the file's size is not the size the server gave";
    default:
        break;
    }
    // Catches the own codes without a case above, such as 5004 or 5006. It relies on kNoLocalPort
    // staying the lowest of them; a server's 550 is below it and shows the reply instead.
    if (replyCode >= FtpStatus::kNoLocalPort)
        return "Transfer failed: no data connection";
    return std::string(withoutLineEnds(lastReply));
}

std::string ftpConnectionLostStatus()
{
    return "Connection to the server lost: the next action connects again";
}

std::string ftpUnsafeNameStatus(std::string_view name)
{
    return "Refused: the name " + shown(name) + " holds a line break or NUL";
}

std::string ftpDownloadRefusedStatus(std::string_view name)
{
    return "Download refused: " + shown(name) + " is no file name of the local folder";
}

std::string ftpUploadRefusedStatus(std::string_view name, platform::LocalFileRefusal why)
{
    switch (why) {
    case platform::LocalFileRefusal::Missing:
        return "Upload refused: " + shown(name) + " does not exist";
    case platform::LocalFileRefusal::NotAFile:
        return "Upload refused: " + shown(name) + " is no regular file";
    case platform::LocalFileRefusal::Unreadable:
        return "Upload refused: " + shown(name) + " cannot be read";
    case platform::LocalFileRefusal::None:
        break;
    }
    return "Upload refused: " + shown(name);
}

std::string ftpListingTooLargeStatus()
{
    return "The listing is larger than 64 MiB and is not shown";
}

bool isSafeRemoteName(std::string_view name)
{
    return !name.empty() && isSafeFtpArgument(name);
}
