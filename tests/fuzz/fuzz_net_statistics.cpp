// What the Protocol Statistic counters are read from: /proc/net/snmp by column name, and the
// socket and interface lists of /proc/net/tcp, /proc/net/udp and /proc/net/dev. The input is read
// as each of them.
#include "FuzzInput.h"

#include "platform/net/NetStatistics.h"

namespace {

// Lines added after the text change no count it had: a lone line feed first, so the text's last
// line stays one line.
void countsOnlyGrow(std::string_view text, std::uint32_t (*count)(std::string_view), const char* promise)
{
    const std::uint32_t before = count(text);
    const std::string longer = std::string(text) + "\n  7: 00 00\n";
    fuzz::require(count(longer) >= before, promise);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    const auto counters = platform::parseSnmpCounters(text);
    for (const auto& [protocol, columns] : counters)
        fuzz::require(!protocol.empty() && protocol.find_first_of(" \t\n") == std::string::npos,
                      "a protocol is one word");
    platform::ipStatsFrom(counters);
    platform::tcpStatsFrom(counters);
    platform::udpStatsFrom(counters);
    platform::icmpStatsFrom(counters);
    countsOnlyGrow(text, platform::countSocketRows, "a socket row added after the text is counted");
    countsOnlyGrow(text, platform::countNetDevInterfaces, "an interface row added after the text is counted");
    return 0;
}
