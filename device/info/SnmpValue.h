#pragma once

#include "device/info/SnmpBer.h"

#include <cstdint>
#include <string>

namespace snmp {

// The text the browser shows for a value, chosen by the value's type:
// - INTEGER: signed decimal;
// - Counter32, Gauge32, TimeTicks, Counter64 (and Unsigned32): unsigned decimal;
// - OCTET STRING: its text when every byte is printable (tab, CR and LF allowed), with each line
//   break (CR, LF or CR LF) as one blank; otherwise its bytes as upper-case hex pairs joined by
//   blanks ("02 FC 00 0A");
// - OBJECT IDENTIFIER: dotted ("1.3.6.1.4.1.8072.3.2.10");
// - IpAddress: a dotted quad;
// - NULL: empty;
// - the exceptions noSuchObject, noSuchInstance and endOfMibView: the sentence net-snmp's tools
//   show for each.
// Anything else, and a number too long for 64 bits, shows as hex pairs.
std::string renderValue(std::uint8_t tag, Bytes content);

// "02 FC 00 0A"
std::string hexPairs(Bytes content);

} // namespace snmp
