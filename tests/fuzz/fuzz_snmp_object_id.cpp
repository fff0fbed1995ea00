// Object IDs both ways: the text the user types, read and written again, and the BER content of an
// answer, decoded and encoded again; the row name of either; a value of any type as the row shows
// it. The input's last byte is the value's type, the rest both the text and the content.
#include "FuzzInput.h"

#include "device/info/MibOidNames.h"
#include "device/info/SnmpObjectId.h"
#include "device/info/SnmpValue.h"

namespace {

// What an Object ID reads back as once encoded: missing arcs are zeros, and the first
// sub-identifier can only give back a first arc of 0 to 2 with a second below 40 unless it is 2.
bool encodesFaithfully(const snmp::ObjectId& arcs)
{
    return arcs.size() >= 2 && arcs[0] <= 2 && (arcs[0] == 2 || arcs[1] < 40);
}

void enteredText(std::string_view text)
{
    snmp::isSingleFetch(text);
    nameMibRow(text);
    const snmp::ObjectId arcs = snmp::parseEnteredObjectId(text);
    const std::string dotted = snmp::formatDotted(arcs);
    fuzz::require(snmp::parseEnteredObjectId(dotted) == arcs, "dotted text reads back as its arcs");
    if (encodesFaithfully(arcs))
        fuzz::require(snmp::decodeObjectId(snmp::encodeObjectId(arcs)) == arcs, "an Object ID decodes as encoded");
    // What the browser asks for: the entered arcs below MIB-II.
    snmp::ObjectId asked = snmp::kMib2Prefix;
    asked.insert(asked.end(), arcs.begin(), arcs.end());
    fuzz::require(snmp::decodeObjectId(snmp::encodeObjectId(asked)) == asked, "a request's Object ID decodes as asked");
}

void answeredContent(snmp::Bytes content)
{
    const auto arcs = snmp::decodeObjectId(content);
    if (!arcs)
        return;
    fuzz::require(snmp::decodeObjectId(snmp::encodeObjectId(*arcs)) == arcs, "decoded arcs encode to the same arcs");
    const std::string dotted = snmp::formatDotted(*arcs);
    fuzz::require(snmp::parseEnteredObjectId(dotted) == *arcs, "decoded arcs read back from their text");
    nameMibRow(snmp::formatDotted(*arcs, snmp::kMib2Prefix.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto tag = input.ConsumeIntegral<std::uint8_t>();
    const std::string rest = input.ConsumeRemainingBytesAsString();

    enteredText(rest);
    answeredContent(fuzz::asBytes(rest));
    const std::string value = snmp::renderValue(tag, fuzz::asBytes(rest));
    fuzz::require(fuzz::isOneLine(value), "a rendered value is one line");
    return 0;
}
