#pragma once

#include "device/info/SnmpMessage.h"

#include <chrono>
#include <functional>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One request of the MIB browser and the wait for its answer: how long each try waits, how
// often the request goes out again, and which datagram counts as the answer.
namespace snmp {

// net-snmp's defaults, so an agent that snmpwalk reaches is reached here too: one second for
// each try, and five tries more after the first.
struct RetrySchedule {
    std::chrono::milliseconds wait{1000};
    int retries = 5;
};

// The request-ids of one run: a random start, then one more for every request. Every id stays
// within 0x01000000 to 0x7FFFFFFF, so its four bytes on the wire are a positive INTEGER in the
// shortest form, and an answer read back as a signed number compares equal to it.
class RequestIds {
public:
    static constexpr std::uint32_t kLowest = 0x01000000;
    static constexpr std::uint32_t kHighest = 0x7FFFFFFF;

    explicit RequestIds(std::uint32_t start);
    // Starts somewhere in the lower half of the range, so a run never wraps in practice.
    static RequestIds randomStart();

    std::uint32_t next();

private:
    std::uint32_t next_;
};

// The socket side of an exchange, with the clock it waits by.
class ExchangeTransport {
public:
    using Clock = std::chrono::steady_clock;
    enum class Outcome { Datagram, TimedOut, Stopped };

    virtual ~ExchangeTransport() = default;
    virtual Clock::time_point now() const = 0;
    // Sends one try of a request; false when nothing could be sent (no address for the host).
    virtual bool send(std::span<const std::uint8_t> request) = 0;
    // The next datagram from the agent asked (other senders are passed over), waiting until
    // `deadline` at most. Stopped as soon as the run is asked to stop.
    virtual Outcome receive(Clock::time_point deadline, std::vector<std::uint8_t>& datagram) = 0;
};

// One request at a time: `send` puts the first try on the wire, `await` waits for the answer
// and sends the same bytes again, with the same request-id, each time a try's wait runs out.
// An answer to any try of the request counts; a datagram that is no GetResponse with the
// request's id (a late or second answer to an earlier request) is dropped.
class RequestExchange {
public:
    enum class Result { Answered, Unanswered, Stopped };

    // Reads a datagram into `answer`: false when it is no answer to the request under way.
    // Version 3 puts its own in place of the community message's.
    using Reader = std::function<bool(Bytes datagram, Message& answer)>;

    explicit RequestExchange(ExchangeTransport& transport) : transport_(transport) {}

    // A reader of its own; reports then count as answers too, whatever request-id they carry
    // (an agent that could not read the request cannot know it).
    void setReader(Reader reader) { reader_ = std::move(reader); }

    void send(std::vector<std::uint8_t> request, std::uint32_t requestId, const RetrySchedule& schedule);
    Result await();

    // The answer of the last `await` that returned Answered; its spans point into this object
    // and stay valid until the next `await`.
    const Message& answer() const { return *answer_; }
    const std::vector<std::uint8_t>& request() const { return request_; }
    int triesSent() const { return triesSent_; }
    // The size of the datagram the last answer came in.
    std::size_t answerSize() const { return datagram_.size(); }

private:
    void sendTry();

    ExchangeTransport& transport_;
    std::vector<std::uint8_t> request_;
    std::uint32_t requestId_ = 0;
    RetrySchedule schedule_;
    int triesSent_ = 0;
    ExchangeTransport::Clock::time_point deadline_;
    std::vector<std::uint8_t> datagram_;
    std::optional<Message> answer_;
    Reader reader_;
};

inline constexpr std::int64_t kErrorNoSuchName = 2;

// The name of an error-status as the SNMP standards write it ("genErr"); the number for one
// they do not name.
std::string errorStatusName(std::int64_t errorStatus);

// What the browser says about an answer with a non-zero error-status: the status's name and the
// full Object ID it concerns ("genErr at Object ID 1.3.6.1.2.1.2.2.1.10.3"). That is the
// answer's own binding where it names one, else the Object ID that was asked for.
std::string describeErrorAnswer(const Message& answer, const std::vector<std::uint32_t>& asked);

} // namespace snmp
