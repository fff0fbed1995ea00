// One request and its answer: the retry schedule, which datagram counts as the answer, the
// request-ids of a run and how an error answer is described. The agent answers on a clock of
// the test's own, so late answers are exact and nothing waits.
#include "device/info/SnmpExchange.h"
#include "device/info/SnmpObjectId.h"
#include "tests/support/SnmpTestBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using snmp_test::ByteVector;
using Clock = snmp::ExchangeTransport::Clock;
using Result = snmp::RequestExchange::Result;

namespace {

// Runs snmp::RequestExchange against ScriptedAgent, a transport whose clock moves only inside
// receive(), so schedules of several seconds finish at once and times can be compared exactly.
// Each send() that reaches the agent asks the test's script for datagrams with their delays and
// queues them by arrival; receive() hands them out while await() waits. Queue and clock last as
// long as the agent, so an answer left over from one request can turn up during the next. Further
// tests check the request-ids and the wording of error answers without an agent.
ByteVector idBytes(std::uint32_t id)
{
    return {static_cast<std::uint8_t>(id >> 24), static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 8),
            static_cast<std::uint8_t>(id)};
}

std::uint32_t requestIdOf(const ByteVector& request)
{
    // The parse result is used unchecked: `request` must be a whole message, as requestWithId()
    // builds it.
    return static_cast<std::uint32_t>(snmp::parseMessage(request)->requestId);
}

// A GetResponse to `request` naming `value` at 1.3.6.1.2.1.1.1.0; `idShift` makes it answer
// another request, `tag` another kind of PDU.
ByteVector reply(const ByteVector& request, const std::string& value, std::uint8_t errorStatus = 0, int idShift = 0,
                 std::uint8_t tag = snmp::kTagGetResponse)
{
    // Adding a negative shift to the unsigned id wraps around to the wanted value: -1 gives the id
    // before it.
    ByteVector bytes = snmp_test::response(snmp_test::text("mirlon"), idBytes(requestIdOf(request) + idShift), errorStatus,
                                           snmp_test::hex("2B 06 01 02 01 01 01 00"), snmp::kTagOctetString,
                                           snmp_test::text(value));
    // The offset is 2 + 3 + 2 + 6 and holds only while the message length takes one byte, so
    // values given here must stay short.
    bytes[13] = tag; // the PDU tag, after the version and the six-letter community
    return bytes;
}

ByteVector requestWithId(std::uint32_t id)
{
    // Asks for what follows 1.3.6.1.2.1.1; the 1.3.6.1.2.1.1.1.0 named by reply() lies below it.
    return snmp::buildRequest("mirlon", snmp::kTagGetNextRequest, id, snmp_test::hex("2B 06 01 02 01 01"));
}

// Relative to the try that caused it; send() turns the delay into a point on the agent's clock,
// kept as InFlight.
struct Delivery {
    std::chrono::milliseconds after;
    ByteVector datagram;
};

// An agent on a clock of its own. Every try that reaches it is answered as `answer` says: the
// datagrams and how long after the try each arrives. Waiting moves the clock on to the next
// arrival or to the deadline, whichever comes first.
class ScriptedAgent final : public snmp::ExchangeTransport {
public:
    using Answer = std::function<std::vector<Delivery>(const ByteVector& request, int tryIndex)>;

    explicit ScriptedAgent(Answer answer) : answer_(std::move(answer)) {}

    Clock::time_point now() const override { return now_; }

