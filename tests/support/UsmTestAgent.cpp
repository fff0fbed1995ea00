#include "tests/support/UsmTestAgent.h"

#include "device/info/SnmpObjectId.h"

#include <algorithm>

namespace {

snmp::Bytes bytesOf(const std::vector<std::uint8_t>& bytes)
{
    return snmp::Bytes(bytes.data(), bytes.size());
}

} // namespace

UsmTestAgent::ByteVector UsmTestAgent::authKey() const
{
    return snmp::localizeKey(auth, snmp::passwordToKey(auth, authPass), engineId);
}

UsmTestAgent::ByteVector UsmTestAgent::privKey() const
{
    return snmp::localizeKey(auth, snmp::passwordToKey(auth, privPass), engineId);
}

UsmTestAgent::ByteVector UsmTestAgent::message(std::int64_t msgId, std::uint8_t flags, const ByteVector& pdu,
                                               const std::string& user) const
{
    snmp::OwnedUsmParameters usm;
    usm.engineId = engineId;
    usm.engineBoots = boots;
    usm.engineTime = time;
    usm.userName.assign(user.begin(), user.end());
    ByteVector data = snmp::buildScopedPdu(bytesOf(engineId), {}, bytesOf(pdu));
    if (flags & snmp::kFlagAuth)
        usm.authParameters.assign(snmp::authParameterSize(auth), 0);
    if (flags & snmp::kFlagPriv) {
        const ByteVector key = privKey();
        auto encrypted = snmp::encryptPdu(priv, bytesOf(key), boots, time, 99, bytesOf(data));
        data = encrypted->data;
        usm.privParameters = encrypted->privParameters;
    }
    auto built = snmp::buildV3Message(msgId, flags, usm, bytesOf(data));
    if (flags & snmp::kFlagAuth) {
        const ByteVector key = authKey();
        const auto digest = snmp::messageDigest(auth, bytesOf(key), bytesOf(built.bytes));
        std::copy(digest.begin(), digest.end(), built.bytes.begin() + static_cast<std::ptrdiff_t>(built.authOffset));
    }
    return built.bytes;
}

UsmTestAgent::ByteVector UsmTestAgent::report(std::int64_t msgId, std::uint32_t counter, std::uint8_t flags) const
{
    ByteVector binding;
    snmp::appendElement(binding, snmp::kTagObjectId, snmp::encodeObjectId({1, 3, 6, 1, 6, 3, 15, 1, 1, counter, 0}));
    const std::uint8_t one[] = {0x01};
    snmp::appendElement(binding, snmp::kTagCounter32, one);
    ByteVector list;
    snmp::appendElement(list, snmp::kTagSequence, binding);
    ByteVector fields;
    snmp::appendInteger(fields, 0);
    snmp::appendInteger(fields, 0);
    snmp::appendInteger(fields, 0);
    snmp::appendElement(fields, snmp::kTagSequence, list);
    ByteVector pdu;
    snmp::appendElement(pdu, snmp::kTagReport, fields);
    return message(msgId, flags, pdu);
}

std::optional<UsmTestAgent::Request> UsmTestAgent::read(const ByteVector& datagram) const
{
    const auto message = snmp::parseV3Message(datagram);
    if (!message)
        return std::nullopt;
    Request request;
    request.msgId = message->msgId;
    request.flags = message->flags;
    request.boots = message->usm.engineBoots;
    request.time = message->usm.engineTime;
    request.user.assign(message->usm.userName.begin(), message->usm.userName.end());
    request.digestHolds = true;
    if (message->flags & snmp::kFlagAuth) {
        ByteVector zeroed = datagram;
        const auto offset = message->usm.authParameters.data() - datagram.data();
        std::fill_n(zeroed.begin() + offset, message->usm.authParameters.size(), 0);
        const ByteVector key = authKey();
        request.digestHolds = std::ranges::equal(snmp::messageDigest(auth, bytesOf(key), bytesOf(zeroed)),
                                                 message->usm.authParameters);
    }
    ByteVector scoped(message->data.begin(), message->data.end());
    if (message->encrypted) {
        const ByteVector key = privKey();
        auto plain = snmp::decryptPdu(priv, bytesOf(key), message->usm.engineBoots, message->usm.engineTime,
                                      message->usm.privParameters, message->data);
        if (!plain)
            return std::nullopt;
        scoped = *plain;
    }
    const auto pdu = snmp::parseScopedPdu(bytesOf(scoped));
    if (!pdu)
        return std::nullopt;
    snmp::appendElement(request.pdu, pdu->pdu.tag, pdu->pdu.content);
    return request;
}

UsmTestAgent::ByteVector UsmTestAgent::answer(const Request& request,
                                              const std::vector<std::pair<snmp::ObjectId, ByteVector>>& textValues) const
{
    snmp::Message asked;
    snmp::BerReader reader(bytesOf(request.pdu));
    const auto element = reader.next();
    if (element)
        snmp::parsePdu(*element, asked);
    ByteVector list;
    for (const auto& [objectId, text] : textValues) {
        ByteVector binding;
        snmp::appendElement(binding, snmp::kTagObjectId, snmp::encodeObjectId(objectId));
        snmp::appendElement(binding, snmp::kTagOctetString, bytesOf(text));
        snmp::appendElement(list, snmp::kTagSequence, binding);
    }
    ByteVector fields;
    snmp::appendInteger(fields, asked.requestId);
    snmp::appendInteger(fields, 0);
    snmp::appendInteger(fields, 0);
    snmp::appendElement(fields, snmp::kTagSequence, list);
    ByteVector pdu;
    snmp::appendElement(pdu, snmp::kTagGetResponse, fields);
    return message(request.msgId, request.flags & (snmp::kFlagAuth | snmp::kFlagPriv), pdu);
}

snmp::UsmUser opsUserOf(const UsmTestAgent& agent, snmp::SecurityLevel level)
{
    snmp::UsmUser user;
    user.name = "ops";
    user.level = level;
    user.auth = agent.auth;
    user.priv = agent.priv;
    user.authPassphrase = agent.authPass;
    user.privPassphrase = agent.privPass;
    return user;
}
