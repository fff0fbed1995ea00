#include "platform/helper/EchoEngine.h"

#include "platform/base/WinsockErrors.h"
#include "platform/helper/HelperCensus.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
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

// Sends the probe from its family's raw socket, opened for it if need be; false, with the
// outcome settled, when it could not go out.
template <class Socket>
bool sendThrough(std::unique_ptr<Socket>& socket, const IcmpProbe& probe, std::uint16_t sequence,
                 IcmpOutcome& outcome)
{
    return openWhenClosed(socket, outcome) && socket->send(probe, sequence, outcome);
}

} // namespace

EchoEngine::EchoEngine(Answer answer, Census census)
    : answer_(std::move(answer)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      budget_(kSendsPerSecond, kSendBurst, Clock::now(), 0), census_(std::move(census))
{
}

std::size_t EchoEngine::helpersOfThisUser()
{
    return helpersOfUser(::getuid());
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
    {
        std::lock_guard lock(mutex_);
        if (waiting_.empty())
            return;
    }
    // Counted without the lock: the census reads the status of every process of the user and of
    // root, and the reader thread must not wait for that to queue a request.
    const auto now = Clock::now();
    std::optional<std::size_t> counted;
    if (now >= nextCensusAt_) {
        counted = census_();
        nextCensusAt_ = Clock::now() + kCensusEvery;
    }
    std::deque<RequestHeader> sending;
    {
        std::lock_guard lock(mutex_);
        if (counted) {
            helpers_ = *counted;
            budget_.share(helpers_, now);
        }
        const std::size_t granted = helpers_ == 0 ? 0 : budget_.take(waiting_.size(), now);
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
    IcmpOutcome outcome;
    const std::uint16_t sequence = freeSequence();
    echo.sentAt = Clock::now();
    const IcmpProbe& probe = request.probe;
    const bool sent = probe.destination.isIpv6() ? sendThrough(ipv6Socket_, probe, sequence, outcome)
                                                 : sendThrough(ipv4Socket_, probe, sequence, outcome);
    if (!sent) {
        finish(echo.identifier, outcome, echo.family, echo.bytes);
        return;
    }
    echo.destination = probe.destination;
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
            until = std::min({until, helpers_ == 0 ? nextCensusAt_ : budget_.nextSendAt(now), nextCensusAt_});
    }
    int timeoutMs = -1;
    if (until != Clock::time_point::max())
        timeoutMs = static_cast<int>(std::max<Clock::rep>(
            0, std::chrono::ceil<std::chrono::milliseconds>(until - now).count()));
    // poll passes over a negative descriptor: without sockets only new requests wake it.
    pollfd watched[3] = {{wake_, POLLIN, 0},
                         {ipv4Socket_ ? ipv4Socket_->descriptor() : -1, POLLIN, 0},
                         {ipv6Socket_ ? ipv6Socket_->descriptor() : -1, POLLIN, 0}};
    if (::poll(watched, 3, timeoutMs) > 0 && (watched[0].revents & POLLIN)) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(wake_, &count, sizeof count);
    }
}

void EchoEngine::readAnswers()
{
    // Sequences are the engine's, shared by both families: a socket's answer counts only for an
    // echo of its own family.
    readAnswersOf(ipv4Socket_.get(), Family::Ipv4);
    readAnswersOf(ipv6Socket_.get(), Family::Ipv6);
}

template <class Socket>
void EchoEngine::readAnswersOf(Socket* socket, Family family)
{
    if (!socket)
        return;
    const auto destinationOf = [this, family](std::uint16_t answered) -> std::optional<IcmpAddress> {
        const auto echo = inFlight_.find(answered);
        if (echo == inFlight_.end() || echo->second.family != family)
            return std::nullopt;
        return echo->second.destination;
    };
    std::uint16_t sequence = 0;
    IcmpOutcome outcome;
    while (socket->nextAnswer(destinationOf, sequence, outcome))
        settleAnswered(sequence, outcome);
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
    if ((!ipv4Socket_ && !ipv6Socket_) || !inFlight_.empty())
        return;
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) {
        ipv4Socket_.reset();
        ipv6Socket_.reset();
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
