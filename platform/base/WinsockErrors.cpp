#include "platform/base/WinsockErrors.h"

#include <cerrno>

namespace platform {

int winsockErrorFromErrno(int errnoValue)
{
    switch (errnoValue) {
    case EINTR: return wsa::kInterrupted;
    case EBADF: return wsa::kBadDescriptor;
    case EACCES:
    case EPERM: return wsa::kAccessDenied;
    case EINVAL: return wsa::kInvalidArgument;
    case EMFILE:
    case ENFILE: return wsa::kTooManySockets;
    case EAGAIN: return wsa::kWouldBlock; // EWOULDBLOCK is the same number on Linux
    case EINPROGRESS: return wsa::kInProgress;
    case EALREADY: return wsa::kAlreadyInProgress;
    case ENOTSOCK: return wsa::kNotASocket;
    case EMSGSIZE: return wsa::kMessageTooLong;
    case EOPNOTSUPP: return wsa::kNotSupported;
    case EAFNOSUPPORT: return wsa::kAddressFamily;
    case EADDRINUSE: return wsa::kAddressInUse;
    case EADDRNOTAVAIL: return wsa::kAddressNotAvailable;
    case ENETDOWN: return wsa::kNetworkDown;
    case ENETUNREACH: return wsa::kNetworkUnreachable;
    case ECONNABORTED: return wsa::kConnectionAborted;
    case ECONNRESET:
    case EPIPE: return wsa::kConnectionReset;
    case ENOBUFS:
    case ENOMEM: return wsa::kNoBuffers;
    case EISCONN: return wsa::kAlreadyConnected;
    case ENOTCONN: return wsa::kNotConnected;
    case ESHUTDOWN: return wsa::kShutDown;
    case ETIMEDOUT: return wsa::kTimedOut;
    case ECONNREFUSED: return wsa::kConnectionRefused;
    case EHOSTDOWN: return wsa::kHostDown;
    case EHOSTUNREACH: return wsa::kHostUnreachable;
    default: return errnoValue;
    }
}

} // namespace platform
