/*
 * Builds SNMP requests from the inside out and reads answers from the outside in. buildRequest is
 * buildPdu wrapped by buildCommunityMessage, while parseMessage strips the community wrapper and
 * leaves the rest to parsePdu, which takes a bare PDU element and so serves version 3 as well.
 * Built messages own their bytes; parsed ones only refer to the datagram, which must outlive them.
 */
#include "device/info/SnmpMessage.h"

namespace snmp {

namespace {

// The request-id always takes four bytes, as the browser has always sent it.
void appendRequestId(std::vector<std::uint8_t>& out, std::uint32_t requestId)
{
    // Written out here because appendInteger would shorten a small id: 5 would take one byte
    // instead of four.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(requestId >> 24), static_cast<std::uint8_t>(requestId >> 16),
                                   static_cast<std::uint8_t>(requestId >> 8), static_cast<std::uint8_t>(requestId)};
    appendElement(out, kTagInteger, bytes);
}


// Takes one name and value pair off the list. Anything after the value inside the pair is ignored,
// and nothing is returned both at the end of the list and for a damaged pair, so a caller that
// must tell them apart checks atEnd first.
std::optional<VariableBinding> readBinding(BerReader& bindings)
{
    const std::optional<BerElement> binding = bindings.next(kTagSequence);
    if (!binding)
        return std::nullopt;
    BerReader pair(binding->content);
    const std::optional<BerElement> name = pair.next();
    const std::optional<BerElement> value = pair.next();
    if (!name || !value)
        return std::nullopt;
    VariableBinding found;
    // A name of another type leaves `objectId` empty instead of failing, so the value is still
    // read and carriesObjectId reports false.
    if (name->tag == kTagObjectId)
        found.objectId = name->content;
    found.valueTag = value->tag;
    found.value = value->content;
    return found;
}

} // namespace

std::vector<std::uint8_t> buildPdu(std::uint8_t pduTag, std::uint32_t requestId, std::int64_t first,
                                   std::int64_t second, const std::vector<Bytes>& objectIds)
{
    // Each element's length precedes its content, so the inner parts have to be finished before
    // the outer ones are written. No Object IDs at all give an empty but present list, as version
    // 3 discovery uses.
    std::vector<std::uint8_t> bindingList;
    for (const Bytes objectId : objectIds) {
        std::vector<std::uint8_t> binding;
        appendElement(binding, kTagObjectId, objectId);
        appendElement(binding, kTagNull, {});
        appendElement(bindingList, kTagSequence, binding);
    }
    std::vector<std::uint8_t> fields;
    appendRequestId(fields, requestId);
    appendInteger(fields, first);
    appendInteger(fields, second);
    appendElement(fields, kTagSequence, bindingList);
    std::vector<std::uint8_t> pdu;
    appendElement(pdu, pduTag, fields);
    return pdu;
}

std::vector<std::uint8_t> buildCommunityMessage(std::int64_t version, std::string_view community, Bytes pdu)
{
    std::vector<std::uint8_t> message;
    appendInteger(message, version);
    appendElement(message, kTagOctetString,
                  Bytes(reinterpret_cast<const std::uint8_t*>(community.data()), community.size()));
    // The PDU already has its own tag and length, so it is added as it is rather than through
    // appendElement.
    message.insert(message.end(), pdu.begin(), pdu.end());

    std::vector<std::uint8_t> whole;
    // Four more bytes cover the tag and a length of up to three bytes, enough for 65535 bytes of
    // content: 0x30 0x82 and two length bytes.
    whole.reserve(message.size() + 4);
    appendElement(whole, kTagSequence, message);
    return whole;
}

std::vector<std::uint8_t> buildRequest(std::string_view community, std::uint8_t pduTag, std::uint32_t requestId,
                                       Bytes objectIdContent)
{
    return buildCommunityMessage(kVersion1, community, buildPdu(pduTag, requestId, 0, 0, {objectIdContent}));
}

// Expects a fresh `message`, as bindings are appended to what is there. On false it may be partly
// filled and is to be thrown away.
bool parsePdu(const BerElement& pdu, Message& message)
{
    // A PDU is a constructed, context-specific element (0xA0 to 0xA8).
    if ((pdu.tag & 0xE0) != 0xA0)
        return false;
    message.pduTag = pdu.tag;

    // The reads follow the order on the wire and must not be rearranged.
    BerReader pduFields(pdu.content);
    const std::optional<std::int64_t> requestId = pduFields.nextInteger();
    const std::optional<std::int64_t> errorStatus = pduFields.nextInteger();
    const std::optional<std::int64_t> errorIndex = pduFields.nextInteger();
    const std::optional<BerElement> bindingList = pduFields.next(kTagSequence);
    if (!requestId || !errorStatus || !errorIndex || !bindingList)
        return false;
    message.requestId = *requestId;
    message.errorStatus = *errorStatus;
    message.errorIndex = *errorIndex;

    // An empty list is a valid PDU: `binding` stays unset and `bindings` empty, so callers have to
    // check before using either.
    BerReader bindings(bindingList->content);
    if (bindings.atEnd())
        return true;
    // The first binding must be whole; after it, what is whole is kept and the rest left.
    std::optional<VariableBinding> first = readBinding(bindings);
    if (!first)
        return false;
    // The first binding is held twice, here and as bindings[0].
    message.binding = first;
    message.bindings.push_back(*first);
    while (std::optional<VariableBinding> more = readBinding(bindings))
        message.bindings.push_back(*more);
    return true;
}

std::optional<Message> parseMessage(Bytes datagram)
{
    BerReader outer(datagram);
    const std::optional<BerElement> sequence = outer.next(kTagSequence);
    if (!sequence)
        return std::nullopt;

    Message message;
    BerReader fields(sequence->content);
    // The version number is passed on without being judged. A version 3 message still fails here,
    // since its second field is a SEQUENCE and not the community's OCTET STRING.
    const std::optional<std::int64_t> version = fields.nextInteger();
    const std::optional<BerElement> community = fields.next(kTagOctetString);
    if (!version || !community)
        return std::nullopt;
    message.version = *version;
    message.community = community->content;

    const std::optional<BerElement> pdu = fields.next();
    if (!pdu || !parsePdu(*pdu, message))
        return std::nullopt;
    return message;
}

} // namespace snmp
