#pragma once

#include "platform/system/LocalFile.h"

#include <string>
#include <string_view>

// The status line's own texts of the FTP browser, beside the server's replies it shows.

// The logon reply, its line ends dropped, the session's data mode and its protection: "230 Login
// successful. (active mode)", "230 Login successful. (passive mode, protected by TLSv1.3)".
std::string ftpSessionStatus(std::string_view reply, bool passive, std::string_view tlsVersion = {},
                             bool dataProtected = false);
// The session turned passive after active mode failed.
std::string ftpFallbackStatus();
// The same, because the server's data connection came from another address and was refused.
std::string ftpStrangerFallbackStatus();
// A listing or transfer that failed: the server's reply that ended it, or, where the failure was
// on this side after a reply that did not refuse anything, what went wrong here.
std::string ftpTransferFailedStatus(std::string_view lastReply, int replyCode);
// The reply broke off or did not come: the session has ended.
std::string ftpConnectionLostStatus();
// A name that would carry a line break or NUL into a command.
std::string ftpUnsafeNameStatus(std::string_view name);
// A name from the server that would leave the local folder.
std::string ftpDownloadRefusedStatus(std::string_view name);
// Why an upload sent nothing.
std::string ftpUploadRefusedStatus(std::string_view name, platform::LocalFileRefusal why);
std::string ftpListingTooLargeStatus();

// A remote name or path for a command: no CR, LF or NUL, not empty.
bool isSafeRemoteName(std::string_view name);