    // An unreachable agent returns before the try is recorded, so `tries` holds only what arrived,
    // while the exchange's triesSent() counts failed sends too.
    bool send(std::span<const std::uint8_t> request) override
    {
        if (!reachable)
            return false;
        // Copied because the record is read long after the span's buffer may be gone.
        const ByteVector bytes(request.begin(), request.end());
        tries.push_back({elapsed(), bytes});
        // The try is already recorded, so the index passed is size - 1: 0 for the first. It counts
        // on over all requests sent to this agent.
        for (Delivery& delivery : answer_(bytes, static_cast<int>(tries.size()) - 1))
            inFlight_.push_back({now_ + delivery.after, std::move(delivery.datagram)});
        // receive() looks only at the front, so the earliest arrival must stand there. A stable
        // sort keeps datagrams of the same instant in the order they were queued.
        std::stable_sort(inFlight_.begin(), inFlight_.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
        return true;
    }

    Outcome receive(Clock::time_point deadline, std::vector<std::uint8_t>& datagram) override
    {
        // A datagram that arrives exactly at the deadline still counts as in time; only a later
        // one leaves the deadline as the next event.
        const Clock::time_point next = inFlight_.empty() || inFlight_.front().at > deadline ? deadline : inFlight_.front().at;
        // A stop at the same instant as an arrival or the deadline wins, and the datagram stays
        // queued.
        if (stopAt && Clock::time_point{} + *stopAt <= next) {
            now_ = std::max(now_, Clock::time_point{} + *stopAt);
            return Outcome::Stopped;
        }
        // The clock never runs backwards, even when the deadline or the arrival already lies in
        // the past. It moves on before the outcome is returned, so the caller's next now() sees
        // the time that was waited.
        now_ = std::max(now_, next);
        if (inFlight_.empty() || inFlight_.front().at > deadline)
            return Outcome::TimedOut;
        // Only the front datagram is taken; later ones stay for the next call, which may belong to
        // another request.
        datagram = std::move(inFlight_.front().datagram);
        inFlight_.erase(inFlight_.begin());
        return Outcome::Datagram;
    }

    std::chrono::milliseconds elapsed() const
    {
        // The clock starts at its epoch, so this is the time since the agent was made, on the same
        // scale as stopAt.
        return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - Clock::time_point{});
    }

    struct Try {
        std::chrono::milliseconds at;
        ByteVector request;
    };
    std::vector<Try> tries;
    // When false, each send() fails at once and the script is not asked.
    bool reachable = true;
    // Counted from the agent's start, not from a request. Empty means no stop.
    std::optional<std::chrono::milliseconds> stopAt;

private:
    struct InFlight {
        Clock::time_point at;
        ByteVector datagram;
    };
    Answer answer_;
    Clock::time_point now_{};
    std::vector<InFlight> inFlight_;
};

std::string valueOf(const snmp::Message& answer)
{
    // The bytes are copied into the string, so the text outlasts the answer they are read from.
    return answer.binding ? std::string(answer.binding->value.begin(), answer.binding->value.end()) : std::string();
}

// Five retries make six tries, at 0 to 5 seconds; the last one gets its full second too, so a
// silent agent is given up after 6000 ms.
const snmp::RetrySchedule kNetSnmpDefaults{1000ms, 5};

} // namespace

TEST(SnmpRetrySchedule, IsNetSnmpsOneSecondAndFiveRetries)
{
    // Checks the defaults of the type itself; the tests below pass kNetSnmpDefaults and would not
    // notice a change there.
    const snmp::RetrySchedule schedule;
    EXPECT_EQ(schedule.wait, 1000ms);
    EXPECT_EQ(schedule.retries, 5);
}

