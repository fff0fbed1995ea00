#include "device/info/MibBrowseJob.h"

#include "device/info/SnmpMessage.h"
#include "device/info/SnmpObjectId.h"
#include "device/info/SnmpValue.h"
#include "device/info/MibAgentSocket.h"
#include "device/info/MibBulkBrowse.h"

#include <algorithm>
#include <new>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using snmp::ObjectId;
using Exchanged = snmp::RequestExchange::Result;

// A walk that meets a stretch of groups without answers gives up after this many moves in a row.
constexpr int kGroupMovesBeforeGivingUp = 6;
using End = MibRunEnd;

class MibBrowseEngine {
public:
    explicit MibBrowseEngine(MibBrowseJob& job) : job_(job), agent_(job), exchange_(agent_) {}

    End run()
    {
        job_.rowCount = 0;
        try {
            agent_.open();
        } catch (const std::bad_alloc&) {
            return fail(kNoSpaceForBuffer);
        }

        entered_ = snmp::parseEnteredObjectId(job_.objectIdText);
        ObjectId first = snmp::kMib2Prefix;
        first.insert(first.end(), entered_.begin(), entered_.end());

        if (job_.stop.test())
            return End::Stopped;
        if (const std::optional<End> end = askAndAwait(snmp::kTagGetNextRequest, first))
            return *end;
        return snmp::isSingleFetch(job_.objectIdText) ? fetchOnce(first) : walk();
    }

    End fail(const std::string& text)
    {
        job_.errorText = text;
        return tell(WM_MIB_ERROR) ? End::Error : End::Stopped;
    }

private:
    // The probe was answered: the same Object ID once more, now as a GetRequest.
    End fetchOnce(const ObjectId& objectId)
    {
        if (const std::optional<End> end = askAndAwait(snmp::kTagGetRequest, objectId))
            return *end;
        const snmp::Message& answer = exchange_.answer();
        // noSuchName here means the agent lacks the object asked for: the user is told so.
        if (answer.errorStatus != 0)
            return fail(snmp::describeErrorAnswer(answer, asked_));
        job_.resultValueText = answer.binding ? snmp::renderValue(answer.binding->valueTag, answer.binding->value)
                                              : std::string();
        // The row is named after what was asked, so 1.1.0 stays 1.1.0.
        job_.resultObjectIdText = snmp::formatDotted(entered_);
        if (job_.stop.test())
            return End::Stopped;
        if (!tell(WM_MIB_ROW))
            return End::Stopped;
        ++job_.rowCount;
        return End::Normal;
    }

    // The walk's steps: each does its part and names the step after it.
    enum class WalkStep { JudgeAnswer, MoveToNextGroup, ShowRowAndAskNext, AwaitAnswer, AwaitLastAnswer, Done };

    struct Walk {
        // Moves to a next group in a row, each without an answer that names an object.
        int groupMoves = 0;
        // Where a walk whose answer names nothing moves on from: at first the group asked for.
        std::uint32_t group = 0;
        std::optional<ObjectId> answeredId;
        End end = End::Normal;
    };

    End walk()
    {
        Walk walk;
        walk.group = entered_.empty() ? 0 : entered_.front();
        WalkStep step = WalkStep::JudgeAnswer; // the probe's answer is the walk's first
        while (step != WalkStep::Done)
            step = takeStep(step, walk);
        return walk.end;
    }

    WalkStep takeStep(WalkStep step, Walk& walk)
    {
        switch (step) {
        case WalkStep::JudgeAnswer:
            return judgeAnswer(walk);
        case WalkStep::MoveToNextGroup:
            return moveToNextGroup(walk);
        case WalkStep::ShowRowAndAskNext:
            return showRowAndAskNext(walk);
        case WalkStep::AwaitAnswer:
            return awaitWalkAnswer(walk);
        case WalkStep::AwaitLastAnswer:
            return awaitLastAnswer(walk);
        case WalkStep::Done:
            break;
        }
        return WalkStep::Done;
    }

    static WalkStep endWalk(Walk& walk, End end)
    {
        walk.end = end;
        return WalkStep::Done;
    }

    // What the last answer names decides the next request: the object after it, or the next group.
    WalkStep judgeAnswer(Walk& walk)
    {
        walk.answeredId.reset();
        const snmp::Message& answer = exchange_.answer();
        if (answer.errorStatus != 0) {
            // A version 1 agent answers the end of its MIB view with noSuchName, echoing the
            // Object ID asked for: the walk is complete. Any other status is a failure the
            // user must be able to tell from that end; the rows before it stay.
            if (answer.errorStatus == snmp::kErrorNoSuchName)
                return endWalk(walk, End::Normal);
            return endWalk(walk, fail(snmp::describeErrorAnswer(answer, asked_)));
        }
        if (answer.carriesObjectId())
            walk.answeredId = snmp::decodeObjectId(answer.binding->objectId);
        if (walk.answeredId) {
            const ObjectId& id = *walk.answeredId;
            if (id.size() > snmp::kMib2Prefix.size() && snmp::startsWith(id, snmp::kMib2Prefix)
                && id[snmp::kMib2Prefix.size()] > 0)
                walk.group = id[snmp::kMib2Prefix.size()];
            walk.groupMoves = 0;
        }
        if (job_.stop.test())
            return endWalk(walk, End::Stopped);
        return walk.answeredId ? WalkStep::ShowRowAndAskNext : WalkStep::MoveToNextGroup;
    }

