#include "device/scan/ServiceNameLookup.h"

#include "device/scan/ServiceNameTable.h"
#include "common/text/LeadingNumber.h"

namespace {

constexpr std::string_view kBlanks = " \t";

} // namespace

std::string_view serviceEntryKeyword(std::string_view entry)
{
    return entry.substr(0, entry.find_first_of(kBlanks));
}

int serviceEntryPort(std::string_view entry)
{
    const auto lastBlank = entry.find_last_of(kBlanks);
    return leadingInt(lastBlank == std::string_view::npos ? entry : entry.substr(lastBlank + 1));
}

std::string LookupServiceName(int port)
{
    for (const std::string_view entry : ServiceNameTable) {
        if (serviceEntryPort(entry) == port)
            return std::string(serviceEntryKeyword(entry));
    }
    return "port up";
}
