#pragma once

#include "device/info/SnmpMessage.h"
#include "device/info/SnmpObjectId.h"
#include "device/info/SnmpUsm.h"
#include "device/info/SnmpV3Message.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The agent's side of SNMP version 3 for the tests, written with the engine's own primitives:
// the messages an agent of this engine sends to user "ops", and its reading of a request.
struct UsmTestAgent {
    using ByteVector = std::vector<std::uint8_t>;

    snmp::AuthProtocol auth = snmp::AuthProtocol::Sha256;
    snmp::PrivProtocol priv = snmp::PrivProtocol::Aes128;
    ByteVector engineId{0x80, 0x00, 0x1F, 0x88, 0x80, 0x01, 0x02, 0x03, 0x04};
    std::int64_t boots = 3;
    std::int64_t time = 5000;
    std::string authPass = "auth-pass-1";
    std::string privPass = "priv-pass-2";

    ByteVector authKey() const;
    ByteVector privKey() const;

    // A message with `pdu` (a whole PDU element) at the level `flags` asks for.
    ByteVector message(std::int64_t msgId, std::uint8_t flags, const ByteVector& pdu, const std::string& user = "ops") const;
    // A Report of usmStats counter N (1 unsupportedSecLevels ... 6 decryptionErrors) with its count.
    ByteVector report(std::int64_t msgId, std::uint32_t counter, std::uint8_t flags = 0) const;

    struct Request {
        std::int64_t msgId = 0;
        std::uint8_t flags = 0;
        std::int64_t boots = 0;
        std::int64_t time = 0;
        std::string user;
        bool digestHolds = false; // or the request carries none
        ByteVector pdu;           // the PDU element, decrypted
    };
    // How this agent reads a request; nothing when it is no version 3 message or cannot be decrypted.
    std::optional<Request> read(const ByteVector& datagram) const;

    // The agent's GetResponse to `request` with these bindings, at the request's level.
    ByteVector answer(const Request& request, const std::vector<std::pair<snmp::ObjectId, ByteVector>>& textValues) const;
};

// The session's user "ops" with the agent's passphrases and protocols at `level`.
snmp::UsmUser opsUserOf(const UsmTestAgent& agent, snmp::SecurityLevel level);