    WalkStep moveToNextGroup(Walk& walk)
    {
        if (++walk.groupMoves == kGroupMovesBeforeGivingUp)
            return endWalk(walk, End::Normal);
        ++walk.group;
        ObjectId next = snmp::kMib2Prefix;
        next.push_back(walk.group);
        ask(snmp::kTagGetNextRequest, next);
        return WalkStep::AwaitAnswer;
    }

    WalkStep showRowAndAskNext(Walk& walk)
    {
        ObjectId& answeredId = *walk.answeredId;
        // An agent that does not move forward would be asked the same forever; one that leaves
        // MIB-II has nothing more that the row names could describe.
        if (!std::lexicographical_compare(asked_.begin(), asked_.end(), answeredId.begin(), answeredId.end())
            || !snmp::startsWith(answeredId, snmp::kMib2Prefix))
            return endWalk(walk, End::Normal);
        const snmp::VariableBinding& binding = *exchange_.answer().binding;
        job_.resultValueText = snmp::renderValue(binding.valueTag, binding.value);
        job_.resultObjectIdText = snmp::formatDotted(answeredId, snmp::kMib2Prefix.size());
        if (job_.stop.test())
            return endWalk(walk, End::Stopped);
        // A plain character prefix: 1.1 also takes 1.10.0 and 1.11.2.
        const bool matches = job_.resultObjectIdText.starts_with(job_.objectIdText);
        // The next request carries the answered Object ID byte for byte. It leaves before the
        // row goes to the window, so the agent works on the next answer while the window takes
        // this one. After the last row it is still sent, but its answer only ends the walk:
        // it gets one try.
        const snmp::RetrySchedule lastTry{job_.retry.wait, 0};
        askWith(snmp::kTagGetNextRequest, std::vector<std::uint8_t>(binding.objectId.begin(), binding.objectId.end()),
                std::move(answeredId), matches ? job_.retry : lastTry);
        if (!matches)
            return WalkStep::AwaitLastAnswer;
        if (!tell(WM_MIB_ROW))
            return endWalk(walk, End::Stopped);
        ++job_.rowCount;
        return WalkStep::AwaitAnswer;
    }

    WalkStep awaitWalkAnswer(Walk& walk)
    {
        switch (exchange_.await()) {
        case Exchanged::Stopped:
            return endWalk(walk, End::Stopped);
        case Exchanged::Unanswered:
            // Silence after a move to the next group is no end of the agent: the walk moves on to
            // the group after it, as after an answer that names nothing.
            if (walk.groupMoves > 0)
                return WalkStep::MoveToNextGroup;
            return endWalk(walk, fail(kServiceNotAvailable));
        case Exchanged::Answered:
            break;
        }
        return WalkStep::JudgeAnswer;
    }

    // The request after the last matching answer is still sent and waited for; its answer is
    // not read.
    WalkStep awaitLastAnswer(Walk& walk)
    {
        if (exchange_.await() == Exchanged::Stopped)
            return endWalk(walk, End::Stopped);
        return endWalk(walk, End::Normal);
    }

    // Asks and waits: nothing once the answer has come (exchange_.answer()), otherwise how the
    // run ends (stopped, or the agent never answered).
    std::optional<End> askAndAwait(std::uint8_t pduTag, const ObjectId& objectId)
    {
        ask(pduTag, objectId);
        return awaitAnswer();
    }

    std::optional<End> awaitAnswer()
    {
        switch (exchange_.await()) {
        case Exchanged::Stopped:
            return End::Stopped;
        case Exchanged::Unanswered:
            return fail(kServiceNotAvailable);
        case Exchanged::Answered:
            break;
        }
        return std::nullopt;
    }

    void ask(std::uint8_t pduTag, const ObjectId& objectId)
    {
        askWith(pduTag, snmp::encodeObjectId(objectId), objectId, job_.retry);
    }

    // Every request gets a request-id of its own, so an answer to an earlier one is never
    // taken for its answer.
    void askWith(std::uint8_t pduTag, const std::vector<std::uint8_t>& objectIdContent, ObjectId objectId,
                 const snmp::RetrySchedule& schedule)
    {
        const std::uint32_t requestId = requestIds_.next();
        exchange_.send(snmp::buildRequest(job_.communityText, pduTag, requestId, objectIdContent), requestId, schedule);
        asked_ = std::move(objectId);
    }

    // A synchronous hand-off to the window; false when the window ended the run instead.
    bool tell(int message) { return job_.channel->request(message) != platform::StepChannel::kEnd; }

    MibBrowseJob& job_;
    MibAgentSocket agent_;
    snmp::RequestExchange exchange_;
    snmp::RequestIds requestIds_ = snmp::RequestIds::randomStart();
    ObjectId entered_;
    ObjectId asked_;
};

} // namespace

int MibBrowseThreadProc(MibBrowseJob& job)
{
    End end = End::Stopped;
    if (job.settings.version != snmp::Version::V1) {
        end = runBulkBrowse(job);
    } else {
        MibBrowseEngine engine(job);
        try {
            end = engine.run();
        } catch (const std::bad_alloc&) {
            end = engine.fail(kNoSpaceForBuffer);
        }
    } // the buffers and the socket go before the run says it has ended
    snmp::wipe(job.settings.user.authPassphrase);
    snmp::wipe(job.settings.user.privPassphrase);
    if (end == End::Stopped)
        job.done.set();
    else
        job.finished = 1;
    return 0;
}
