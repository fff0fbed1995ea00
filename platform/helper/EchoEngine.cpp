#include "platform/helper/EchoEngine.h"

#include "platform/base/WinsockErrors.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <thread>

namespace platform::icmp_helper {

namespace {

IcmpOutcome failed(int error)
{
    IcmpOutcome outcome;
    outcome.kind = IcmpOutcome::Kind::Failed;
    outcome.error = error;
    return outcome;
}

// Opens the raw socket of a family for the first echo in flight; false, with the outcome
// settled, when it cannot be opened.
template <class Socket>
bool openWhenClosed(std::unique_ptr<Socket>& socket, IcmpOutcome& outcome)
{
    if (!socket)
        socket = Socket::open(IcmpSocketChoice::RawOnly, &outcome.error);
    if (socket)
        return true;
    outcome.kind = IcmpOutcome::Kind::Failed;
    return false;
}

} // namespace

EchoEngine::EchoEngine(Answer answer)
    : answer_(std::move(answer)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      budget_(kSendsPerSecond, kSendBurst, Clock::now())
{
}

void EchoEngine::submit(RequestHeader request)
{
    const std::uint32_t identifier = request.identifier;
    const Family family = request.family();
    const std::size_t bytes = request.payloadBytes();
    bool taken = false;
    {
        std::lock_guard lock(mutex_);
        if (held_ < kMaxHeldRequests && heldBytes_ + bytes <= kMaxHeldBytes && startThread()) {
            ++held_;
            heldBytes_ += bytes;
            waiting_.push_back(std::move(request));
            taken = true;
        }
    }
    if (!taken) {
        answer_(encodeAnswer(identifier, failed(wsa::kNoBuffers), family));
        return;
    }
    wake();
}

bool EchoEngine::startThread()
{
    if (running_)
        return true;
    if (wake_ < 0)
        return false;
    try {
        std::thread([this] { run(); }).detach();
    } catch (const std::system_error&) {
        // Out of threads for now (a process limit, memory): this request fails, the next tries.
        return false;
    }
    running_ = true;
    return true;
}

void EchoEngine::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
}

void EchoEngine::run()
{
    for (;;) {
        sendWhatTheBudgetAllows();
        waitForTraffic();
        readAnswers();
        answerExpired();
        closeWhenIdle();
    }
}

void EchoEngine::sendWhatTheBudgetAllows()
{
    std::deque<RequestHeader> sending;
    {
        std::lock_guard lock(mutex_);
        const std::size_t granted = budget_.take(waiting_.size(), Clock::now());
        const auto end = waiting_.begin() + static_cast<std::ptrdiff_t>(granted);
        std::move(waiting_.begin(), end, std::back_inserter(sending));
        waiting_.erase(waiting_.begin(), end);
    }
    for (RequestHeader& request : sending)
        send(request);
}

void EchoEngine::send(RequestHeader& request)
{
    InFlight echo;
    echo.identifier = request.identifier;
    echo.family = request.family();
    echo.bytes = request.payloadBytes();
    const auto* probe = std::get_if<IcmpProbe>(&request.probe);
    const auto* probe6 = std::get_if<Icmp6Probe>(&request.probe);
    IcmpOutcome outcome;
    const bool open = probe ? openWhenClosed(socket_, outcome) : openWhenClosed(socket6_, outcome);
    const std::uint16_t sequence = freeSequence();
    echo.sentAt = Clock::now();
    const bool sent =
        open && (probe ? socket_->send(*probe, sequence, outcome) : socket6_->send(*probe6, sequence, outcome));
    if (!sent) {
        finish(echo.identifier, outcome, echo.family, echo.bytes);
        return;
    }
    if (probe)
        echo.destination = probe->destination;
    else
        echo.destination6 = probe6->destination;
    echo.expiry = deadlines_.emplace(echo.sentAt + std::chrono::milliseconds(request.timeoutMs()), sequence);
    inFlight_.emplace(sequence, echo);
}

std::uint16_t EchoEngine::freeSequence()
{
    // Fewer echoes are held than there are sequences, so a free one is always near.
    std::uint16_t sequence;
    do {
        sequence = nextSequence_++;
    } while (inFlight_.contains(sequence));
    return sequence;
}

void EchoEngine::waitForTraffic()
{
    const auto now = Clock::now();
    auto until = deadlines_.empty() ? Clock::time_point::max() : deadlines_.begin()->first;
    {
        std::lock_guard lock(mutex_);
        if (!waiting_.empty())
            until = std::min(until, budget_.nextSendAt(now));
    }
    int timeoutMs = -1;
    if (until != Clock::time_point::max())
        timeoutMs = static_cast<int>(std::max<Clock::rep>(
            0, std::chrono::ceil<std::chrono::milliseconds>(until - now).count()));
    // poll passes over a negative descriptor: without sockets only new requests wake it.
    pollfd watched[3] = {{wake_, POLLIN, 0},
                         {socket_ ? socket_->descriptor() : -1, POLLIN, 0},
                         {socket6_ ? socket6_->descriptor() : -1, POLLIN, 0}};
    if (::poll(watched, 3, timeoutMs) > 0 && (watched[0].revents & POLLIN)) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(wake_, &count, sizeof count);
    }
}

