#pragma once

#include "device/shell/net/AddressBlock.h"
#include "device/shell/net/HostAddress.h"
#include "common/text/LeadingNumber.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the ICMP tools probe and how they show it, without windows: the inputs turned into
// targets, the address sweep of Network Scan, the hop rules of Trace Route and the row texts.


// Echo data size of a packet-size entry: position 1 -> 128, 2 -> 256, 3 -> 512; position 0, no
// selection (-1) and anything else -> 64. The "k" of the entry texts does not scale it.
int packetSizeOfEntry(int position);

// The packet-size entries in the order they are added; sorted they stay in this order because of
// their leading blanks.
const std::vector<std::string>& packetSizeEntries();

// Whether Trace Route sends the probe for `hop` (1-based): not without a destination, not past
// the maximum, and not once the previous hop's answer came from the destination itself.
bool traceSendsHop(int hop, int maxHops, std::uint32_t destination, std::uint32_t lastReply);
// The same rule for a destination of either family; nothing stands for no destination.
bool traceSendsHop(int hop, int maxHops, const std::optional<HostAddress>& destination, const HostAddress& lastReply);

// --- Row texts ---

// Column 0 of a numbered row: the 0-based step index shown 1-based.
std::string countText(int stepIndex);
// The hardware address column: the address text, or "---" when the lookup gave no bytes.
std::string hardwareAddressText(const std::string& hardwareAddress);
// Round-trip times as Ping and Trace Route show them ("%2ld") and as Network Scan does ("%ld").
std::string paddedRoundTripText(std::uint32_t roundTripMs);
std::string plainRoundTripText(std::uint32_t roundTripMs);

// Trace Route's host column for an answered hop: "name [dotted]" when the reverse lookup left a
// text in its buffer (a name, or a reason such as "buffer too small"), else the dotted address.
std::string traceHostText(const std::string& dotted, const std::string& lookupBuffer);

// The three columns of a trace row: hop, RTT ("*" when the hop did not answer) and host
// ("Host Unreachable" when it did not).
std::vector<std::string> traceRowTexts(int hop, const std::string& echoResult, std::uint32_t roundTripMs,
                                       const std::string& hostText);

// --- Double-click on a result row ---

// The host a Trace Route row names: the text before the first blank that comes after the first
// character (the name of a "name [address]" text), else the whole text.
std::string traceRowHost(const std::string& hostColumn);
