#include "platform/net/SocketLayer.h"

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

bool socketLayerWorks()
{
    // Lets tests see the refusal without taking sockets away from the process.
    if (std::getenv("SONDEL_SIMULATE_SOCKET_FAILURE"))
        return false;
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (probe < 0)
        return false;
    ::close(probe);
    return true;
}

} // namespace platform