TEST(SnmpExchange, TriesAndTheAnswerTaken)
{
    struct Case {
        const char* name;
        ScriptedAgent::Answer answer;
        Result result;
        std::vector<std::chrono::milliseconds> tries; // when each try went out
        std::chrono::milliseconds ended;              // when the exchange returned
        std::string value;                            // of the answer taken
        std::int64_t errorStatus = 0;
    };
    using R = ByteVector;
    // A row's times follow from its tries. The late answer, due at 1300 ms, falls into the second
    // try's wait and is taken because both tries carry one request-id. The last try goes out at
    // 5000 ms and is answered at 5999 ms, one before the end. A datagram that is no answer neither
    // uses up a try nor restarts the wait: the wrong id comes 5 ms after each try, yet the tries
    // stay on full seconds.
    const Case cases[] = {
        {"answered at once", [](const R& q, int) { return std::vector<Delivery>{{30ms, reply(q, "a")}}; }, Result::Answered,
         {0ms}, 30ms, "a"},
        {"answered late: the first try's answer after the second try went out",
         [](const R& q, int i) { return i == 0 ? std::vector<Delivery>{{1300ms, reply(q, "late")}} : std::vector<Delivery>{}; },
         Result::Answered, {0ms, 1000ms}, 1300ms, "late"},
        {"only the fourth try is answered",
         [](const R& q, int i) { return i == 3 ? std::vector<Delivery>{{10ms, reply(q, "4th")}} : std::vector<Delivery>{}; },
         Result::Answered, {0ms, 1000ms, 2000ms, 3000ms}, 3010ms, "4th"},
        {"the last try is answered just in time",
         [](const R& q, int i) { return i == 5 ? std::vector<Delivery>{{999ms, reply(q, "6th")}} : std::vector<Delivery>{}; },
         Result::Answered, {0ms, 1000ms, 2000ms, 3000ms, 4000ms, 5000ms}, 5999ms, "6th"},
        {"silent", [](const R&, int) { return std::vector<Delivery>{}; }, Result::Unanswered,
         {0ms, 1000ms, 2000ms, 3000ms, 4000ms, 5000ms}, 6000ms, ""},
        {"answered twice: the first copy is taken",
         [](const R& q, int) { return std::vector<Delivery>{{20ms, reply(q, "one")}, {25ms, reply(q, "two")}}; },
         Result::Answered, {0ms}, 20ms, "one"},
        {"an answer to an earlier request first, then its own",
         [](const R& q, int) { return std::vector<Delivery>{{5ms, reply(q, "earlier", 0, -1)}, {40ms, reply(q, "own")}}; },
         Result::Answered, {0ms}, 40ms, "own"},
        {"an answer to a later request id is no answer either",
         [](const R& q, int) { return std::vector<Delivery>{{5ms, reply(q, "later", 0, 1)}}; }, Result::Unanswered,
         {0ms, 1000ms, 2000ms, 3000ms, 4000ms, 5000ms}, 6000ms, ""},
        {"a request echoed back, a cut datagram and noise are passed over",
         [](const R& q, int) {
             // One byte short, so it does not parse although its request-id is right. The echo
             // before it has the right id too and fails on its PDU tag alone.
             ByteVector cut = reply(q, "cut");
             cut.pop_back();
             return std::vector<Delivery>{{1ms, reply(q, "echo", 0, 0, snmp::kTagGetNextRequest)},
                                          {2ms, cut},
                                          {3ms, snmp_test::text("noise")},
                                          {50ms, reply(q, "whole")}};
         },
         Result::Answered, {0ms}, 50ms, "whole"},
        {"an error status is an answer", [](const R& q, int) { return std::vector<Delivery>{{30ms, reply(q, "", 5)}}; },
         Result::Answered, {0ms}, 30ms, "", 5},
        {"noSuchName on the second try", [](const R& q, int i) {
             return i == 1 ? std::vector<Delivery>{{30ms, reply(q, "", 2)}} : std::vector<Delivery>{};
         },
         Result::Answered, {0ms, 1000ms}, 1030ms, "", 2},
    };
    for (const Case& c : cases) {
        // A new agent for each case: clock, queue and list of tries start from zero.
        ScriptedAgent agent(c.answer);
        snmp::RequestExchange exchange(agent);
        const ByteVector request = requestWithId(0x01234567);
        exchange.send(request, 0x01234567, kNetSnmpDefaults);
        EXPECT_EQ(exchange.await(), c.result) << c.name;
        std::vector<std::chrono::milliseconds> sentAt;
        for (const auto& attempt : agent.tries) {
            sentAt.push_back(attempt.at);
            // Equal bytes in each try are what lets an answer to an earlier try settle the
            // request.
            EXPECT_EQ(attempt.request, request) << c.name << ": every try is the same request, its id included";
        }
        EXPECT_EQ(sentAt, c.tries) << c.name;
        EXPECT_EQ(exchange.triesSent(), static_cast<int>(c.tries.size())) << c.name;
        EXPECT_EQ(agent.elapsed(), c.ended) << c.name;
        // The answer is read only after Answered; the other results have none to compare.
        if (c.result == Result::Answered) {
            EXPECT_EQ(valueOf(exchange.answer()), c.value) << c.name;
            EXPECT_EQ(exchange.answer().errorStatus, c.errorStatus) << c.name;
        }
    }
}

