#pragma once

#include "platform/icmp/IcmpEchoFamily.h"
#include "platform/icmp/IcmpEchoSocket.h"
#include "platform/icmp/IcmpHelperProtocol.h"
#include "platform/helper/SendBudget.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform::icmp_helper {

// Sends the accepted echo requests from one raw socket of each family and answers each when its
// answer comes or its time-out passes. The sockets are open only while echoes are in flight, and
// their filters keep everything but their answers out of their queues. One thread of the engine's own sends,
// reads and keeps the time; it is made with the first request, and a request that finds it
// cannot be made is answered as failed (the next one tries again). The engine lives as long as
// the helper, which ends by leaving the process.
class EchoEngine {
public:
    using Answer = std::function<void(const std::vector<std::uint8_t>& bytes)>;
    // What may be taken and not yet answered; past either bound a request is answered as
    // failed with WSAENOBUFS, and nothing is sent for it.
    static constexpr std::size_t kMaxHeldRequests = 4096;
    static constexpr std::size_t kMaxHeldBytes = 8 * 1024 * 1024;
    // The budget of all helpers of the user together (SendBudget, HelperCensus.h); each engine
    // counts them at its first echo and again at most every kCensusEvery while it has echoes to
    // send, and sends nothing while the count finds none. The count reads /proc, so it is not
    // taken more often: a helper's share may lag by up to kCensusEvery behind helpers that start
    // or end.
    static constexpr double kSendsPerSecond = 4000;
    static constexpr std::size_t kSendBurst = 1024;
    static constexpr std::chrono::milliseconds kCensusEvery{1000};
    using Census = std::function<std::size_t()>;
    static std::size_t helpersOfThisUser();

    explicit EchoEngine(Answer answer, Census census = &helpersOfThisUser);
    EchoEngine(const EchoEngine&) = delete;
    EchoEngine& operator=(const EchoEngine&) = delete;

    void submit(RequestHeader request);

private:
    using Clock = std::chrono::steady_clock;
    struct InFlight {
        std::uint32_t identifier = 0;
        Family family = Family::Ipv4;
        IcmpAddress destination;
        Clock::time_point sentAt;
        std::size_t bytes = 0;
        std::multimap<Clock::time_point, std::uint16_t>::iterator expiry;
    };
    using InFlightMap = std::unordered_map<std::uint16_t, InFlight>;

    bool startThread();
    void wake();
    void run();
    void sendWhatTheBudgetAllows();
    void send(RequestHeader& request);
    void waitForTraffic();
    void readAnswers();
    // The answers waiting on one family's socket, when it is open.
    template <class Socket>
    void readAnswersOf(Socket* socket, Family family);
    void settleAnswered(std::uint16_t sequence, IcmpOutcome& outcome);
    void answerExpired();
    void closeWhenIdle();
    void settle(InFlightMap::iterator echo, const IcmpOutcome& outcome);
    void finish(std::uint32_t identifier, const IcmpOutcome& outcome, Family family, std::size_t bytes);
    std::uint16_t freeSequence();

    Answer answer_;
    int wake_;

    // Shared with the thread that reads the requests.
    std::mutex mutex_;
    std::deque<RequestHeader> waiting_;
    std::size_t held_ = 0;
    std::size_t heldBytes_ = 0;
    bool running_ = false;

    // The engine's own thread's alone.
    SendBudget budget_;
    Census census_;
    std::size_t helpers_ = 0;
    Clock::time_point nextCensusAt_{};
    std::unique_ptr<IcmpEchoSocket<Ipv4Echo>> ipv4Socket_;
    std::unique_ptr<IcmpEchoSocket<Ipv6Echo>> ipv6Socket_;
    InFlightMap inFlight_;
    std::multimap<Clock::time_point, std::uint16_t> deadlines_;
    std::uint16_t nextSequence_ = 0;
};

} // namespace platform::icmp_helper
