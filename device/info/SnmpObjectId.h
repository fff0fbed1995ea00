#pragma once

#include "device/info/SnmpBer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace snmp {

// An Object ID as its arcs (1.3.6.1.2.1.1.1.0 is {1, 3, 6, 1, 2, 1, 1, 1, 0}).
using ObjectId = std::vector<std::uint32_t>;

// The MIB-II subtree every run of the browser lies under.
inline const ObjectId kMib2Prefix{1, 3, 6, 1, 2, 1};

// The Object ID the user typed below 1.3.6.1.2.1: the pieces between "." characters, each read
// as its leading decimal digits (none gives 0; more than 32 bits give the largest arc); a final
// empty piece does not count, so "1.1." is 1.1 and "" has no arcs at all.
ObjectId parseEnteredObjectId(std::string_view text);

// A scalar instance such as 1.1.0 is fetched once; anything else is walked.
bool isSingleFetch(std::string_view enteredText);

// The BER content of an OBJECT IDENTIFIER: the first two arcs in one sub-identifier
// (40 * first + second), every arc in base 128 with the high bit on all but its last byte.
// An Object ID of fewer than two arcs is completed with zeros.
std::vector<std::uint8_t> encodeObjectId(const ObjectId& arcs);

// The arcs of an OBJECT IDENTIFIER's content; nothing when the content is empty, ends inside
// a sub-identifier, or holds one beyond 32 bits.
std::optional<ObjectId> decodeObjectId(Bytes content);

// Arcs joined by "." ("1.1.0"); no arcs give "".
std::string formatDotted(const ObjectId& arcs, std::size_t firstArc = 0);

bool startsWith(const ObjectId& arcs, const ObjectId& prefix);

} // namespace snmp
