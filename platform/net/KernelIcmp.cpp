#include "platform/net/KernelIcmp.h"

#include "platform/icmp/IcmpEchoFamily.h"
#include "platform/icmp/IcmpEchoSocket.h"
#include "platform/net/ArpLookup.h"
#include "platform/net/IcmpHelper.h"

#include <memory>

namespace platform {

namespace {

// Each thread echoes through its own socket of each family where the program may open one, else
// through the helper, which all threads share. A thread that keeps its sockets
// (keepSocketOnThisThread) holds them from one openEcho to the next, until it ends.
template <class Family>
std::unique_ptr<IcmpEchoSocket<Family>>& threadSocket()
{
    thread_local std::unique_ptr<IcmpEchoSocket<Family>> socket;
    return socket;
}

thread_local std::shared_ptr<IcmpHelper> threadHelper;
thread_local bool keepsSocket = false;

// The helper, when no socket can be opened: the reason of the socket's failure is the one to
// report when there is no helper either, since the helper is only the way around it.
std::shared_ptr<IcmpHelper> helperInstead(int socketError, int* error)
{
    auto helper = IcmpHelper::shared();
    if (!helper && error)
        *error = socketError;
    return helper;
}

bool helperOpen()
{
    return threadHelper && threadHelper->alive();
}

// The thread's socket of one family, opened unless it or the helper is there already.
template <class Family>
bool openOnThisThread()
{
    auto& socket = threadSocket<Family>();
    if (socket || helperOpen())
        return true;
    int socketError = 0;
    socket = IcmpEchoSocket<Family>::open(IcmpSocketChoice::Any, &socketError);
    if (!socket)
        threadHelper = helperInstead(socketError, nullptr);
    return socket || threadHelper;
}

// One echo through the thread's socket of the family, else the thread's helper, else a socket of
// its own, else the helper after all.
template <class Family>
IcmpOutcome echoOnThisThread(const IcmpProbe& probe)
{
    if (const auto& socket = threadSocket<Family>())
        return socket->echo(probe);
    if (helperOpen())
        return threadHelper->echo(probe);
    int openError = 0;
    if (auto ownSocket = IcmpEchoSocket<Family>::open(IcmpSocketChoice::Any, &openError))
        return ownSocket->echo(probe);
    if (auto helper = helperInstead(openError, &openError))
        return helper->echo(probe);
    IcmpOutcome outcome;
    outcome.kind = IcmpOutcome::Kind::Failed;
    outcome.error = openError;
    return outcome;
}

} // namespace

bool KernelIcmp::openEcho(IcmpFamily family)
{
    return family == IcmpFamily::Ipv6 ? openOnThisThread<Ipv6Echo>() : openOnThisThread<Ipv4Echo>();
}

void KernelIcmp::keepSocketOnThisThread()
{
    keepsSocket = true;
}

void KernelIcmp::closeEcho()
{
    threadHelper.reset();
    if (keepsSocket)
        return;
    threadSocket<Ipv4Echo>().reset();
    threadSocket<Ipv6Echo>().reset();
}

IcmpOutcome KernelIcmp::echo(const IcmpProbe& probe)
{
    return probe.destination.isIpv6() ? echoOnThisThread<Ipv6Echo>(probe) : echoOnThisThread<Ipv4Echo>(probe);
}

std::vector<std::uint8_t> KernelIcmp::hardwareAddress(const IcmpAddress& target, std::uint32_t scopeId,
                                                      std::chrono::milliseconds wait)
{
    return target.isIpv6() ? lookupHardwareAddress(target.bytes(), scopeId, wait)
                           : lookupHardwareAddress(target.ipv4Value(), wait);
}

} // namespace platform
