#include "device/shell/net/HardwareVendors.h"

#include <chrono>
#include <exception>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace HardwareVendors {

namespace {

// The narrower blocks' lists, looked for beside the 24-bit one.
constexpr const char* kSiblingFiles[] = {"mam.csv", "oui36.csv"};

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in)
        text << in.rdbuf();
    return std::move(text).str();
}

std::shared_ptr<const VendorTable> readTable(const std::string& ouiFile)
{
    auto table = std::make_shared<VendorTable>();
    try {
        table->addCsv(fileText(ouiFile));
        const std::filesystem::path folder = std::filesystem::path(ouiFile).parent_path();
        for (const char* sibling : kSiblingFiles) {
            if (folder / sibling != std::filesystem::path(ouiFile))
                table->addCsv(fileText(folder / sibling));
        }
    } catch (const std::exception&) {
        // A list that cannot be read whole names no vendor rather than half of them.
        return std::make_shared<VendorTable>();
    }
    return table;
}

} // namespace

std::string ouiFileSetting()
{
    const char* setting = std::getenv("SONDEL_OUI_FILE");
    return setting && *setting ? std::string(setting) : std::string(kDefaultOuiFile);
}

TableFuture tableOf(const std::string& ouiFile)
{
    static std::mutex mutex;
    static std::map<std::string, TableFuture> tables;
    std::lock_guard lock(mutex);
    auto [table, added] = tables.try_emplace(ouiFile);
    if (added)
        table->second = std::async(std::launch::async, readTable, ouiFile).share();
    return table->second;
}

void prepare()
{
    tableOf(ouiFileSetting());
}

std::string vendorIfRead(std::string_view macText)
{
    if (!hardwareAddressBits(macText))
        return {};
    const TableFuture table = tableOf(ouiFileSetting());
    if (table.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return {};
    return table.get()->vendorOf(macText);
}

} // namespace HardwareVendors
