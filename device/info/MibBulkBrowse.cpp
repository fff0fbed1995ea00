#include "device/info/MibBulkBrowse.h"

#include "device/info/MibAgentSocket.h"
#include "device/info/MibBrowseJob.h"
#include "device/info/SnmpBulkWalk.h"
#include "device/info/SnmpObjectId.h"
#include "device/info/SnmpUsm.h"
#include "device/info/SnmpValue.h"
#include "platform/crypto/SnmpCrypto.h"

#include <new>
#include <optional>
#include <random>
#include <vector>

namespace {

using End = MibRunEnd;
using snmp::ObjectId;
using Exchanged = snmp::RequestExchange::Result;

constexpr std::int64_t kErrorTooBig = 1;
// What one answer should carry at most: one Ethernet frame, so no answer needs fragments on its way.
constexpr std::size_t kAnswerBudget = 1400;
// The room a binding takes before any answer has told: a MIB-II Object ID and a short value.
constexpr std::size_t kFirstGuessPerBinding = 48;
// What a message carries besides its bindings (header, community or security parameters).
constexpr std::size_t kMessageOverhead = 120;

// How one request went: answered (exchange_.answer() holds it), or the run's end.
struct Asked {
    std::optional<End> end;
    bool unanswered = false;
};

class BulkBrowseEngine {
public:
    explicit BulkBrowseEngine(MibBrowseJob& job) : job_(job), agent_(job), exchange_(agent_) {}

    End run()
    {
        job_.rowCount = 0;
        agent_.open();
        entered_ = snmp::parseEnteredObjectId(job_.objectIdText);
        root_ = snmp::kMib2Prefix;
        root_.insert(root_.end(), entered_.begin(), entered_.end());
        wireVersion_ = job_.settings.version == snmp::Version::V3 ? snmp::kVersion3 : snmp::kVersion2c;

        if (job_.stop.test())
            return End::Stopped;
        if (wireVersion_ == snmp::kVersion3) {
            // The salts of the privacy IVs start anywhere, so no two runs share one.
            std::optional<std::uint64_t> salt = platform::crypto::randomNumber();
            if (!salt)
                salt = (std::uint64_t{std::random_device{}()} << 32) | std::random_device{}();
            usm_.emplace(job_.settings.user, *salt);
            if (const std::optional<End> end = discoverEngine())
                return *end;
        }
        return snmp::isSingleFetch(job_.objectIdText) ? fetchOnce() : walk();
    }

    End fail(const std::string& text)
    {
        job_.errorText = text;
        return tell(WM_MIB_ERROR) ? End::Error : End::Stopped;
    }

private:
    End fetchOnce()
    {
        if (const std::optional<End> end = ask(snmp::kTagGetRequest, 0, 0, root_))
            return *end;
        const Asked asked = awaitAnswer();
        if (asked.end)
            return *asked.end;
        if (asked.unanswered)
            return fail(unansweredText());
        const snmp::Message& answer = exchange_.answer();
        if (answer.errorStatus != 0)
            return fail(snmp::describeErrorAnswer(answer, root_));
        job_.resultValueText
            = answer.binding ? snmp::renderValue(answer.binding->valueTag, answer.binding->value) : std::string();
        job_.resultObjectIdText = snmp::formatDotted(entered_);
        if (job_.stop.test() || !tell(WM_MIB_ROW))
            return End::Stopped;
        ++job_.rowCount;
        return End::Normal;
    }

