#include "tests/support/MibFakeAgent.h"

#include "device/info/SnmpMessage.h"
#include "platform/net/Resolver.h"
#include "tests/support/SnmpTestBytes.h"

#include <chrono>

using namespace std::chrono_literals;

std::uint32_t loopbackAddress()
{
    return platform::inetAddr("127.0.0.1");
}

MibFakeAgent::MibFakeAgent()
{
    socket_.open(loopbackAddress(), 0);
    decoySocket_.open(loopbackAddress(), 0);
    port_ = socket_.localPort();
    // Started last, since the thread uses socket_ as soon as it runs.
    thread_ = std::thread([this] { serve(); });
}

MibFakeAgent::~MibFakeAgent()
{
    // The loop looks at the flag between waits of 5 or 10 ms, so an idle thread ends soon. It must
    // finish before the members it uses are destroyed.
    stopping_ = true;
    thread_.join();
}

void MibFakeAgent::set(const std::string& belowMib2, std::uint8_t tag, Bytes content)
{
    // The prefix is copied and extended, so "1.1.0" is stored as 1.3.6.1.2.1.1.1.0.
    snmp::ObjectId objectId = snmp::kMib2Prefix;
    const snmp::ObjectId below = snmp::parseEnteredObjectId(belowMib2);
    objectId.insert(objectId.end(), below.begin(), below.end());
    setFull(objectId, tag, std::move(content));
}

void MibFakeAgent::setFull(const snmp::ObjectId& objectId, std::uint8_t tag, Bytes content)
{
    std::lock_guard lock(mutex_);
    mib_[objectId] = Value{tag, std::move(content)};
}

void MibFakeAgent::setText(const std::string& belowMib2, const std::string& text)
{
    set(belowMib2, snmp::kTagOctetString, Bytes(text.begin(), text.end()));
}

void MibFakeAgent::setResponder(Responder responder)
{
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

int MibFakeAgent::answeredSoFar() const
{
    std::lock_guard lock(mutex_);
    return answered_;
}

std::vector<MibFakeAgent::Bytes> MibFakeAgent::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

MibFakeAgent::Bytes MibFakeAgent::answerTo(const Bytes& request, const snmp::ObjectId& objectId, const Value& value,
                                           std::uint8_t errorStatus, std::optional<std::uint32_t> requestId)
{
    const auto asked = snmp::parseMessage(request);
    // Without an explicit id the request's own is echoed, or 0 when the request cannot be parsed.
    // It goes out as four bytes, high byte first: 0x01020304 becomes 01 02 03 04.
    const std::uint32_t id = requestId ? *requestId : static_cast<std::uint32_t>(asked ? asked->requestId : 0);
    const Bytes idBytes{static_cast<std::uint8_t>(id >> 24), static_cast<std::uint8_t>(id >> 16),
                        static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)};
    const Bytes community = asked ? Bytes(asked->community.begin(), asked->community.end()) : Bytes{};
    return snmp_test::response(community, idBytes, errorStatus, snmp::encodeObjectId(objectId), value.tag, value.content);
}

MibFakeAgent::Bytes MibFakeAgent::v2cAnswerTo(const Bytes& request,
                                              const std::vector<std::pair<snmp::ObjectId, Value>>& bindings,
                                              std::uint8_t errorStatus)
{
    const auto asked = snmp::parseMessage(request);
    Bytes list;
    for (const auto& [objectId, value] : bindings) {
        Bytes binding;
        snmp::appendElement(binding, snmp::kTagObjectId, snmp::encodeObjectId(objectId));
        snmp::appendElement(binding, value.tag, value.content);
        snmp::appendElement(list, snmp::kTagSequence, binding);
    }
    Bytes fields;
    snmp::appendInteger(fields, asked ? asked->requestId : 0);
    snmp::appendInteger(fields, errorStatus);
    snmp::appendInteger(fields, 0);
    snmp::appendElement(fields, snmp::kTagSequence, list);
    Bytes pdu;
    snmp::appendElement(pdu, snmp::kTagGetResponse, fields);
    const std::string community = asked ? std::string(asked->community.begin(), asked->community.end()) : "";
    return snmp::buildCommunityMessage(snmp::kVersion2c, community, pdu);
}

// Runs with mutex_ held by answer(), so it must not lock. A missing object is reported by the
// binding's tag with error status 0, unlike the version 1 path, which uses the error status.
std::vector<MibFakeAgent::Bytes> MibFakeAgent::answerV2c(const Bytes& request, const snmp::Message& asked)
{
    if (onlyVersion1 || (asked.pduTag == snmp::kTagGetBulkRequest && ignoreBulk))
        return {};
    const snmp::ObjectId objectId = snmp::decodeObjectId(asked.binding->objectId).value_or(snmp::ObjectId{});
    std::vector<std::pair<snmp::ObjectId, Value>> bindings;
    if (asked.pduTag == snmp::kTagGetRequest) {
        const auto found = mib_.find(objectId);
        bindings.emplace_back(objectId, found == mib_.end() ? Value{snmp::kTagNoSuchObject, {}} : found->second);
    } else if (asked.pduTag == snmp::kTagGetNextRequest) {
        const auto found = mib_.upper_bound(objectId);
        if (found == mib_.end())
            bindings.emplace_back(objectId, Value{snmp::kTagEndOfMibView, {}});
        else
            bindings.emplace_back(found->first, found->second);
    } else if (asked.pduTag == snmp::kTagGetBulkRequest) {
        // A GetBulkRequest carries max-repetitions where other requests have the error index. With
        // tooBigAbove 10, a request for 20 gets status 1 and no bindings.
        const int repetitions = static_cast<int>(asked.errorIndex);
        if (tooBigAbove >= 0 && repetitions > tooBigAbove)
            return {v2cAnswerTo(request, {}, 1)};
        const int cut = bulkCut >= 0 ? std::min(repetitions, bulkCut.load()) : repetitions;
        snmp::ObjectId last = objectId;
        for (int i = 0; i < cut; ++i) {
            const auto found = mib_.upper_bound(last);
            if (found == mib_.end()) {
                // Each repetition past the end adds one more endOfMibView under the last name: two
                // objects left and five repetitions give two values and three ends.
                bindings.emplace_back(last, Value{snmp::kTagEndOfMibView, {}});
                continue;
            }
            bindings.emplace_back(found->first, found->second);
            last = found->first;
        }
    } else {
        return {};
    }
    return {v2cAnswerTo(request, bindings)};
}

