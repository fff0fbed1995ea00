#pragma once

#include "device/info/SnmpBer.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// SNMP messages of the MIB browser: the requests it sends and the answers it reads. Versions 1
// and 2c share the community message; version 3 wraps the same PDU (SnmpV3Message.h).
namespace snmp {

// The version field on the wire.
inline constexpr std::int64_t kVersion1 = 0;
inline constexpr std::int64_t kVersion2c = 1;
inline constexpr std::int64_t kVersion3 = 3;

// A PDU whose bindings all carry NULL values: a four-byte request-id, then the two numbers that
// are error-status and error-index in every PDU but GetBulkRequest, where they are non-repeaters
// and max-repetitions. `objectIds` are OBJECT IDENTIFIER contents, prefix included.
std::vector<std::uint8_t> buildPdu(std::uint8_t pduTag, std::uint32_t requestId, std::int64_t first,
                                   std::int64_t second, const std::vector<Bytes>& objectIds);

// A community message (version 1 or 2c) around a PDU.
std::vector<std::uint8_t> buildCommunityMessage(std::int64_t version, std::string_view community, Bytes pdu);

// A version 1 request with one variable binding whose value is NULL: version 0, the community,
// the PDU (GetRequest or GetNextRequest) with a four-byte request-id, error-status and
// error-index 0. `objectIdContent` is the OBJECT IDENTIFIER's content, prefix included. Lengths
// are one byte while they fit in one, as in every request a short community and Object ID make.
std::vector<std::uint8_t> buildRequest(std::string_view community, std::uint8_t pduTag, std::uint32_t requestId,
                                       Bytes objectIdContent);

struct VariableBinding {
    Bytes objectId; // the OBJECT IDENTIFIER's content; empty when the name is not one
    std::uint8_t valueTag = 0;
    Bytes value;
};

// What an answer says. The spans point into the datagram it was read from.
struct Message {
    std::int64_t version = 0;
    Bytes community; // empty in version 3
    std::uint8_t pduTag = 0;
    std::int64_t requestId = 0;
    std::int64_t errorStatus = 0;
    std::int64_t errorIndex = 0;
    // The first binding of the list; nothing when the list is empty.
    std::optional<VariableBinding> binding;
    // Every binding of the list, in order, up to the first that is not a whole binding; a bulk
    // answer carries many.
    std::vector<VariableBinding> bindings;

    // The answered Object ID, when the answer carries one.
    bool carriesObjectId() const { return binding && !binding->objectId.empty(); }
};

// Reads a PDU's own fields and bindings into `message`; false when it is not a whole PDU.
bool parsePdu(const BerElement& pdu, Message& message);

// Reads a community message by its structure, so no byte of the community or the request-id can
// pass for part of the binding. Nothing when the datagram is not a whole SNMP message (cut short,
// a length that overruns its container, an element of the wrong kind). Bytes after the message
// are ignored.
std::optional<Message> parseMessage(Bytes datagram);

} // namespace snmp