    End walk()
    {
        ObjectId from = root_;
        bool bulk = true;
        bool answeredOnce = false;
        int repetitions = snmp::repetitionsToFit(kAnswerBudget - kMessageOverhead, kFirstGuessPerBinding);
        if (const std::optional<End> end = askFrom(from, bulk, repetitions))
            return *end;
        for (;;) {
            const Asked asked = awaitAnswer();
            if (asked.end)
                return *asked.end;
            if (asked.unanswered) {
                if (answeredOnce)
                    return fail(unansweredText());
                // An agent that does not answer GetBulkRequest is walked one object at a time;
                // one that does not answer version 2c at all, in version 1. Version 3 has
                // GetBulkRequest wherever it is spoken: its silence has another cause.
                if (bulk && wireVersion_ != snmp::kVersion3) {
                    bulk = false;
                } else if (wireVersion_ == snmp::kVersion2c) {
                    wireVersion_ = snmp::kVersion1;
                } else {
                    return fail(unansweredText());
                }
                if (const std::optional<End> end = askFrom(from, bulk, repetitions))
                    return *end;
                continue;
            }
            const snmp::Message& answer = exchange_.answer();
            if (answer.errorStatus != 0) {
                if (answer.errorStatus == kErrorTooBig && bulk && repetitions > 1) {
                    repetitions /= 2;
                    if (const std::optional<End> end = askFrom(from, bulk, repetitions))
                        return *end;
                    continue;
                }
                // A version 1 agent answers the end of its MIB view so.
                if (answer.errorStatus == snmp::kErrorNoSuchName && wireVersion_ == snmp::kVersion1)
                    return End::Normal;
                return fail(snmp::describeErrorAnswer(answer, from));
            }
            answeredOnce = true;
            snmp::WalkVerdict verdict = snmp::judgeWalkAnswer(root_, from, answer.bindings);
            if (bulk && !answer.bindings.empty()) {
                const std::size_t perBinding = exchange_.answerSize() / answer.bindings.size();
                repetitions = snmp::repetitionsToFit(kAnswerBudget - kMessageOverhead, perBinding);
            }
            // The next request leaves before the rows go to the window, so the agent works on
            // the next answer while the window takes these.
            const bool goOn = verdict.next == snmp::WalkVerdict::Next::GoOn;
            if (goOn) {
                from = verdict.nextFrom;
                if (const std::optional<End> end = askFrom(from, bulk, repetitions))
                    return *end;
            }
            if (job_.stop.test())
                return End::Stopped;
            if (!verdict.rows.empty()) {
                const int count = static_cast<int>(verdict.rows.size());
                job_.resultRows = std::move(verdict.rows);
                if (!tell(WM_MIB_ROWS))
                    return End::Stopped;
                job_.rowCount += count;
            }
            if (verdict.next == snmp::WalkVerdict::Next::NotIncreasing)
                return fail(verdict.message);
            if (!goOn)
                return End::Normal;
        }
    }

    std::optional<End> askFrom(const ObjectId& from, bool bulk, int repetitions)
    {
        if (bulk)
            return ask(snmp::kTagGetBulkRequest, 0, repetitions, from);
        return ask(snmp::kTagGetNextRequest, 0, 0, from);
    }

    // Sends a request for one Object ID; awaitAnswer waits for its answer.
    std::optional<End> ask(std::uint8_t tag, std::int64_t first, std::int64_t second, const ObjectId& objectId)
    {
        pending_ = Pending{tag, first, second, snmp::encodeObjectId(objectId), 0};
        return sendPending();
    }

    std::optional<End> sendPending()
    {
        const std::uint32_t requestId = requestIds_.next();
        const std::vector<std::uint8_t> pdu = snmp::buildPdu(pending_.tag, requestId, pending_.first, pending_.second,
                                                             {snmp::Bytes(pending_.objectId)});
        if (wireVersion_ != snmp::kVersion3) {
            exchange_.send(snmp::buildCommunityMessage(wireVersion_, job_.communityText, pdu), requestId,
                           job_.retry);
            return std::nullopt;
        }
        const std::int64_t msgId = nextMsgId();
        std::optional<std::vector<std::uint8_t>> message = usm_->wrap(msgId, pdu, agent_.now());
        if (!message)
            return fail("SNMPv3: the privacy cipher is not available");
        readV3AnswersTo(msgId);
        exchange_.send(std::move(*message), requestId, job_.retry);
        return std::nullopt;
    }

    // Version 3 learns from a report of the time window or the engine and asks once more.
    Asked awaitAnswer()
    {
        for (;;) {
            switch (exchange_.await()) {
            case Exchanged::Stopped:
                return Asked{End::Stopped};
            case Exchanged::Unanswered:
                return Asked{std::nullopt, true};
            case Exchanged::Answered:
                break;
            }
            if (wireVersion_ != snmp::kVersion3)
                return Asked{};
            const snmp::Message& answer = exchange_.answer();
            if (answer.pduTag != snmp::kTagReport) {
                usm_->learn(lastAgent_, lastAuthenticated_, agent_.now());
                answeredOnce_ = true;
                return Asked{};
            }
            const snmp::UsmReport report = snmp::classifyReport(answer);
            const bool learnable
                = report == snmp::UsmReport::NotInTimeWindow || report == snmp::UsmReport::UnknownEngineId;
            if (!learnable || ++pending_.resends > 1)
                return Asked{fail(snmp::describeReport(report, usm_->userName()))};
            usm_->learn(lastAgent_, lastAuthenticated_, agent_.now());
            if (const std::optional<End> end = sendPending())
                return Asked{end};
        }
    }

