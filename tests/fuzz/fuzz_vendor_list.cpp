// An IEEE registry list as the hardware vendor table reads it (oui.csv, mam.csv, oui36.csv): its
// CSV records, the assignments taken from them, and lookups of addresses in the input. Records
// written back with every field quoted read the same.
#include "FuzzInput.h"

#include "device/shell/net/CsvRecords.h"
#include "device/shell/net/VendorTable.h"

namespace {

constexpr std::size_t kAddressTextLength = 17; // "00:11:22:33:44:55"

std::string quotedCsv(const std::vector<std::vector<std::string>>& records)
{
    std::string text;
    for (const std::vector<std::string>& record : records) {
        for (std::size_t i = 0; i < record.size(); ++i) {
            if (i > 0)
                text += ',';
            text += '"';
            for (const char c : record[i]) {
                if (c == '"')
                    text += '"';
                text += c;
            }
            text += '"';
        }
        text += "\r\n";
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    const auto records = csvRecords(text);
    fuzz::require(csvRecords(quotedCsv(records)) == records, "records written back quoted read the same");

    VendorTable table;
    table.addCsv(text);
    fuzz::require(table.blockCount() <= records.size(), "at most one block a record");
    // Every stretch of the input that reads as an address is looked up, and so are its ends.
    for (std::size_t at = 0; at + kAddressTextLength <= text.size(); ++at) {
        const std::string_view candidate = text.substr(at, kAddressTextLength);
        if (hardwareAddressBits(candidate))
            (void)table.vendorOf(candidate);
    }
    (void)table.vendorOf(text.substr(0, kAddressTextLength));
    (void)table.vendorOf(text.substr(0, 12));
    return 0;
}
