#include "platform/base/ReadExactly.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool readExactly(int fd, std::uint8_t* into, std::size_t size, WaitClock::time_point deadline)
{
    while (size > 0) {
        if (deadline != kNoDeadline && waitForEvents(fd, POLLIN, deadline) != WaitResult::Ready)
            return false;
        const ssize_t got = ::read(fd, into, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace platform