// Fixed to version 1 and the community "mirlon"; only the request id is taken from the request.
MibFakeAgent::Bytes MibFakeAgent::emptyAnswerTo(const Bytes& request)
{
    using snmp_test::concat;
    using snmp_test::tlv;
    const auto asked = snmp::parseMessage(request);
    const std::uint32_t id = static_cast<std::uint32_t>(asked ? asked->requestId : 0);
    const Bytes idBytes{static_cast<std::uint8_t>(id >> 24), static_cast<std::uint8_t>(id >> 16),
                        static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)};
    const Bytes pdu = concat({tlv(0x02, idBytes), tlv(0x02, {0}), tlv(0x02, {0}), tlv(0x30, {})});
    return tlv(0x30, concat({tlv(0x02, {0}), tlv(0x04, snmp_test::text("mirlon")), tlv(0xA2, pdu)}));
}

std::vector<MibFakeAgent::Bytes> MibFakeAgent::answer(const Bytes& request)
{
    // Held for the whole answer, the responder's call included, so a responder must not call set,
    // requests or setResponder on this agent: it would lock the same mutex twice.
    std::lock_guard lock(mutex_);
    // Recorded before the limit is checked, so requests() also lists what went unanswered. With
    // answerLimit 2 the third request is recorded and gets no reply.
    requests_.push_back(request);
    if (answerLimit >= 0 && answered_ >= answerLimit)
        return {};
    ++answered_;
    if (responder_)
        return responder_(request);

    const auto asked = snmp::parseMessage(request);
    if (!asked || !asked->carriesObjectId()
        || std::string(asked->community.begin(), asked->community.end()) != community)
        return {};
    if (asked->version == snmp::kVersion2c)
        return answerV2c(request, *asked);
    const snmp::ObjectId objectId = snmp::decodeObjectId(asked->binding->objectId).value_or(snmp::ObjectId{});
    // Stays at the end for any other request type, which then gets noSuchName too. upper_bound
    // skips an exact match, so GetNext of a stored object returns the one after it.
    auto found = mib_.end();
    if (asked->pduTag == snmp::kTagGetRequest)
        found = mib_.find(objectId);
    else if (asked->pduTag == snmp::kTagGetNextRequest)
        found = mib_.upper_bound(objectId);
    if (found == mib_.end()) // noSuchName, echoing what was asked
        return {answerTo(request, objectId, Value{snmp::kTagNull, {}}, 2)};
    return {answerTo(request, found->first, found->second)};
}

void MibFakeAgent::serve()
{
    std::vector<std::uint8_t> buffer(65535);
    while (!stopping_) {
        const int pauseAfter = pauseAfterAnswers.load();
        // Checked before receiving, so requests sent during the pause wait in the socket and are
        // taken up once it is lifted.
        if (pauseAfter >= 0 && answeredSoFar() >= pauseAfter) {
            std::this_thread::sleep_for(5ms);
            continue;
        }
        const auto received = socket_.receive(buffer, 10ms);
        if (received.outcome != platform::DatagramSocket::Wait::Datagram)
            continue;
        const Bytes request(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(received.size));
        for (const Bytes& reply : answer(request)) {
            if (sendDecoys)
                sendDecoysBefore(request, reply, received.from);
            socket_.sendTo(reply, received.from);
        }
    }
}

void MibFakeAgent::sendDecoysBefore(const Bytes& request, const Bytes& reply, platform::DatagramPeer to)
{
    const auto parsed = snmp::parseMessage(reply);
    // A responder may send bytes that are not a message with an object; those go out without
    // decoys.
    if (!parsed || !parsed->carriesObjectId())
        return;
    const snmp::ObjectId objectId = *snmp::decodeObjectId(parsed->binding->objectId);
    const std::string text = "decoy";
    const Value decoy{snmp::kTagOctetString, Bytes(text.begin(), text.end())};
    // The right request-id from a stranger's port, then the wrong one from the agent's own.
    decoySocket_.sendTo(answerTo(request, objectId, decoy), to);
    // The XOR flips eight bits, so the id can never equal the reply's: 1 becomes 0x00FF0001.
    socket_.sendTo(answerTo(request, objectId, decoy, 0, static_cast<std::uint32_t>(parsed->requestId) ^ 0x00FF0000u), to);
}
