#include "platform/icmp/IcmpEchoSocket.h"

#include "platform/icmp/IcmpEchoFamily.h"
#include "platform/icmp/IcmpSocketSupport.h"
#include "platform/base/PollDeadline.h"
#include "platform/base/WinsockErrors.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>

namespace platform {

template <class Family>
std::unique_ptr<IcmpEchoSocket<Family>> IcmpEchoSocket<Family>::open(IcmpSocketChoice choice, int* error)
{
    const auto opened = openIcmpSocket(Family::kDomain, Family::kProtocol, choice, Family::prepare, error);
    if (!opened)
        return nullptr;
    return std::unique_ptr<IcmpEchoSocket>(new IcmpEchoSocket(opened->fd, opened->kind, opened->identifier));
}

template <class Family>
IcmpEchoSocket<Family>::IcmpEchoSocket(int fd, IcmpSocketKind kind, std::uint16_t identifier)
    : fd_(fd), kind_(kind), identifier_(identifier)
{
}

template <class Family>
IcmpEchoSocket<Family>::~IcmpEchoSocket()
{
    ::close(fd_);
}

template <class Family>
bool IcmpEchoSocket<Family>::applyOptions(const IcmpProbe& probe, IcmpOutcome& outcome)
{
    // A socket of one family cannot carry the other's address; nothing goes out.
    if (probe.destination.family() != Family::kFamily) {
        outcome.kind = IcmpOutcome::Kind::Failed;
        outcome.error = wsa::kAddressFamily;
        return false;
    }
    if (!Family::applyOptions(fd_, probe)) {
        outcome.kind = IcmpOutcome::Kind::Failed;
        outcome.error = icmpSocketFailure(errno);
        return false;
    }
    return true;
}

template <class Family>
bool IcmpEchoSocket<Family>::readRawMessage(const IcmpAddress& destination, std::uint16_t sequence,
                                            IcmpOutcome& outcome)
{
    ReceivedIcmp received;
    if (!receiveIcmp(fd_, 0, received))
        return false;
    return settleAnswer(Family::matchRaw(received, destination, identifier_, sequence), outcome);
}

template <class Family>
bool IcmpEchoSocket<Family>::readQueuedError(std::uint16_t sequence, IcmpOutcome& outcome)
{
    ReceivedIcmp received;
    // A raw socket learns of errors by reading them as packets; its error queue stays empty.
    if (kind_ == IcmpSocketKind::Raw || !receiveIcmp(fd_, MSG_ERRQUEUE, received)) {
        clearPendingError(fd_);
        return false;
    }
    return settleAnswer(Family::matchQueuedError(received, sequence), outcome);
}

template <class Family>
bool IcmpEchoSocket<Family>::readDatagramReply(std::uint16_t sequence, IcmpOutcome& outcome)
{
    ReceivedIcmp received;
    if (!receiveIcmp(fd_, 0, received))
        return false;
    return settleAnswer(Family::matchDatagramReply(received, sequence), outcome);
}

template <class Family>
bool IcmpEchoSocket<Family>::sendRequest(const IcmpProbe& probe, std::uint16_t sequence, IcmpOutcome& outcome)
{
    // The kernel puts the identifier of a datagram socket in itself.
    const auto request = Family::request(kind_ == IcmpSocketKind::Raw ? identifier_ : 0, sequence, probe.data);
    const sockaddr_storage target = Family::target(probe);
    return sendIcmp(fd_, request, reinterpret_cast<const sockaddr*>(&target), Family::kAddressLength,
                    Family::kHostUnreachableCode, outcome);
}

template <class Family>
WaitResult IcmpEchoSocket<Family>::awaitAnswer(const IcmpAddress& destination, std::uint16_t sequence,
                                               Clock::time_point deadline, IcmpOutcome& outcome)
{
    return awaitIcmpAnswer(
        fd_, deadline, [&] { return readQueuedError(sequence, outcome); },
        [&] {
            return kind_ == IcmpSocketKind::Raw ? readRawMessage(destination, sequence, outcome)
                                                : readDatagramReply(sequence, outcome);
        });
}

template <class Family>
bool IcmpEchoSocket<Family>::send(const IcmpProbe& probe, std::uint16_t sequence, IcmpOutcome& outcome)
{
    return applyOptions(probe, outcome) && sendRequest(probe, sequence, outcome);
}

template <class Family>
bool IcmpEchoSocket<Family>::nextAnswer(
    const std::function<std::optional<IcmpAddress>(std::uint16_t)>& destinationOf, std::uint16_t& sequence,
    IcmpOutcome& outcome)
{
    ReceivedIcmp received;
    while (receiveIcmp(fd_, 0, received)) {
        const auto answered = Family::answeredSequence(received.bytes, identifier_);
        const auto destination = answered ? destinationOf(*answered) : std::nullopt;
        if (destination &&
            settleAnswer(Family::matchRaw(received, *destination, identifier_, *answered), outcome)) {
            sequence = *answered;
            return true;
        }
    }
    clearPendingError(fd_);
    return false;
}

template <class Family>
IcmpOutcome IcmpEchoSocket<Family>::echo(const IcmpProbe& probe)
{
    IcmpOutcome outcome;
    if (!applyOptions(probe, outcome))
        return outcome;
    discardPending(fd_, kind_);

    const std::uint16_t sequence = nextEchoSequence();
    const auto sentAt = Clock::now();
    if (!sendRequest(probe, sequence, outcome))
        return outcome;
    const auto deadline = sentAt + std::chrono::milliseconds(probe.timeoutMs);
    settleWait(awaitAnswer(probe.destination, sequence, deadline, outcome), sentAt, outcome);
    return outcome;
}

template class IcmpEchoSocket<Ipv4Echo>;
template class IcmpEchoSocket<Ipv6Echo>;

} // namespace platform
