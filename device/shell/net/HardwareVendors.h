#pragma once

#include "device/shell/net/VendorTable.h"

#include <future>
#include <memory>
#include <string>
#include <string_view>

// The vendor names for the rows that show hardware addresses, from the registry list in effect:
// the file SONDEL_OUI_FILE names, unset or empty Debian's /usr/share/ieee-data/oui.csv, together
// with mam.csv and oui36.csv where they lie beside it. A missing or unreadable file adds nothing.
namespace HardwareVendors {

inline constexpr const char* kDefaultOuiFile = "/usr/share/ieee-data/oui.csv";

std::string ouiFileSetting();

using TableFuture = std::shared_future<std::shared_ptr<const VendorTable>>;

// The table of `ouiFile` and its siblings. The first call for a file starts reading it on a thread
// of its own; every later call shares that reading, so each file is read once.
TableFuture tableOf(const std::string& ouiFile);

// Starts reading the list in effect, so that it is ready by the time a row is asked about.
void prepare();

// The vendor of `macText` (as VendorTable::vendorOf) from the list in effect; empty while that
// list is still being read, never waiting for it.
std::string vendorIfRead(std::string_view macText);

} // namespace HardwareVendors
