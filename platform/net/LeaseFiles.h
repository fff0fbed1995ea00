#pragma once

#include <string>
#include <string_view>

// The DHCP server of an interface as the DHCP clients of this machine wrote it down in their
// lease files. Each reader takes one file's text; an empty answer means the file names none.
namespace platform {

// The "option dhcp-server-identifier" of the last lease for `interfaceName` in a dhclient lease
// file (leases are appended, so the last one is the current one), or "".
std::string parseDhclientLeases(std::string_view text, std::string_view interfaceName);

// SERVER_ADDRESS= of a systemd-networkd (or NetworkManager internal client) lease file, or "".
std::string parseNetworkdLease(std::string_view text);

// A NetworkManager lease file, which either of its clients may have written: its dhclient in the
// dhclient format, its internal client in networkd's.
std::string parseNetworkManagerLease(std::string_view text, std::string_view interfaceName);

} // namespace platform
