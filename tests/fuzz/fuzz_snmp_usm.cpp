// An SNMP version 3 answer as the MIB browser reads it: the message and its user-based security
// parameters (snmp::parseV3Message), the scoped PDU (snmp::parseScopedPdu), and the session's
// checks (snmp::UsmSession::unwrap) at each security level, with digest and decryption run on
// whatever the bytes say. A message built from what was read reads back the same.
#include "FuzzInput.h"

#include "device/info/SnmpBulkWalk.h"
#include "device/info/SnmpMessage.h"
#include "device/info/SnmpUsm.h"
#include "device/info/SnmpV3Message.h"

#include <algorithm>
#include <memory>

namespace {

snmp::UsmSession& session(snmp::SecurityLevel level)
{
    // Keys take a megabyte of hashing each: made once per level.
    static std::unique_ptr<snmp::UsmSession> sessions[3];
    auto& made = sessions[static_cast<int>(level)];
    if (!made) {
        snmp::UsmUser user;
        user.name = "ops";
        user.level = level;
        user.auth = snmp::AuthProtocol::Sha256;
        user.priv = level == snmp::SecurityLevel::AuthPriv ? snmp::PrivProtocol::Des : snmp::PrivProtocol::Aes128;
        user.authPassphrase = "fuzz-auth-pass";
        user.privPassphrase = "fuzz-priv-pass";
        made = std::make_unique<snmp::UsmSession>(user, 1);
        snmp::UsmSecurityParameters engine;
        const std::uint8_t id[] = {0x80, 0x00, 0x1F, 0x88, 0x04};
        engine.engineId = id;
        engine.engineBoots = 1;
        engine.engineTime = 100;
        made->learn(engine, true, snmp::UsmSession::Clock::now());
    }
    return *made;
}

// The message as this side would build it from the fields read: it reads back to the same fields.
void rebuild(const snmp::V3Message& message)
{
    snmp::OwnedUsmParameters usm;
    usm.engineId.assign(message.usm.engineId.begin(), message.usm.engineId.end());
    usm.engineBoots = message.usm.engineBoots;
    usm.engineTime = message.usm.engineTime;
    usm.userName.assign(message.usm.userName.begin(), message.usm.userName.end());
    usm.authParameters.assign(message.usm.authParameters.begin(), message.usm.authParameters.end());
    usm.privParameters.assign(message.usm.privParameters.begin(), message.usm.privParameters.end());
    const snmp::BuiltV3Message built = snmp::buildV3Message(message.msgId, message.flags, usm, message.data);
    const auto again = snmp::parseV3Message(built.bytes);
    fuzz::require(again.has_value(), "a built message parses");
    fuzz::require(again->msgId == message.msgId && again->flags == message.flags, "header fields survive");
    fuzz::require(std::ranges::equal(again->usm.engineId, message.usm.engineId)
                      && std::ranges::equal(again->usm.userName, message.usm.userName)
                      && std::ranges::equal(again->usm.privParameters, message.usm.privParameters)
                      && again->usm.engineBoots == message.usm.engineBoots
                      && again->usm.engineTime == message.usm.engineTime,
                  "security parameters survive");
    fuzz::require(again->usm.authParameters.data() == built.bytes.data() + built.authOffset
                      && std::ranges::equal(again->usm.authParameters, message.usm.authParameters),
                  "the digest's place is where the builder says");
    fuzz::require(std::ranges::equal(again->data, message.data), "the scoped PDU survives");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const snmp::Bytes datagram(data, size);
    if (const auto message = snmp::parseV3Message(datagram)) {
        rebuild(*message);
        if (!message->encrypted)
            if (const auto scoped = snmp::parseScopedPdu(message->data)) {
                snmp::Message pdu;
                snmp::parsePdu(scoped->pdu, pdu);
            }
    }
    for (const auto level :
         {snmp::SecurityLevel::NoAuthNoPriv, snmp::SecurityLevel::AuthNoPriv, snmp::SecurityLevel::AuthPriv}) {
        snmp::Message out;
        snmp::UsmSecurityParameters agent;
        const auto result = session(level).unwrap(datagram, 0, out, agent);
        if (result == snmp::UsmSession::Unwrapped::Ok) {
            snmp::classifyReport(out);
            const snmp::ObjectId root{1, 3, 6, 1, 2, 1};
            snmp::judgeWalkAnswer(root, root, out.bindings);
        }
    }
    return 0;
}
