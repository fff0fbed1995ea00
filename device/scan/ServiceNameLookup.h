#pragma once

#include <string>
#include <string_view>

// The parts of a `ServiceNameTable` entry. Blanks are spaces and tabs in any mix, and the keyword
// never holds one, so the keyword ends at the first blank and the port follows the last.
std::string_view serviceEntryKeyword(std::string_view entry);
int serviceEntryPort(std::string_view entry);

// The description of an open port: the keyword of the first table entry for `port`, so that a
// port with two entries is named by the first; "port up" for a port the table does not hold.
std::string LookupServiceName(int port);