void EchoEngine::readAnswers()
{
    // Sequences are the engine's, shared by both families: a socket's answer counts only for an
    // echo of its own family.
    std::uint16_t sequence = 0;
    IcmpOutcome outcome;
    if (socket_) {
        const auto destinationOf = [this](std::uint16_t answered) -> std::optional<std::uint32_t> {
            const auto echo = inFlight_.find(answered);
            if (echo == inFlight_.end() || echo->second.family != Family::Ipv4)
                return std::nullopt;
            return echo->second.destination;
        };
        while (socket_->nextAnswer(destinationOf, sequence, outcome))
            settleAnswered(sequence, outcome);
    }
    if (socket6_) {
        const auto destinationOf = [this](std::uint16_t answered) -> std::optional<Ipv6Address> {
            const auto echo = inFlight_.find(answered);
            if (echo == inFlight_.end() || echo->second.family != Family::Ipv6)
                return std::nullopt;
            return echo->second.destination6;
        };
        while (socket6_->nextAnswer(destinationOf, sequence, outcome))
            settleAnswered(sequence, outcome);
    }
}

void EchoEngine::settleAnswered(std::uint16_t sequence, IcmpOutcome& outcome)
{
    const auto echo = inFlight_.find(sequence);
    outcome.roundTripUs = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - echo->second.sentAt).count());
    settle(echo, outcome);
    outcome = IcmpOutcome{};
}

void EchoEngine::answerExpired()
{
    const auto now = Clock::now();
    while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
        IcmpOutcome unanswered;
        unanswered.kind = IcmpOutcome::Kind::TimedOut;
        settle(inFlight_.find(deadlines_.begin()->second), unanswered);
    }
}

void EchoEngine::closeWhenIdle()
{
    if ((!socket_ && !socket6_) || !inFlight_.empty())
        return;
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) {
        socket_.reset();
        socket6_.reset();
    }
}

void EchoEngine::settle(InFlightMap::iterator echo, const IcmpOutcome& outcome)
{
    const InFlight done = echo->second;
    deadlines_.erase(done.expiry);
    inFlight_.erase(echo);
    finish(done.identifier, outcome, done.family, done.bytes);
}

void EchoEngine::finish(std::uint32_t identifier, const IcmpOutcome& outcome, Family family, std::size_t bytes)
{
    answer_(encodeAnswer(identifier, outcome, family));
    std::lock_guard lock(mutex_);
    --held_;
    heldBytes_ -= bytes;
}

} // namespace platform::icmp_helper
