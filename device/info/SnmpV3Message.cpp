/*
 * Reads and writes the version 3 message envelope in BER, leaving digests and ciphers to its
 * callers. Parsing works from the outer SEQUENCE inwards and returns spans into the caller's
 * buffer, so that buffer has to outlive the result. Building works from the innermost fields
 * outwards, because a BER header holds the length of what it encloses. A scoped PDU from
 * buildScopedPdu, encrypted or not, goes into buildV3Message; on the way back, parseV3Message
 * yields the bytes that parseScopedPdu takes once they are plain.
 */
#include "device/info/SnmpV3Message.h"

#include "device/info/SnmpMessage.h"

namespace snmp {

namespace {


// The security parameters are a SEQUENCE of their own packed inside an OCTET STRING, hence the
// second pair of readers on that string's content.
std::optional<UsmSecurityParameters> parseUsm(Bytes content)
{
    BerReader outer(content);
    const std::optional<BerElement> sequence = outer.next(kTagSequence);
    if (!sequence)
        return std::nullopt;
    BerReader fields(sequence->content);
    UsmSecurityParameters usm;
    const std::optional<BerElement> engineId = fields.next(kTagOctetString);
    const std::optional<std::int64_t> boots = fields.nextInteger();
    const std::optional<std::int64_t> time = fields.nextInteger();
    const std::optional<BerElement> user = fields.next(kTagOctetString);
    const std::optional<BerElement> auth = fields.next(kTagOctetString);
    const std::optional<BerElement> priv = fields.next(kTagOctetString);
    // The six reads are judged together: one missing or mistyped field rejects the whole, and
    // nothing is dereferenced before this check.
    if (!engineId || !boots || !time || !user || !auth || !priv)
        return std::nullopt;
    usm.engineId = engineId->content;
    usm.engineBoots = *boots;
    usm.engineTime = *time;
    usm.userName = user->content;
    usm.authParameters = auth->content;
    usm.privParameters = priv->content;
    return usm;
}

Bytes bytesOf(const std::vector<std::uint8_t>& bytes)
{
    return Bytes(bytes.data(), bytes.size());
}

} // namespace

std::optional<V3Message> parseV3Message(Bytes datagram)
{
    BerReader outer(datagram);
    const std::optional<BerElement> sequence = outer.next(kTagSequence);
    if (!sequence)
        return std::nullopt;
    BerReader fields(sequence->content);
    const std::optional<std::int64_t> version = fields.nextInteger();
    const std::optional<BerElement> header = fields.next(kTagSequence);
    const std::optional<BerElement> security = fields.next(kTagOctetString);
    // Read with no tag asked for, since a SEQUENCE and an OCTET STRING are both possible until the
    // header's flags are known.
    const std::optional<BerElement> data = fields.next();
    if (!version || *version != kVersion3 || !header || !security || !data)
        return std::nullopt;

    V3Message message;
    BerReader headerFields(header->content);
    const std::optional<std::int64_t> msgId = headerFields.nextInteger();
    const std::optional<std::int64_t> maxSize = headerFields.nextInteger();
    const std::optional<BerElement> flags = headerFields.next(kTagOctetString);
    const std::optional<std::int64_t> model = headerFields.nextInteger();
    // The flags must be exactly one byte, as content[0] is read below and an empty string would
    // have none.
    if (!msgId || !maxSize || !flags || flags->content.size() != 1 || !model || *model != kSecurityModelUsm)
        return std::nullopt;
    message.msgId = *msgId;
    message.maxSize = *maxSize;
    message.flags = flags->content[0];

    const std::optional<UsmSecurityParameters> usm = parseUsm(security->content);
    if (!usm)
        return std::nullopt;
    message.usm = *usm;

    message.encrypted = (message.flags & kFlagPriv) != 0;
    // The tag has to agree with the privacy flag: flags 0x03 demand an OCTET STRING, flags 0x05 a
    // SEQUENCE. A mismatch is rejected, so ciphertext is not handed on as a plain PDU.
    if (message.encrypted ? data->tag != kTagOctetString : data->tag != kTagSequence)
        return std::nullopt;
    if (message.encrypted) {
        message.data = data->content;
    } else {
        // The whole SEQUENCE, header included, as the scoped PDU's encoding.
        const std::size_t end = static_cast<std::size_t>(data->content.data() - datagram.data()) + data->content.size();
        // An element gives only its content, so the start of its header is taken from where the
        // preceding element ends. If the security content ends at 60 and the data's content runs
        // from 62 to 102, the span is 42 bytes from 60.
        const std::size_t start = static_cast<std::size_t>(security->content.data() - datagram.data())
            + security->content.size();
        message.data = datagram.subspan(start, end - start);
    }
    return message;
}

// Only the first SEQUENCE is read and what follows it is not checked, so padding left after a
// block cipher does no harm. The PDU may have any tag; the caller looks at it.
std::optional<ScopedPdu> parseScopedPdu(Bytes encoding)
{
    BerReader outer(encoding);
    const std::optional<BerElement> sequence = outer.next(kTagSequence);
    if (!sequence)
        return std::nullopt;
    BerReader fields(sequence->content);
    const std::optional<BerElement> engineId = fields.next(kTagOctetString);
    const std::optional<BerElement> name = fields.next(kTagOctetString);
    const std::optional<BerElement> pdu = fields.next();
    if (!engineId || !name || !pdu)
        return std::nullopt;
    return ScopedPdu{engineId->content, name->content, *pdu};
}

std::vector<std::uint8_t> buildScopedPdu(Bytes contextEngineId, Bytes contextName, Bytes pdu)
{
    std::vector<std::uint8_t> fields;
    appendElement(fields, kTagOctetString, contextEngineId);
    appendElement(fields, kTagOctetString, contextName);
    // The PDU comes with its own tag and length, so it is copied as it is.
    fields.insert(fields.end(), pdu.begin(), pdu.end());
    std::vector<std::uint8_t> scoped;
    appendElement(scoped, kTagSequence, fields);
    return scoped;
}

BuiltV3Message buildV3Message(std::int64_t msgId, std::uint8_t flags, const OwnedUsmParameters& usm, Bytes data)
{
    std::vector<std::uint8_t> header;
    appendInteger(header, msgId);
    appendInteger(header, kOurMaxMessageSize);
    const std::uint8_t flagByte[1] = {flags};
    appendElement(header, kTagOctetString, flagByte);
    appendInteger(header, kSecurityModelUsm);

    // The security parameters up to the authentication parameters' content, so its offset is known.
    std::vector<std::uint8_t> usmFields;
    appendElement(usmFields, kTagOctetString, bytesOf(usm.engineId));
    appendInteger(usmFields, usm.engineBoots);
    appendInteger(usmFields, usm.engineTime);
    appendElement(usmFields, kTagOctetString, bytesOf(usm.userName));
    std::vector<std::uint8_t> authHeader;
    appendElement(authHeader, kTagOctetString, bytesOf(usm.authParameters));
    // The size difference is the element's header alone. With 19 bytes of fields before it and a
    // 12-byte digest encoded in 14, the content starts at 19 + 2 = 21.
    const std::size_t authInFields = usmFields.size() + (authHeader.size() - usm.authParameters.size());
    usmFields.insert(usmFields.end(), authHeader.begin(), authHeader.end());
    appendElement(usmFields, kTagOctetString, bytesOf(usm.privParameters));
    std::vector<std::uint8_t> usmSequence;
    appendElement(usmSequence, kTagSequence, usmFields);
    // Each enclosing header pushes the offset on by its own size, which grows with the length it
    // encodes and so is measured: 43 bytes of fields in a 45-byte SEQUENCE turn 21 into 23.
    const std::size_t authInSequence = authInFields + (usmSequence.size() - usmFields.size());

    std::vector<std::uint8_t> body;
    appendInteger(body, kVersion3);
    appendElement(body, kTagSequence, header);
    const std::size_t securityStart = body.size();
    appendElement(body, kTagOctetString, usmSequence);
    // Has to be worked out before the data is appended, because body.size() must still end with
    // the security parameters for the difference to be their OCTET STRING header.
    const std::size_t authInBody = securityStart + (body.size() - securityStart - usmSequence.size()) + authInSequence;
    if (flags & kFlagPriv)
        appendElement(body, kTagOctetString, data);
    else
        body.insert(body.end(), data.begin(), data.end());

    BuiltV3Message built;
    appendElement(built.bytes, kTagSequence, body);
    // The outermost header depends on the full body, data included, so its shift can only be added
    // last.
    built.authOffset = authInBody + (built.bytes.size() - body.size());
    return built;
}

} // namespace snmp
