/*
 * Drives one request at a time from its first try to an answer, a stop or the last timeout, and
 * puts error answers into words. `send` stores the bytes and sends the first try; `await` then
 * loops on the transport, resending from the stored copy, so `send` has to come first. Both share
 * the try count and the deadline, which sendTry renews.
 */
#include "device/info/SnmpExchange.h"

#include "device/info/SnmpObjectId.h"

#include <random>

namespace snmp {

RequestIds::RequestIds(std::uint32_t start) : next_(start < kLowest || start > kHighest ? kLowest : start) {}

RequestIds RequestIds::randomStart()
{
    std::random_device source;
    std::uniform_int_distribution<std::uint32_t> pick(kLowest, kLowest + (kHighest - kLowest) / 2);
    return RequestIds(pick(source));
}

std::uint32_t RequestIds::next()
{
    const std::uint32_t id = next_;
    // Wraps before 0x80000000, which as four signed bytes would read back negative and match no
    // request.
    next_ = id == kHighest ? kLowest : id + 1;
    return id;
}

void RequestExchange::send(std::vector<std::uint8_t> request, std::uint32_t requestId, const RetrySchedule& schedule)
{
    request_ = std::move(request);
    requestId_ = requestId;
    schedule_ = schedule;
    triesSent_ = 0;
    sendTry();
}

void RequestExchange::sendTry()
{
    // Counted even when sending fails, so a host that cannot be reached still uses up its tries
    // and `await` ends.
    ++triesSent_;
    const bool sent = transport_.send(request_);
    // A try that could not be sent has nothing to wait for.
    deadline_ = sent ? transport_.now() + schedule_.wait : transport_.now();
}

RequestExchange::Result RequestExchange::await()
{
    // Dropped before the next receive refills `datagram_`, which the old answer's spans point
    // into.
    answer_.reset();
    for (;;) {
        switch (transport_.receive(deadline_, datagram_)) {
        case ExchangeTransport::Outcome::Stopped:
            return Result::Stopped;
        case ExchangeTransport::Outcome::TimedOut:
            // `triesSent_` includes the first try: with 5 retries the sixth timeout finds 6 > 5
            // and gives up.
            if (triesSent_ > schedule_.retries)
                return Result::Unanswered;
            sendTry();
            break;
        case ExchangeTransport::Outcome::Datagram:
            // With a reader set, parseMessage is not used at all; the reader fills a fresh Message
            // and its refusal discards whatever it wrote.
            if (reader_) {
                answer_.emplace();
                if (!reader_(datagram_, *answer_))
                    answer_.reset();
            } else {
                answer_ = parseMessage(datagram_);
            }
            if (answer_
                && ((answer_->pduTag == kTagGetResponse && answer_->requestId == requestId_)
                    || (reader_ && answer_->pduTag == kTagReport)))
                return Result::Answered;
            // The deadline stays as it was, so stray datagrams cannot stretch a try's wait.
            answer_.reset();
            break;
        }
    }
}

std::string errorStatusName(std::int64_t errorStatus)
{
    // Version 1 knows the first six; the rest come from version 2, which some agents use for
    // version 1 requests too.
    static const char* const kNames[] = {"noError",        "tooBig",           "noSuchName",      "badValue",
                                         "readOnly",       "genErr",           "noAccess",        "wrongType",
                                         "wrongLength",    "wrongEncoding",    "wrongValue",      "noCreation",
                                         "inconsistentValue", "resourceUnavailable", "commitFailed", "undoFailed",
                                         "authorizationError", "notWritable",  "inconsistentName"};
    // Both ends are checked because the number comes from the agent: 18 gives "inconsistentName",
    // 19 gives "error-status 19".
    if (errorStatus >= 0 && errorStatus < static_cast<std::int64_t>(std::size(kNames)))
        return kNames[errorStatus];
    return "error-status " + std::to_string(errorStatus);
}

std::string describeErrorAnswer(const Message& answer, const std::vector<std::uint32_t>& asked)
{
    std::optional<ObjectId> concerned;
    if (answer.carriesObjectId())
        concerned = decodeObjectId(answer.binding->objectId);
    // A name in the answer that does not decode is treated like a missing one, so the text falls
    // back to `asked`.
    return errorStatusName(answer.errorStatus) + " at Object ID " + formatDotted(concerned ? *concerned : asked);
}

} // namespace snmp
