#include "device/info/MibBrowseJob.h"

#include "device/info/SnmpMessage.h"
#include "device/info/SnmpObjectId.h"
#include "device/info/SnmpValue.h"
#include "device/shell/net/HostResolution.h"
#include "platform/DatagramSocket.h"
#include "platform/Resolver.h"

#include <algorithm>
#include <new>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using snmp::ObjectId;

// A walk that meets a stretch of groups without answers gives up after this many moves in a row.
constexpr int kGroupMovesBeforeGivingUp = 6;
// The largest datagram UDP can carry: no answer is cut, and none is read past.
constexpr std::size_t kReceiveBufferSize = 65535;

enum class End { Normal, Error, Stopped };

class MibBrowseEngine {
public:
    explicit MibBrowseEngine(MibBrowseJob& job) : job_(job) {}

    End run()
    {
        job_.rowCount = 0;
        try {
            receiveBuffer_.assign(kReceiveBufferSize, 0);
        } catch (const std::bad_alloc&) {
            return fail(kNoSpaceForBuffer);
        }
        // Without a socket nothing can be sent, which ends the run the way an unreachable
        // host does.
        socket_.open();

        entered_ = snmp::parseEnteredObjectId(job_.objectIdText);
        ObjectId first = snmp::kMib2Prefix;
        first.insert(first.end(), entered_.begin(), entered_.end());
        ask(snmp::kTagGetNextRequest, snmp::kFirstRequestId, first);

        if (job_.stop.test())
            return End::Stopped;
        send();
        const Wait probe = awaitAnswer(mib_timing::kProbeWait);
        if (probe == Wait::Stopped)
            return End::Stopped;
        if (probe == Wait::TimedOut)
            return fail(kServiceNotAvailable);
        return snmp::isSingleFetch(job_.objectIdText) ? fetchOnce(first) : walk();
    }

    End fail(const char* text)
    {
        job_.errorText = text;
        return tell(WM_MIB_ERROR) ? End::Error : End::Stopped;
    }

private:
    enum class Wait { Answer, TimedOut, Stopped };

    // The probe was answered: the same Object ID once more, now as a GetRequest.
    End fetchOnce(const ObjectId& objectId)
    {
        ask(snmp::kTagGetRequest, snmp::kFirstRequestId, objectId);
        send();
        const Wait wait = awaitAnswer(mib_timing::kAnswerWait);
        if (wait == Wait::Stopped)
            return End::Stopped;
        if (wait == Wait::TimedOut)
            return fail(kServiceNotAvailable);
        // noSuchName and its kin: the agent has no such object, so there is no row to show.
        if (answer_->errorStatus != 0)
            return End::Normal;
        job_.resultValueText = answer_->binding ? snmp::renderValue(answer_->binding->valueTag, answer_->binding->value)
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
        // Whether answer_ holds the answer to the request last sent.
        bool answered = true; // the probe's answer is the walk's first
        std::optional<ObjectId> answeredId;
        End end = End::Normal;
    };

    End walk()
    {
        Walk walk;
        walk.group = entered_.empty() ? 0 : entered_.front();
        WalkStep step = WalkStep::JudgeAnswer;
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
        if (walk.answered) {
            // A version 1 agent answers the end of its MIB with noSuchName, echoing the
            // Object ID asked for: going on would ask for it forever.
            if (answer_->errorStatus != 0)
                return endWalk(walk, End::Normal);
            if (answer_->carriesObjectId())
                walk.answeredId = snmp::decodeObjectId(answer_->binding->objectId);
        }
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
        ask(snmp::kTagGetNextRequest, snmp::kFollowingRequestId, next);
        send();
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
        job_.resultValueText = snmp::renderValue(answer_->binding->valueTag, answer_->binding->value);
        job_.resultObjectIdText = snmp::formatDotted(answeredId, snmp::kMib2Prefix.size());
        if (job_.stop.test())
            return endWalk(walk, End::Stopped);
        // The next request carries the answered Object ID byte for byte. It leaves before the
        // row goes to the window, so the agent works on the next answer while the window takes
        // this one.
        askFollowing(answer_->binding->objectId, std::move(answeredId));
        send();
        // A plain character prefix: 1.1 also takes 1.10.0 and 1.11.2.
        if (!job_.resultObjectIdText.starts_with(job_.objectIdText))
            return WalkStep::AwaitLastAnswer;
        if (!tell(WM_MIB_ROW))
            return endWalk(walk, End::Stopped);
        ++job_.rowCount;
        return WalkStep::AwaitAnswer;
    }

