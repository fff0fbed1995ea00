#pragma once

#include "device/shell/net/HostResolution.h"

#include <string>

// What NSLookup shows for one entered text, as a few lines of 8-bit text.

// The whole lookup: a name the resolver answers gives the three-line form, anything else (also
// every dotted address, which the handheld's resolver did not answer) the two-line form of the
// reverse case. The resolver gets at most 255 bytes; the lines repeat the text as typed.
std::string nsLookupText(const std::string& enteredText, const HostResolver& resolver);

// "Name: <official name>\nAddresses: <a>  <b>  \nAliases: <entered text>", the IPv6 addresses
// (RFC 5952) after the IPv4 ones
std::string forwardLookupText(const platform::HostEntry& answer, const std::string& enteredText);
// "Address: <entered text>\nName: <name>"
std::string reverseLookupText(const std::string& enteredText, const std::string& name);
