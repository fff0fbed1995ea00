#pragma once

#include "device/info/SnmpBer.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// SNMP version 1 messages of the MIB browser: the requests it sends and the answers it reads.
namespace snmp {

// A request with one variable binding whose value is NULL: version 0, the community, the PDU
// (GetRequest or GetNextRequest) with a four-byte request-id, error-status and error-index 0.
// `objectIdContent` is the OBJECT IDENTIFIER's content, prefix included. Lengths are one byte
// while they fit in one, as in every request a short community and Object ID make.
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
    Bytes community;
    std::uint8_t pduTag = 0;
    std::int64_t requestId = 0;
    std::int64_t errorStatus = 0;
    std::int64_t errorIndex = 0;
    // The first binding of the list; nothing when the list is empty.
    std::optional<VariableBinding> binding;

    // The answered Object ID, when the answer carries one.
    bool carriesObjectId() const { return binding && !binding->objectId.empty(); }
};

// Reads a message by its structure, so no byte of the community or the request-id can pass for
// part of the binding. Nothing when the datagram is not a whole SNMP message (cut short, a
// length that overruns its container, an element of the wrong kind). Bytes after the message
// are ignored.
std::optional<Message> parseMessage(Bytes datagram);

} // namespace snmp
