#include "device/icmp/IcmpPlatform.h"

#include "platform/ArpLookup.h"
#include "platform/IcmpEchoSocket.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace {

EchoAnswer::Kind answerKind(platform::IcmpOutcome::Kind kind)
{
    using Outcome = platform::IcmpOutcome::Kind;
    switch (kind) {
    case Outcome::Reply:
        return EchoAnswer::Kind::Reply;
    case Outcome::TimeExceeded:
        return EchoAnswer::Kind::TimeExceeded;
    case Outcome::Unreachable:
        return EchoAnswer::Kind::Unreachable;
    case Outcome::TimedOut:
        return EchoAnswer::Kind::TimedOut;
    case Outcome::Failed:
        break;
    }
    return EchoAnswer::Kind::Failed;
}

// The kernel's ICMP sockets and neighbour table. One socket serves every echo between
// openEcho and closeEcho; an echo outside that opens one for itself.
class KernelIcmpPlatform final : public IcmpPlatform {
public:
    bool openEcho() override
    {
        std::lock_guard lock(mutex_);
        if (!socket_)
            socket_ = platform::IcmpEchoSocket::open();
        return socket_ != nullptr;
    }

    void closeEcho() override
    {
        std::lock_guard lock(mutex_);
        socket_.reset();
    }

    EchoAnswer echo(const EchoAttempt& attempt) override
    {
        std::lock_guard lock(mutex_);
        std::unique_ptr<platform::IcmpEchoSocket> ownSocket;
        platform::IcmpEchoSocket* socket = socket_.get();
        int openError = 0;
        if (!socket) {
            ownSocket = platform::IcmpEchoSocket::open(platform::IcmpSocketChoice::Any, &openError);
            socket = ownSocket.get();
        }
        EchoAnswer answer;
        if (!socket) {
            answer.kind = EchoAnswer::Kind::Failed;
            answer.error = openError;
            return answer;
        }
        platform::IcmpProbe probe;
        probe.destination = attempt.destination;
        probe.ttl = attempt.ttl;
        probe.tos = attempt.tos;
        probe.flags = attempt.flags;
        probe.options = attempt.options;
        probe.data = attempt.data;
        probe.timeoutMs = attempt.timeoutMs;
        platform::IcmpOutcome outcome = socket->echo(probe);

        answer.kind = answerKind(outcome.kind);
        answer.from = outcome.from;
        answer.roundTripUs = outcome.roundTripUs;
        answer.roundTripMs = outcome.roundTripUs / 1000;
        answer.dataSize = static_cast<std::uint32_t>(outcome.data.size());
        answer.ttl = outcome.ttl;
        answer.tos = outcome.tos;
        answer.code = outcome.code;
        answer.error = outcome.error;
        answer.data = std::move(outcome.data);
        return answer;
    }

    std::vector<std::uint8_t> hardwareAddress(std::uint32_t target) override
    {
        return platform::lookupHardwareAddress(target);
    }

private:
    std::mutex mutex_;
    std::unique_ptr<platform::IcmpEchoSocket> socket_;
};

std::atomic<IcmpPlatform*> installed{nullptr};

} // namespace

IcmpPlatform& icmpPlatform()
{
    static KernelIcmpPlatform kernel;
    IcmpPlatform* platform = installed.load();
    return platform ? *platform : kernel;
}

void setIcmpPlatform(IcmpPlatform* platform)
{
    installed.store(platform);
}
