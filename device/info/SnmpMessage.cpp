#include "device/info/SnmpMessage.h"

namespace snmp {

namespace {

// The request-id always takes four bytes, as the browser has always sent it.
void appendRequestId(std::vector<std::uint8_t>& out, std::uint32_t requestId)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(requestId >> 24), static_cast<std::uint8_t>(requestId >> 16),
                                   static_cast<std::uint8_t>(requestId >> 8), static_cast<std::uint8_t>(requestId)};
    appendElement(out, kTagInteger, bytes);
}

std::optional<std::int64_t> readInteger(BerReader& reader)
{
    const std::optional<BerElement> element = reader.next(kTagInteger);
    if (!element)
        return std::nullopt;
    return decodeSigned(element->content);
}

} // namespace

std::vector<std::uint8_t> buildRequest(std::string_view community, std::uint8_t pduTag, std::uint32_t requestId,
                                       Bytes objectIdContent)
{
    static constexpr std::uint8_t kZero[] = {0x00};

    std::vector<std::uint8_t> binding;
    appendElement(binding, kTagObjectId, objectIdContent);
    appendElement(binding, kTagNull, {});
    std::vector<std::uint8_t> bindingList;
    appendElement(bindingList, kTagSequence, binding);

    std::vector<std::uint8_t> pdu;
    appendRequestId(pdu, requestId);
    appendElement(pdu, kTagInteger, kZero); // error-status
    appendElement(pdu, kTagInteger, kZero); // error-index
    appendElement(pdu, kTagSequence, bindingList);

    std::vector<std::uint8_t> message;
    appendElement(message, kTagInteger, kZero); // version 1 is sent as 0
    appendElement(message, kTagOctetString,
                  Bytes(reinterpret_cast<const std::uint8_t*>(community.data()), community.size()));
    appendElement(message, pduTag, pdu);

    std::vector<std::uint8_t> request;
    request.reserve(message.size() + 4);
    appendElement(request, kTagSequence, message);
    return request;
}

std::optional<Message> parseMessage(Bytes datagram)
{
    BerReader outer(datagram);
    const std::optional<BerElement> sequence = outer.next(kTagSequence);
    if (!sequence)
        return std::nullopt;

    Message message;
    BerReader fields(sequence->content);
    const std::optional<std::int64_t> version = readInteger(fields);
    const std::optional<BerElement> community = fields.next(kTagOctetString);
    if (!version || !community)
        return std::nullopt;
    message.version = *version;
    message.community = community->content;

    const std::optional<BerElement> pdu = fields.next();
    // A PDU is a constructed, context-specific element (0xA0 to 0xA4 in version 1).
    if (!pdu || (pdu->tag & 0xE0) != 0xA0)
        return std::nullopt;
    message.pduTag = pdu->tag;

    BerReader pduFields(pdu->content);
    const std::optional<std::int64_t> requestId = readInteger(pduFields);
    const std::optional<std::int64_t> errorStatus = readInteger(pduFields);
    const std::optional<std::int64_t> errorIndex = readInteger(pduFields);
    const std::optional<BerElement> bindingList = pduFields.next(kTagSequence);
    if (!requestId || !errorStatus || !errorIndex || !bindingList)
        return std::nullopt;
    message.requestId = *requestId;
    message.errorStatus = *errorStatus;
    message.errorIndex = *errorIndex;

    BerReader bindings(bindingList->content);
    if (bindings.atEnd())
        return message;
    const std::optional<BerElement> binding = bindings.next(kTagSequence);
    if (!binding)
        return std::nullopt;
    BerReader pair(binding->content);
    const std::optional<BerElement> name = pair.next();
    const std::optional<BerElement> value = pair.next();
    if (!name || !value)
        return std::nullopt;
    VariableBinding found;
    if (name->tag == kTagObjectId)
        found.objectId = name->content;
    found.valueTag = value->tag;
    found.value = value->content;
    message.binding = found;
    return message;
}

} // namespace snmp
