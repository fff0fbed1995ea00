#include "device/sessions/ftp/FtpSocketErrors.h"

#include <array>
#include <string_view>

namespace {

struct SocketErrorMessage {
    int code;
    std::string_view message;
};

constexpr std::array<SocketErrorMessage, 16> kMessages{{
    {10014, "\nCode Message - The lpSockAddrLen argument is incorrect. \r\n"},
    {10022, "\nCode Message - The socket is already bound to an address. \r\n"},
    {10024, "\nCode Message - No more file descriptors are available. \r\n"},
    {10038, "\nCode Message - The descriptor is a file, not a socket. \r\n"},
    {10039, "\nCode Message - A destination address is required. \r\n"},
    {10047, "\nCode Message - Addresses in the specified family cannot be used with this socket. \r\n"},
    {10048, "\nCode Message - The specified address is already in use. \r\n"},
    {10049, "\nCode Message - The specified address is not available from the local machine. \r\n"},
    {10051, "\nCode Message - The network cannot be reached from this host at this time. \r\n"},
    {10053, "\nCode Message - The virtual circuit was aborted due to timeout or other failure. \r\n"},
    {10055, "\nCode Message - No buffer space is available. The socket cannot be connected. \r\n"},
    {10056, "\nCode Message - The socket is already connected. \r\n"},
    {10057, "\nCode Message - The socket is not connected. \r\n"},
    {10060, "\nCode Message - The attempt to connect timed out without establishing a connection. \r\n"},
    {10061, "\nCode Message - The attempt to connect was forcefully rejected. \r\n"},
    // A name that resolves to nothing is no socket fault: it is told as the host it is.
    {11001, "\nCode Message - No such host is known. \r\n"},
}};

constexpr bool codesAscend()
{
    for (std::size_t i = 1; i < kMessages.size(); ++i) {
        if (kMessages[i - 1].code >= kMessages[i].code)
            return false;
    }
    return true;
}

static_assert(kMessages.size() == 16, "the client knows sixteen connect errors by name");
// Each code once, so no row hides another.
static_assert(codesAscend(), "codes ascend without repeats");

} // namespace

std::string ftpSocketErrorText(int socketErrorCode)
{
    if (socketErrorCode == 0)
        return {};
    for (const SocketErrorMessage& row : kMessages) {
        if (row.code == socketErrorCode)
            return std::string(row.message);
    }
    return "Code Message - Connect error: " + std::to_string(socketErrorCode);
}
