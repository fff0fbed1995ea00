#pragma once

#include "device/cli/CliOptions.h"
#include "device/info/SnmpSettings.h"

#include <optional>
#include <string>

// The SNMP of a `mib` run from its options, as the MIB browser's settings hold it: the version
// (--snmp-version 1|2c|3, 1 as the window starts) and, for version 3, the user, level,
// protocols and context, by net-snmp's names. Options of another version are refused, so a
// forgotten --snmp-version 3 is not quietly a version 1 run. The passphrases are no options.
std::optional<snmp::Settings> mibSettingsFrom(const CliRequest& request, std::string& error);

// The passphrases the user's level needs, never from the command line, where every user of the
// machine could read them: SONDEL_SNMP_AUTH_PASSPHRASE and SONDEL_SNMP_PRIV_PASSPHRASE, else
// asked on the terminal without echo. False with `error` when one is missing.
bool readMibPassphrases(snmp::UsmUser& user, const std::string& host, std::string& error);
