#include "platform/KernelIcmp.h"

#include "platform/ArpLookup.h"
#include "platform/IcmpHelper.h"

namespace platform {

namespace {

// Each thread echoes through its own socket where the program may open one, else through the
// helper, which all threads share.
thread_local std::unique_ptr<IcmpEchoSocket> threadSocket;
thread_local std::shared_ptr<IcmpHelper> threadHelper;
// On a thread that keeps its socket (keepSocketOnThisThread), the socket of its last openEcho,
// kept after closeEcho for its next one.
thread_local bool keepsSocket = false;
thread_local std::unique_ptr<IcmpEchoSocket> keptSocket;

// The helper, when no socket can be opened: the reason of the socket's failure is the one to
// report when there is no helper either, since the helper is only the way around it.
std::shared_ptr<IcmpHelper> helperInstead(int socketError, int* error)
{
    auto helper = IcmpHelper::shared();
    if (!helper && error)
        *error = socketError;
    return helper;
}

} // namespace

bool KernelIcmp::openEcho()
{
    if (threadSocket || (threadHelper && threadHelper->alive()))
        return true;
    if (keptSocket) {
        threadSocket = std::move(keptSocket);
        return true;
    }
    int socketError = 0;
    threadSocket = IcmpEchoSocket::open(IcmpSocketChoice::Any, &socketError);
    if (!threadSocket)
        threadHelper = helperInstead(socketError, nullptr);
    return threadSocket || threadHelper;
}

void KernelIcmp::keepSocketOnThisThread()
{
    keepsSocket = true;
}

void KernelIcmp::closeEcho()
{
    if (keepsSocket && threadSocket)
        keptSocket = std::move(threadSocket);
    threadSocket.reset();
    threadHelper.reset();
}

IcmpOutcome KernelIcmp::echo(const IcmpProbe& probe)
{
    if (threadSocket)
        return threadSocket->echo(probe);
    if (threadHelper && threadHelper->alive())
        return threadHelper->echo(probe);

    int openError = 0;
    if (auto ownSocket = IcmpEchoSocket::open(IcmpSocketChoice::Any, &openError))
        return ownSocket->echo(probe);
    if (auto helper = helperInstead(openError, &openError))
        return helper->echo(probe);
    IcmpOutcome outcome;
    outcome.kind = IcmpOutcome::Kind::Failed;
    outcome.error = openError;
    return outcome;
}

std::vector<std::uint8_t> KernelIcmp::hardwareAddress(std::uint32_t target)
{
    return lookupHardwareAddress(target);
}

} // namespace platform