    // The agent's engine, boots and time, from its report to a request that names none.
    std::optional<End> discoverEngine()
    {
        const std::int64_t msgId = nextMsgId();
        readV3AnswersTo(msgId);
        const std::uint32_t requestId = requestIds_.next();
        exchange_.send(usm_->discoveryRequest(msgId, requestId), requestId, job_.retry);
        switch (exchange_.await()) {
        case Exchanged::Stopped:
            return End::Stopped;
        case Exchanged::Unanswered:
            return fail(kServiceNotAvailable);
        case Exchanged::Answered:
            break;
        }
        if (lastAgent_.engineId.empty())
            return fail("SNMPv3: the agent names no engine");
        usm_->learn(lastAgent_, lastAuthenticated_, agent_.now());
        return std::nullopt;
    }

    void readV3AnswersTo(std::int64_t msgId)
    {
        exchange_.setReader([this, msgId](snmp::Bytes datagram, snmp::Message& answer) {
            snmp::UsmSecurityParameters agent;
            const auto unwrapped = usm_->unwrap(datagram, msgId, answer, agent);
            if (unwrapped == snmp::UsmSession::Unwrapped::BadDigest)
                badAnswer_ = "SNMPv3: wrong digest in the agent's answer (authentication passphrase or protocol)";
            else if (unwrapped == snmp::UsmSession::Unwrapped::Undecryptable)
                badAnswer_ = "SNMPv3: the agent's answer cannot be decrypted (privacy passphrase or protocol)";
            else if (unwrapped == snmp::UsmSession::Unwrapped::OutsideTimeWindow)
                badAnswer_ = "SNMPv3: the agent's answer is not in time window";
            if (unwrapped != snmp::UsmSession::Unwrapped::Ok)
                return false;
            lastAgent_ = agent;
            lastAuthenticated_ = usm_->lastAuthenticated();
            return true;
        });
    }

    // What a request that went unanswered says: an answer that failed its checks names why. An
    // agent that answered the discovery but never an encrypted request could not decrypt it:
    // agents drop such a request without a report.
    std::string unansweredText() const
    {
        if (!badAnswer_.empty())
            return badAnswer_;
        if (usm_ && !answeredOnce_ && job_.settings.user.level == snmp::SecurityLevel::AuthPriv)
            return "SNMPv3: no answer to an encrypted request (privacy passphrase or protocol)";
        return kServiceNotAvailable;
    }

    std::int64_t nextMsgId()
    {
        msgId_ = msgId_ >= 0x7FFFFFFF ? 1 : msgId_ + 1;
        return msgId_;
    }

    bool tell(int message) { return job_.channel->request(message) != platform::StepChannel::kEnd; }

    struct Pending {
        std::uint8_t tag = 0;
        std::int64_t first = 0;
        std::int64_t second = 0;
        std::vector<std::uint8_t> objectId;
        int resends = 0;
    };

    MibBrowseJob& job_;
    MibAgentSocket agent_;
    snmp::RequestExchange exchange_;
    snmp::RequestIds requestIds_ = snmp::RequestIds::randomStart();
    std::int64_t msgId_ = static_cast<std::int64_t>(snmp::RequestIds::randomStart().next());
    std::int64_t wireVersion_ = snmp::kVersion2c;
    std::optional<snmp::UsmSession> usm_;
    snmp::UsmSecurityParameters lastAgent_;
    bool lastAuthenticated_ = false; // lastAgent_ came in a message whose digest held
    std::string badAnswer_;
    bool answeredOnce_ = false; // a request after the discovery had its answer
    Pending pending_;
    ObjectId entered_;
    ObjectId root_;
};

} // namespace

MibRunEnd runBulkBrowse(MibBrowseJob& job)
{
    BulkBrowseEngine engine(job);
    try {
        return engine.run();
    } catch (const std::bad_alloc&) {
        return engine.fail(kNoSpaceForBuffer);
    }
}
