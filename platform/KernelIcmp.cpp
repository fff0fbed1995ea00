#include "platform/KernelIcmp.h"

#include "platform/ArpLookup.h"

namespace platform {

bool KernelIcmp::openEcho()
{
    std::lock_guard lock(mutex_);
    if (!socket_)
        socket_ = IcmpEchoSocket::open();
    return socket_ != nullptr;
}

void KernelIcmp::closeEcho()
{
    std::lock_guard lock(mutex_);
    socket_.reset();
}

IcmpOutcome KernelIcmp::echo(const IcmpProbe& probe)
{
    std::lock_guard lock(mutex_);
    std::unique_ptr<IcmpEchoSocket> ownSocket;
    IcmpEchoSocket* socket = socket_.get();
    int openError = 0;
    if (!socket) {
        ownSocket = IcmpEchoSocket::open(IcmpSocketChoice::Any, &openError);
        socket = ownSocket.get();
    }
    if (!socket) {
        IcmpOutcome outcome;
        outcome.kind = IcmpOutcome::Kind::Failed;
        outcome.error = openError;
        return outcome;
    }
    return socket->echo(probe);
}

std::vector<std::uint8_t> KernelIcmp::hardwareAddress(std::uint32_t target)
{
    return lookupHardwareAddress(target);
}

} // namespace platform
