#pragma once

#include "device/info/SnmpUsm.h"

#include <array>
#include <string_view>

// Which SNMP the MIB browser speaks, and as whom: chosen in its settings, kept while the window
// is open. Version 1 with the community is the default, the exchange the browser always had.
namespace snmp {

enum class Version { V1, V2c, V3 };

struct Settings {
    Version version = Version::V1;
    UsmUser user; // version 3 only; its passphrases live no longer than the window
};

inline constexpr std::array<std::string_view, 3> kVersionNames{"v1", "v2c", "v3"};
inline constexpr std::array<std::string_view, 3> kSecurityLevelNames{"noAuthNoPriv", "authNoPriv", "authPriv"};
inline constexpr std::array<std::string_view, 6> kAuthProtocolNames{"MD5",     "SHA-1",   "SHA-224",
                                                                    "SHA-256", "SHA-384", "SHA-512"};
inline constexpr std::array<std::string_view, 2> kPrivProtocolNames{"DES", "AES-128"};

} // namespace snmp
