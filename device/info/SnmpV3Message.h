#pragma once

#include "device/info/SnmpBer.h"

#include <cstdint>
#include <optional>
#include <vector>

// The layout of an SNMP version 3 message with the user-based security model: the header, the
// security parameters and the scoped PDU, plain or encrypted. What the fields mean for security
// is SnmpUsm's business; this only puts them on the wire and reads them back.
namespace snmp {

inline constexpr std::uint8_t kFlagAuth = 0x01;
inline constexpr std::uint8_t kFlagPriv = 0x02;
inline constexpr std::uint8_t kFlagReportable = 0x04;
inline constexpr std::int64_t kSecurityModelUsm = 3;
// The largest message this side takes: a whole UDP datagram over IPv4.
inline constexpr std::int64_t kOurMaxMessageSize = 65507;

struct UsmSecurityParameters {
    Bytes engineId;
    std::int64_t engineBoots = 0;
    std::int64_t engineTime = 0;
    Bytes userName;
    Bytes authParameters;
    Bytes privParameters;
};

struct V3Message {
    std::int64_t msgId = 0;
    std::int64_t maxSize = 0;
    std::uint8_t flags = 0;
    UsmSecurityParameters usm;
    // The scoped PDU's encoding (a SEQUENCE) when not encrypted, else the encrypted bytes.
    bool encrypted = false;
    Bytes data;
};

// Reads a version 3 message with the user-based security model. The spans point into
// `datagram`, so the position of the authentication parameters in it can be told.
std::optional<V3Message> parseV3Message(Bytes datagram);

struct ScopedPdu {
    Bytes contextEngineId;
    Bytes contextName;
    BerElement pdu;
};
std::optional<ScopedPdu> parseScopedPdu(Bytes encoding);
std::vector<std::uint8_t> buildScopedPdu(Bytes contextEngineId, Bytes contextName, Bytes pdu);

struct OwnedUsmParameters {
    std::vector<std::uint8_t> engineId;
    std::int64_t engineBoots = 0;
    std::int64_t engineTime = 0;
    std::vector<std::uint8_t> userName;
    std::vector<std::uint8_t> authParameters; // zeros of the digest's size while it is computed
    std::vector<std::uint8_t> privParameters;
};

struct BuiltV3Message {
    std::vector<std::uint8_t> bytes;
    // Where the authentication parameters lie in `bytes`, for the digest to be put there.
    std::size_t authOffset = 0;
};

// `data` is the scoped PDU's encoding, or the encrypted bytes when `flags` has kFlagPriv.
BuiltV3Message buildV3Message(std::int64_t msgId, std::uint8_t flags, const OwnedUsmParameters& usm, Bytes data);

} // namespace snmp
