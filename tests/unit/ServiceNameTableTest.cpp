// The built-in service names of TCP ports and how an open port is named from them.
#include "device/scan/ServiceNameLookup.h"
#include "device/scan/ServiceNameTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> keywordsOfPort(int port)
{
    std::vector<std::string> keywords;
    for (const auto entry : ServiceNameTable) {
        if (serviceEntryPort(entry) == port)
            keywords.emplace_back(serviceEntryKeyword(entry));
    }
    return keywords;
}

} // namespace

TEST(ServiceNameTable, RunsAscendingFromPort0To2691OverItsDistinctPorts)
{
    std::vector<int> ports;
    for (const auto entry : ServiceNameTable)
        ports.push_back(serviceEntryPort(entry));
    EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end()));
    EXPECT_EQ(ports.front(), 0);
    EXPECT_EQ(ports.back(), 2691);
    EXPECT_EQ(std::set<int>(ports.begin(), ports.end()).size(), 1779u);
}

TEST(ServiceNameTable, EveryEntryIsAKeywordBlanksAndItsPort)
{
    for (const auto entry : ServiceNameTable) {
        const auto keyword = serviceEntryKeyword(entry);
        ASSERT_FALSE(keyword.empty()) << entry;
        const auto blanks = entry.substr(keyword.size(), entry.size() - keyword.size()
                                                             - std::to_string(serviceEntryPort(entry)).size());
        ASSERT_FALSE(blanks.empty()) << entry;
        EXPECT_EQ(blanks.find_first_not_of(" \t"), std::string_view::npos) << entry;
    }
}

TEST(ServiceNameTable, PortsWithTwoEntriesKeepThemInOrder)
{
    const struct {
        int port;
        std::vector<std::string> keywords;
    } cases[] = {
        {42, {"name", "nameserver"}},
        {43, {"nicname", "whois"}},
        {105, {"cso", "csnet-ns"}},
        {113, {"ident", "auth"}},
        {351, {"matip-type-b", "bhoetty"}},
        {352, {"dtag-ste-sb", "bhoedap4"}},
        {536, {"codine_commd", "#opalis-rdv"}},
        {666, {"mdqs", "doom"}},
        {730, {"netviewdm2", "netviewdm2"}},
        {731, {"netviewdm3", "netviewdm3"}},
        {888, {"accessbuilder", "cddbp"}},
        {901, {"swat", "#smpnameres"}},
        {999, {"garcon", "puprouter"}},
        {1525, {"orasrv", "prospero-np"}},
        {1701, {"l2f", "l2tp"}},
        {1989, {"tr-rsrb-p3", "mshnet"}},
        {1992, {"stun-p3", "ipsendmsg"}},
        {2049, {"#shilp", "nfs"}},
        {2544, {"novell-zen", "novell-zen"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keywordsOfPort(c.port), c.keywords) << c.port;
}

TEST(ServiceNameTable, HashKeywordsStandAsTheyAre)
{
    for (const int port : {24, 35, 57, 59, 75, 77, 87, 1023, 1024, 1775})
        EXPECT_EQ(keywordsOfPort(port), std::vector<std::string>{"#"}) << port;
    EXPECT_EQ(keywordsOfPort(389), std::vector<std::string>{"#ldap"});
}

TEST(ServiceEntry, KeywordEndsAtTheFirstBlankAndThePortFollowsTheLast)
{
    const struct {
        std::string_view entry;
        std::string_view keyword;
        int port;
    } cases[] = {
        {"tcpmux            1", "tcpmux", 1},
        {"whois\t\t 43", "whois", 43},
        {"itinternet\t2691", "itinternet", 2691},
        {"sql*net \t66", "sql*net", 66},
        {"#\t24", "#", 24},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serviceEntryKeyword(c.entry), c.keyword) << c.entry;
        EXPECT_EQ(serviceEntryPort(c.entry), c.port) << c.entry;
    }
}

TEST(LookupServiceName, NamesAPortByItsFirstEntryOrPortUp)
{
    const struct {
        int port;
        const char* description;
    } cases[] = {
        {0, "port-0"},
        {1, "tcpmux"},
        {21, "ftp"},
        {23, "telnet"},
        {42, "name"},
        {43, "nicname"},
        {24, "#"},
        {389, "#ldap"},
        {2049, "#shilp"},
        {66, "sql*net"},
        {210, "z39.50"},
        {211, "914c/g"},
        {1416, "novell-lu6.2"},
        {2691, "itinternet"},
        {4, "port up"},
        {2692, "port up"},
        {8080, "port up"},
        {65535, "port up"},
        {-1, "port up"},
        {INT_MAX, "port up"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LookupServiceName(c.port), c.description) << c.port;
}
