// An SNMP answer datagram (versions 1 and 2c) as the MIB browser reads it: the message, the
// answered Object ID as the row names it, and the value as the row shows it; a bulk answer's
// bindings as a walk judges them. A request built from what was read reads back the same.
#include "FuzzInput.h"

#include "device/info/MibOidNames.h"
#include "device/info/SnmpBulkWalk.h"
#include "device/info/SnmpMessage.h"
#include "device/info/SnmpObjectId.h"
#include "device/info/SnmpValue.h"

#include <algorithm>

namespace {

void showRow(const snmp::VariableBinding& binding)
{
    const auto arcs = snmp::decodeObjectId(binding.objectId);
    if (arcs && snmp::startsWith(*arcs, snmp::kMib2Prefix))
        nameMibRow(snmp::formatDotted(*arcs, snmp::kMib2Prefix.size()));
    const std::string value = snmp::renderValue(binding.valueTag, binding.value);
    fuzz::require(fuzz::isOneLine(value), "a rendered value is one line");
}

// The browser's own request for the answered Object ID, under the answer's community and request-id.
void rebuildRequest(const snmp::Message& message)
{
    const auto requestId = static_cast<std::uint32_t>(message.requestId);
    const std::string community(message.community.begin(), message.community.end());
    const snmp::Bytes objectId = message.binding ? message.binding->objectId : snmp::Bytes{};
    const auto request = snmp::buildRequest(community, snmp::kTagGetNextRequest, requestId, objectId);

    const auto again = snmp::parseMessage(request);
    fuzz::require(again.has_value(), "a built request parses");
    fuzz::require(again->version == 0 && again->pduTag == snmp::kTagGetNextRequest, "version and PDU survive");
    fuzz::require(std::ranges::equal(again->community, message.community), "the community survives");
    fuzz::require(again->requestId == static_cast<std::int32_t>(requestId), "the request-id survives");
    fuzz::require(again->errorStatus == 0 && again->errorIndex == 0, "a request carries no error");
    fuzz::require(again->binding && std::ranges::equal(again->binding->objectId, objectId) &&
                      again->binding->valueTag == snmp::kTagNull && again->binding->value.empty(),
                  "the Object ID survives with a NULL value");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto message = snmp::parseMessage({data, size});
    if (!message)
        return 0;
    if (message->binding)
        showRow(*message->binding);
    fuzz::require(message->bindings.empty() == !message->binding, "the first binding is the list's first");
    // A walk's verdict: every row it shows is one line, and it never goes on from where it was.
    const snmp::ObjectId root{1, 3, 6, 1, 2, 1, 2};
    const auto verdict = snmp::judgeWalkAnswer(root, root, message->bindings);
    fuzz::require(verdict.rows.size() <= message->bindings.size(), "no more rows than bindings");
    for (const snmp::WalkRow& row : verdict.rows)
        fuzz::require(fuzz::isOneLine(row.valueText), "a walk's row is one line");
    if (verdict.next == snmp::WalkVerdict::Next::GoOn)
        fuzz::require(std::ranges::lexicographical_compare(root, verdict.nextFrom), "a walk only moves forward");
    rebuildRequest(*message);
    return 0;
}
