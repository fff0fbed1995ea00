#pragma once

namespace platform {

// The error numbers of the handheld's socket layer, which messages show to the user.
namespace wsa {
inline constexpr int kInterrupted = 10004;       // WSAEINTR
inline constexpr int kBadDescriptor = 10009;     // WSAEBADF
inline constexpr int kAccessDenied = 10013;      // WSAEACCES
inline constexpr int kInvalidArgument = 10022;   // WSAEINVAL
inline constexpr int kTooManySockets = 10024;    // WSAEMFILE
inline constexpr int kWouldBlock = 10035;        // WSAEWOULDBLOCK
inline constexpr int kInProgress = 10036;        // WSAEINPROGRESS
inline constexpr int kAlreadyInProgress = 10037; // WSAEALREADY
inline constexpr int kNotASocket = 10038;        // WSAENOTSOCK
inline constexpr int kMessageTooLong = 10040;    // WSAEMSGSIZE
inline constexpr int kNotSupported = 10045;      // WSAEOPNOTSUPP
inline constexpr int kAddressFamily = 10047;     // WSAEAFNOSUPPORT
inline constexpr int kAddressInUse = 10048;      // WSAEADDRINUSE
inline constexpr int kAddressNotAvailable = 10049; // WSAEADDRNOTAVAIL
inline constexpr int kNetworkDown = 10050;       // WSAENETDOWN
inline constexpr int kNetworkUnreachable = 10051; // WSAENETUNREACH
inline constexpr int kConnectionAborted = 10053; // WSAECONNABORTED
inline constexpr int kConnectionReset = 10054;   // WSAECONNRESET
inline constexpr int kNoBuffers = 10055;         // WSAENOBUFS
inline constexpr int kAlreadyConnected = 10056;  // WSAEISCONN
inline constexpr int kNotConnected = 10057;      // WSAENOTCONN
inline constexpr int kShutDown = 10058;          // WSAESHUTDOWN
inline constexpr int kTimedOut = 10060;          // WSAETIMEDOUT
inline constexpr int kConnectionRefused = 10061; // WSAECONNREFUSED
inline constexpr int kHostDown = 10064;          // WSAEHOSTDOWN
inline constexpr int kHostUnreachable = 10065;   // WSAEHOSTUNREACH
inline constexpr int kHostNotFound = 11001;      // WSAHOST_NOT_FOUND: the name resolves to no address
} // namespace wsa

// The socket layer's error number for the errno of a failed socket call; errno values without
// a counterpart come back unchanged, so nothing is hidden.
int winsockErrorFromErrno(int errnoValue);

} // namespace platform
