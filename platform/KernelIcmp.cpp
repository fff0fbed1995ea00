#include "platform/KernelIcmp.h"

#include "platform/ArpLookup.h"
#include "platform/IcmpHelper.h"

namespace platform {

namespace {

// Each thread echoes through its own socket where the program may open one, else through the
// helper, which all threads share.
thread_local std::unique_ptr<IcmpEchoSocket> threadSocket;
thread_local std::shared_ptr<IcmpHelper> threadHelper;
thread_local std::unique_ptr<Icmp6EchoSocket> threadSocket6;
thread_local bool threadEchoOpen = false;
// On a thread that keeps its sockets (keepSocketOnThisThread), the sockets of its last echoes,
// kept after closeEcho for its next ones.
thread_local bool keepsSocket = false;
thread_local std::unique_ptr<IcmpEchoSocket> keptSocket;
thread_local std::unique_ptr<Icmp6EchoSocket> keptSocket6;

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
    threadEchoOpen = true;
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
    if (keepsSocket && threadSocket6)
        keptSocket6 = std::move(threadSocket6);
    threadSocket.reset();
    threadHelper.reset();
    threadSocket6.reset();
    threadEchoOpen = false;
}

bool KernelIcmp::openEcho6()
{
    threadEchoOpen = true;
    if (threadSocket6 || (threadHelper && threadHelper->alive()))
        return true;
    if (keptSocket6) {
        threadSocket6 = std::move(keptSocket6);
        return true;
    }
    int socketError = 0;
    threadSocket6 = Icmp6EchoSocket::open(IcmpSocketChoice::Any, &socketError);
    if (!threadSocket6)
        threadHelper = helperInstead(socketError, nullptr);
    return threadSocket6 || threadHelper;
}

IcmpOutcome KernelIcmp::echo6(const Icmp6Probe& probe)
{
    if (threadEchoOpen && !threadSocket6 && keptSocket6)
        threadSocket6 = std::move(keptSocket6);
    if (threadSocket6)
        return threadSocket6->echo(probe);
    if (threadHelper && threadHelper->alive())
        return threadHelper->echo6(probe);

    int openError = 0;
    if (auto socket = Icmp6EchoSocket::open(IcmpSocketChoice::Any, &openError)) {
        const IcmpOutcome outcome = socket->echo(probe);
        if (threadEchoOpen)
            threadSocket6 = std::move(socket);
        return outcome;
    }
    if (auto helper = helperInstead(openError, &openError))
        return helper->echo6(probe);
    IcmpOutcome outcome;
    outcome.kind = IcmpOutcome::Kind::Failed;
    outcome.error = openError;
    return outcome;
}

std::vector<std::uint8_t> KernelIcmp::hardwareAddress6(const Ipv6Address& target, std::uint32_t scopeId)
{
    return lookupHardwareAddress6(target, scopeId);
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