    // An answer to an object's successor gets the full wait; a group move only a probe's.
    static std::chrono::milliseconds walkWait(const Walk& walk)
    {
        return walk.groupMoves == 0 ? mib_timing::kAnswerWait : mib_timing::kProbeWait;
    }

    WalkStep awaitWalkAnswer(Walk& walk)
    {
        const Wait wait = awaitAnswer(walkWait(walk));
        if (wait == Wait::Stopped)
            return endWalk(walk, End::Stopped);
        if (wait == Wait::TimedOut && walk.groupMoves == 0)
            return endWalk(walk, fail(kServiceNotAvailable));
        walk.answered = wait == Wait::Answer;
        return WalkStep::JudgeAnswer;
    }

    // The request after the last matching answer is still sent and waited for; its answer is
    // not read.
    WalkStep awaitLastAnswer(Walk& walk)
    {
        if (awaitAnswer(walkWait(walk)) == Wait::Stopped)
            return endWalk(walk, End::Stopped);
        return endWalk(walk, End::Normal);
    }

    void ask(std::uint8_t pduTag, std::uint32_t requestId, const ObjectId& objectId)
    {
        request_ = snmp::buildRequest(job_.communityText, pduTag, requestId, snmp::encodeObjectId(objectId));
        requestId_ = requestId;
        asked_ = objectId;
    }

    void askFollowing(snmp::Bytes answeredContent, ObjectId answeredId)
    {
        request_ = snmp::buildRequest(job_.communityText, snmp::kTagGetNextRequest, snmp::kFollowingRequestId,
                                      answeredContent);
        requestId_ = snmp::kFollowingRequestId;
        asked_ = std::move(answeredId);
    }

    // The host is looked up for every request unless it is dotted text; a host that cannot be
    // found leaves nothing to send and so nothing to answer.
    void send()
    {
        std::uint32_t address = platform::inetAddr(job_.hostText);
        if (address == platform::kInAddrNone) {
            const std::optional<std::uint32_t> found = hostResolver().firstIPv4(job_.hostText);
            address = found ? *found : platform::kInAddrNone;
        }
        if (address == platform::kInAddrNone) {
            agent_.reset();
            return;
        }
        agent_ = platform::DatagramPeer{address, job_.agentPort};
        socket_.sendTo(request_, *agent_);
    }

    // Waits for the answer to the request just sent: from the agent asked, a GetResponse with
    // the request's id. Every other datagram is passed over. The stop signal is tested between
    // slices, so a stop request never waits for the agent.
    Wait awaitAnswer(std::chrono::milliseconds limit)
    {
        const Clock::time_point deadline = Clock::now() + limit;
        for (;;) {
            if (job_.stop.test())
                return Wait::Stopped;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return Wait::TimedOut;
            const auto received = socket_.receive(receiveBuffer_, std::min(left, mib_timing::kStopSlice));
            if (received.outcome == platform::DatagramSocket::Wait::Interrupted)
                return Wait::Stopped;
            if (received.outcome == platform::DatagramSocket::Wait::Failed) {
                // A socket that cannot receive will not recover; the time left is waited out
                // all the same, so the run ends when it would have without an answer.
                std::this_thread::sleep_for(std::min(left, mib_timing::kStopSlice));
                continue;
            }
            if (received.outcome != platform::DatagramSocket::Wait::Datagram || !agent_ || received.from != *agent_)
                continue;
            answer_ = snmp::parseMessage(snmp::Bytes(receiveBuffer_.data(), received.size));
            if (answer_ && answer_->pduTag == snmp::kTagGetResponse && answer_->requestId == requestId_)
                return Wait::Answer;
            answer_.reset();
        }
    }

    // A synchronous hand-off to the window; false when the window ended the run instead.
    bool tell(int message) { return job_.channel->request(message) != platform::StepChannel::kEnd; }

    MibBrowseJob& job_;
    platform::DatagramSocket socket_;
    std::vector<std::uint8_t> receiveBuffer_;
    ObjectId entered_;
    std::vector<std::uint8_t> request_;
    std::uint32_t requestId_ = 0;
    ObjectId asked_;
    std::optional<platform::DatagramPeer> agent_;
    std::optional<snmp::Message> answer_;
};

} // namespace

int MibBrowseThreadProc(MibBrowseJob& job)
{
    End end = End::Stopped;
    {
        MibBrowseEngine engine(job);
        try {
            end = engine.run();
        } catch (const std::bad_alloc&) {
            end = engine.fail(kNoSpaceForBuffer);
        }
    } // the buffers and the socket go before the run says it has ended
    if (end == End::Stopped)
        job.done.set();
    else
        job.finished = 1;
    return 0;
}
