#include "platform/KernelIcmp.h"

#include "platform/ArpLookup.h"

namespace platform {

namespace {

thread_local std::unique_ptr<IcmpEchoSocket> threadSocket;

} // namespace

bool KernelIcmp::openEcho()
{
    if (!threadSocket)
        threadSocket = IcmpEchoSocket::open();
    return threadSocket != nullptr;
}

void KernelIcmp::closeEcho()
{
    threadSocket.reset();
}

IcmpOutcome KernelIcmp::echo(const IcmpProbe& probe)
{
    std::unique_ptr<IcmpEchoSocket> ownSocket;
    IcmpEchoSocket* socket = threadSocket.get();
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