TEST(SnmpExchange, AnswersLeftOverFromEarlierRequestsAreDropped)
{
    // Request 1 is answered twice, the second copy arriving while request 2 waits; request 2's
    // first try is answered only after its retry went out, and that late answer arrives while
    // request 3 waits, before request 3's own.
    ScriptedAgent agent([](const ByteVector& q, int tryIndex) {
        // The index counts tries over the whole test: 0 is request 1, 1 and 2 are request 2 and
        // its retry, 3 is request 3. Request 2 goes out at 10 ms, so its first answer is due at 10
        // + 1200 = 1210 ms, after the retry sent at 1010 ms was answered at 1110 ms.
        switch (tryIndex) {
        case 0: return std::vector<Delivery>{{10ms, reply(q, "first")}, {60ms, reply(q, "first again")}};
        case 1: return std::vector<Delivery>{{1200ms, reply(q, "second, late")}};
        case 2: return std::vector<Delivery>{{100ms, reply(q, "second")}};
        default: return std::vector<Delivery>{{300ms, reply(q, "third")}};
        }
    });
    snmp::RequestExchange exchange(agent);
    snmp::RequestIds ids(0x01000010);
    std::vector<std::string> values;
    std::vector<std::uint32_t> sentIds;
    for (int request = 0; request < 3; ++request) {
        const std::uint32_t id = ids.next();
        sentIds.push_back(id);
        // One exchange serves all three requests, and each send() starts a new one. The request is
        // a temporary that is gone before await() sends its retry, so the exchange needs bytes of
        // its own.
        exchange.send(requestWithId(id), id, kNetSnmpDefaults);
        ASSERT_EQ(exchange.await(), Result::Answered) << request;
        EXPECT_EQ(exchange.answer().requestId, id) << request;
        values.push_back(valueOf(exchange.answer()));
    }
    EXPECT_EQ(values, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(sentIds, (std::vector<std::uint32_t>{0x01000010, 0x01000011, 0x01000012}));
    // Guards the indexes below: one try each for requests 1 and 3, two for request 2.
    ASSERT_EQ(agent.tries.size(), 4u);
    EXPECT_EQ(agent.tries[1].at, 10ms);
    EXPECT_EQ(agent.tries[2].at, 1010ms) << "request 2 went again after one second";
    EXPECT_EQ(agent.tries[3].at, 1110ms) << "request 3 went as soon as the retry was answered";
    EXPECT_EQ(agent.elapsed(), 1410ms) << "request 2's late answer came at 1210 ms and was passed over";
}

TEST(SnmpExchange, AStopEndsTheWaitWhereverItFalls)
{
    ScriptedAgent agent([](const ByteVector&, int) { return std::vector<Delivery>{}; });
    // Falls between the third try at 2000 ms and the fourth due at 3000 ms, so three tries have
    // gone out, and the wait ends at 2500 ms instead of running to its deadline.
    agent.stopAt = 2500ms;
    snmp::RequestExchange exchange(agent);
    exchange.send(requestWithId(0x01000001), 0x01000001, kNetSnmpDefaults);
    EXPECT_EQ(exchange.await(), Result::Stopped);
    EXPECT_EQ(agent.elapsed(), 2500ms);
    EXPECT_EQ(agent.tries.size(), 3u);
}

TEST(SnmpExchange, NothingToSendToIsUnansweredWithoutWaiting)
{
    ScriptedAgent agent([](const ByteVector& q, int) { return std::vector<Delivery>{{1ms, reply(q, "x")}}; });
    agent.reachable = false;
    snmp::RequestExchange exchange(agent);
    exchange.send(requestWithId(0x01000001), 0x01000001, kNetSnmpDefaults);
    EXPECT_EQ(exchange.await(), Result::Unanswered);
    EXPECT_EQ(agent.elapsed(), 0ms);
    // A failed send counts as a try but is not waited for, so all six are used up with the clock
    // still at 0.
    EXPECT_EQ(exchange.triesSent(), 6);
}

TEST(SnmpExchange, AScheduleWithoutRetriesSendsOnce)
{
    ScriptedAgent agent([](const ByteVector&, int) { return std::vector<Delivery>{}; });
    snmp::RequestExchange exchange(agent);
    exchange.send(requestWithId(0x01000001), 0x01000001, {1000ms, 0});
    EXPECT_EQ(exchange.await(), Result::Unanswered);
    EXPECT_EQ(agent.tries.size(), 1u);
    // Without retries the single try still gets its whole wait before the exchange gives up.
    EXPECT_EQ(agent.elapsed(), 1000ms);
}

TEST(SnmpRequestIds, CountFromTheStartAndStayPositiveInFourBytes)
{
    struct Case {
        std::uint32_t start;
        std::vector<std::uint32_t> ids;
    };
    // The ids run from 0x01000000 to 0x7FFFFFFF. There the first byte is 01 to 7F, so the INTEGER
    // takes four bytes, needs no leading 00 and is positive. One past the top would set the sign
    // bit, so it wraps to the lowest; a start outside the range is replaced by the lowest as well.
    const Case cases[] = {
        {0x01000000, {0x01000000, 0x01000001, 0x01000002}},
        {0x12345678, {0x12345678, 0x12345679, 0x1234567A}},
        {0x7FFFFFFE, {0x7FFFFFFE, 0x7FFFFFFF, 0x01000000}}, // wraps before the sign bit
        {0x00000005, {0x01000000, 0x01000001, 0x01000002}}, // below the range: its lowest
        {0x80000000, {0x01000000, 0x01000001, 0x01000002}}, // above: likewise
    };
    for (const Case& c : cases) {
        snmp::RequestIds ids(c.start);
        std::vector<std::uint32_t> got;
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            got.push_back(ids.next());
        EXPECT_EQ(got, c.ids) << std::hex << c.start;
        for (const std::uint32_t id : got) {
            const ByteVector request = requestWithId(id);
            // With the six-letter community the PDU tag is at 13, its length at 14 and the
            // request-id's tag at 15, so 16 is the id's length and 17 its first byte.
            EXPECT_EQ(request[16], 0x04) << "four bytes";
            EXPECT_NE(request[17], 0x00) << "shortest form";
            EXPECT_EQ(snmp::parseMessage(request)->requestId, static_cast<std::int64_t>(id)) << "read back positive";
        }
    }
}

TEST(SnmpRequestIds, RandomStartsLieInTheLowerHalfAndDiffer)
{
    std::vector<std::uint32_t> starts;
    for (int run = 0; run < 8; ++run) {
        // The first next() returns the start itself, so one call is enough to see it.
        const std::uint32_t start = snmp::RequestIds::randomStart().next();
        EXPECT_GE(start, snmp::RequestIds::kLowest);
        // A start in the lower half leaves over a billion ids before the count wraps.
        EXPECT_LE(start, snmp::RequestIds::kLowest + (snmp::RequestIds::kHighest - snmp::RequestIds::kLowest) / 2);
        starts.push_back(start);
    }
    std::sort(starts.begin(), starts.end());
    // After sorting, unique() leaves the distinct starts in front. Two equal starts by chance are
    // allowed; only eight equal ones fail.
    EXPECT_GT(std::unique(starts.begin(), starts.end()) - starts.begin(), 1) << "eight runs, one start";
}

TEST(SnmpErrorAnswer, NamesTheStatusAndTheObjectId)
{
    struct Case {
        std::uint8_t status;
        bool withBinding;
        std::string text;
    };
    // The Object ID is taken from the answer's binding, and the one asked is used only when there
    // is none. 18 is the last status with a name here; 19 is shown by its number.
    const Case cases[] = {
        {1, true, "tooBig at Object ID 1.3.6.1.2.1.1.1.0"},
        {2, true, "noSuchName at Object ID 1.3.6.1.2.1.1.1.0"},
        {3, true, "badValue at Object ID 1.3.6.1.2.1.1.1.0"},
        {4, true, "readOnly at Object ID 1.3.6.1.2.1.1.1.0"},
        {5, true, "genErr at Object ID 1.3.6.1.2.1.1.1.0"},
        {16, true, "authorizationError at Object ID 1.3.6.1.2.1.1.1.0"},
        {18, true, "inconsistentName at Object ID 1.3.6.1.2.1.1.1.0"},
        {19, true, "error-status 19 at Object ID 1.3.6.1.2.1.1.1.0"},
        {5, false, "genErr at Object ID 1.3.6.1.2.1.2.2.1.10.3"}, // no binding: what was asked
    };
    const snmp::ObjectId asked{1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 3};
    for (const Case& c : cases) {
        // Held in a variable because the parsed message points into it until the text is made.
        ByteVector datagram = reply(requestWithId(0x01000001), "", c.status);
        std::optional<snmp::Message> answer = snmp::parseMessage(datagram);
        ASSERT_TRUE(answer);
        // Stands for an answer whose binding list is empty.
        if (!c.withBinding)
            answer->binding.reset();
        EXPECT_EQ(snmp::describeErrorAnswer(*answer, asked), c.text);
    }
    EXPECT_EQ(snmp::errorStatusName(0), "noError");
    // A status outside the table, negative ones included, still gives a readable text.
    EXPECT_EQ(snmp::errorStatusName(-1), "error-status -1");
}
