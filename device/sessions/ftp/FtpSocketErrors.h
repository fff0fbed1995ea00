#pragma once

#include <string>

// The message shown after a failed connect to an FTP server, by the socket layer's
// (Winsock-numbered) error code: the known codes have a sentence each, with the leading line
// feed and the trailing " \r\n" of every client message; 0 shows nothing; any other code is
// shown as "Code Message - Connect error: " and its number.
std::string ftpSocketErrorText(int socketErrorCode);
