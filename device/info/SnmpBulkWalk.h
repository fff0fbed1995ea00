#pragma once

#include "device/info/SnmpMessage.h"
#include "device/info/SnmpObjectId.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// How a version 2c or 3 walk reads an answer, as net-snmp's snmpbulkwalk reads it: every binding
// inside the subtree is a row; the first outside it ends the walk; an exception value is shown
// and ends it (the further exceptions of the same answer, as many as the repetitions asked left
// over, are one end and shown once, as snmpwalk shows it); an Object ID that does not come after
// the one before it is shown and ends the walk with a message.
namespace snmp {

struct WalkRow {
    std::string objectIdText; // below 1.3.6.1.2.1: "1.1.0"
    std::string valueText;
};

struct WalkVerdict {
    enum class Next {
        GoOn,          // ask again from `nextFrom`
        LeftSubtree,   // the walk is complete
        Exception,     // an exception (endOfMibView most often) ended it
        NotIncreasing, // the agent went backwards or stood still: ended with `message`
        NothingNamed,  // the answer named no object at all: ended, as a loop would follow
    };
    std::vector<WalkRow> rows;
    Next next = Next::GoOn;
    ObjectId nextFrom;
    std::string message;
};

// `root` is the subtree walked (full Object ID), `asked` the Object ID the request started from.
WalkVerdict judgeWalkAnswer(const ObjectId& root, const ObjectId& asked, const std::vector<VariableBinding>& bindings);

// "OID not increasing: 1.3.6.1.2.1.1.3.0 >= 1.3.6.1.2.1.1.2.0", as snmpbulkwalk says it.
std::string notIncreasingMessage(const ObjectId& asked, const ObjectId& answered);

// How many repetitions a GetBulkRequest asks for: as many bindings as fit `budgetBytes` at
// `bytesPerBinding` each, at least 1 and at most kMaxRepetitions.
inline constexpr int kMaxRepetitions = 100;
int repetitionsToFit(std::size_t budgetBytes, std::size_t bytesPerBinding);

} // namespace snmp
