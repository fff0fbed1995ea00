#include "platform/net/KernelIcmp.h"

#include "platform/net/ArpLookup.h"
#include "platform/net/IcmpHelper.h"

namespace platform {

namespace {

// Each thread echoes through its own socket of each family where the program may open one, else
// through the helper, which all threads share. A thread that keeps its sockets
// (keepSocketOnThisThread) holds them from one openEcho to the next, until it ends.
thread_local std::unique_ptr<IcmpEchoSocket> threadSocket;
thread_local std::unique_ptr<Icmp6EchoSocket> threadSocket6;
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
template <typename Socket>
bool openOnThisThread(std::unique_ptr<Socket>& socket)
{
    if (socket || helperOpen())
        return true;
    int socketError = 0;
    socket = Socket::open(IcmpSocketChoice::Any, &socketError);
    if (!socket)
        threadHelper = helperInstead(socketError, nullptr);
    return socket || threadHelper;
}

// One echo through the thread's socket of the family, else the thread's helper, else a socket of
// its own, else the helper after all.
template <typename Socket, typename Probe>
IcmpOutcome echoOnThisThread(const std::unique_ptr<Socket>& socket, const Probe& probe,
                             IcmpOutcome (IcmpHelper::*throughHelper)(const Probe&))
{
    if (socket)
        return socket->echo(probe);
    if (helperOpen())
        return ((*threadHelper).*throughHelper)(probe);
    int openError = 0;
    if (auto ownSocket = Socket::open(IcmpSocketChoice::Any, &openError))
        return ownSocket->echo(probe);
    if (auto helper = helperInstead(openError, &openError))
        return ((*helper).*throughHelper)(probe);
    IcmpOutcome outcome;
    outcome.kind = IcmpOutcome::Kind::Failed;
    outcome.error = openError;
    return outcome;
}

} // namespace

bool KernelIcmp::openEcho()
{
    return openOnThisThread(threadSocket);
}

bool KernelIcmp::openEcho6()
{
    return openOnThisThread(threadSocket6);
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
    threadSocket.reset();
    threadSocket6.reset();
}

IcmpOutcome KernelIcmp::echo(const IcmpProbe& probe)
{
    return echoOnThisThread(threadSocket, probe, &IcmpHelper::echo);
}

IcmpOutcome KernelIcmp::echo6(const Icmp6Probe& probe)
{
    return echoOnThisThread(threadSocket6, probe, &IcmpHelper::echo6);
}

std::vector<std::uint8_t> KernelIcmp::hardwareAddress(std::uint32_t target)
{
    return lookupHardwareAddress(target);
}

std::vector<std::uint8_t> KernelIcmp::hardwareAddress6(const Ipv6Address& target, std::uint32_t scopeId)
{
    return lookupHardwareAddress6(target, scopeId);
}

} // namespace platform
