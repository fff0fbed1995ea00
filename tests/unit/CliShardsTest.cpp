/*
 * Checks how a block of addresses is split into shares, resumed from an address in its middle, and
 * put together again from several result files, along with the parsing of the options that ask for
 * it. The sweep of a block is the reference: an address's position in it, counted from 0, is its
 * place, and shares are sets of places. The merge tests build rows for a whole run, deal them out
 * to files and expect the merge to give the text that formatting the whole run gives. The resume
 * test goes the other way and reads from a file which places it already holds.
 */
#include "device/results/JsonText.h"
#include "device/cli/MergeFiles.h"
#include "device/cli/Shards.h"
#include "device/icmp/ProbeTargets.h"
#include "device/shell/net/AddressBlock.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The index of an address in the returned vector is its place, which the tests below rely on. The
// walk ends when next() gives an empty optional.
std::vector<Octets> sweepOf(const ScanBlock& block)
{
    std::vector<Octets> addresses;
    OctetSweep sweep(block.first, block.last);
    while (const auto octets = sweep.next())
        addresses.push_back(*octets);
    return addresses;
}

// A block that does not parse is reported here, but the helper still returns a default ScanBlock,
// because the fatal ASSERT macros cannot be used in a function that returns a value.
ScanBlock blockOf(std::vector<std::string> arguments)
{
    std::string error;
    const auto block = parseScanBlock(arguments, error);
    EXPECT_TRUE(block) << error;
    return block.value_or(ScanBlock{});
}

const std::vector<ScanBlock>& blocks()
{
    // Built on the first call, so inside a running test, where a failed EXPECT in blockOf() has a
    // test to be counted against. Later tests pick blocks by index (0, 2 and 3), so new entries
    // belong at the end.
    static const std::vector<ScanBlock> all{
        blockOf({"192.0.2.0/24"}),            // .1 to .254
        blockOf({"10.1.2.0/23"}),             // a product of two octet ranges
        blockOf({"192.0.2.7"}),               // one address
        blockOf({"10.0.0.250", "10.0.3.5"}),  // the window's product of ranges, not an interval
        blockOf({"10.2.0.1", "10.3.1.3"}),
    };
    return all;
}

TEST(CliShards, SharesTakeEveryAddressOfABlockExactlyOnce)
{
    for (const ScanBlock& block : blocks()) {
        const std::vector<Octets> walk = sweepOf(block);
        // A count of 1 is the whole walk in one share. The block of a single address has fewer
        // places than most of these counts, so shares that get no place at all are covered too.
        for (std::uint64_t count = 1; count <= 5; ++count) {
            std::map<Octets, int> taken;
            for (std::uint64_t index = 1; index <= count; ++index)
                for (const std::uint64_t place : placesToProbe(walk.size(), Share{index, count}, {}))
                    ++taken[addressAtPlace(block, place)];
            // Equal sizes and a count of 1 for each address together show that nothing is missing,
            // foreign or taken twice. The size has to be compared before the loop below, where
            // taken[address] would insert a missing address with a count of 0.
            ASSERT_EQ(taken.size(), walk.size()) << count;
            for (const Octets& address : walk) {
                EXPECT_EQ(taken[address], 1);
                const auto place = placeInBlock(block, address);
                ASSERT_TRUE(place);
                EXPECT_EQ(walk[*place], address); // places are the sweep's order
            }
        }
    }
}

TEST(CliShards, BlocksFromAnAddressAreTheRestOfTheSweepInOrder)
{
    for (const ScanBlock& block : blocks()) {
        const std::vector<Octets> walk = sweepOf(block);
        // Tries a spread of starting points instead of each one. A walk of 254 addresses steps by
        // 1 + 254 / 37 = 7 and starts at 0, 7, 14 and so on; a walk of one address steps by 1 and
        // starts only at 0.
        for (std::size_t from = 0; from < walk.size(); from += 1 + walk.size() / 37) {
            std::vector<Octets> rest;
            // The rest of a block is not always one product of octet ranges. From the middle of
            // 10.1.2.x in the /23 it is the tail of that range and then the full range of
            // 10.1.3.x, so several parts may come back and their order counts.
            for (const ScanBlock& part : blocksFrom(block, walk[from])) {
                const auto addresses = sweepOf(part);
                rest.insert(rest.end(), addresses.begin(), addresses.end());
            }
            EXPECT_EQ(rest, std::vector<Octets>(walk.begin() + static_cast<std::ptrdiff_t>(from), walk.end()));
        }
    }
}

TEST(CliShards, MalformedSharesBlocksAndPortsAreNamed)
{
    // Shares are numbered from 1 up to the count: 0/2 and 3/2 lie just outside, while 2/2 is the
    // last valid one. A count of 0 is refused as well.
    for (const char* text : {"0/2", "3/2", "1/0", "1", "a/b", "1/2/3", ""})
        EXPECT_FALSE(parseShare(text)) << text;
    EXPECT_TRUE(parseShare("2/2"));
    std::string error;
    // Among these are an octet above 255, a prefix longer than 32 bits, and a prefix given
    // together with a second address.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"192.0.2"}, {"192.0.2.256"}, {"192.0.2.1/33"}, {"192.0.2.1/24", "192.0.2.9"}, {"1.2.3.4", "x"},
             {"01.2.3.4.5"}}) {
        // Emptied for each case, so that a message left by the case before cannot pass for this
        // one's.
        error.clear();
        EXPECT_FALSE(parseScanBlock(arguments, error)) << arguments[0];
        EXPECT_FALSE(error.empty());
    }
    // 65536 is one above the highest port. A doubled or trailing comma leaves an empty entry,
    // which is refused and not skipped.
    for (const char* text : {"", "1,,2", "1,x", "65536", "80,"}) {
        error.clear();
        EXPECT_FALSE(parsePortListOption(text, error)) << text;
        EXPECT_NE(error.find("port list"), std::string::npos);
    }
    // A single port is no range here, and the lower port has to come first.
    for (const char* text : {"", "5", "9-3", "1-65536", "a-b", "-3"}) {
        error.clear();
        EXPECT_FALSE(parsePortRangeOption(text, error)) << text;
        EXPECT_NE(error.find("port range"), std::string::npos);
    }
    // A list keeps the order and the duplicates it was given, and a range includes both of its
    // ends.
    EXPECT_EQ(parsePortListOption("80,22,80", error), (std::vector<int>{80, 22, 80}));
    EXPECT_EQ(parsePortRangeOption("7-9", error), (std::vector<int>{7, 8, 9}));
}

// The rows a single walk of a block gives, one a place; some answer.
std::vector<ResultRow> scanRows(const ScanBlock& block)
{
    std::vector<ResultRow> rows;
    std::uint64_t place = 0;
    for (const Octets& address : sweepOf(block)) {
        // Places 3, 10, 17 and so on answer, so the files to merge hold a mix of rows that are up
        // and down.
        const bool up = place % 7 == 3;
        rows.push_back({countText(static_cast<int>(place)), dottedOctets(address), "---", up ? "1" : "---",
                        up ? "64" : "down"});
        ++place;
    }
    return rows;
}

TEST(CliMerge, ShardsOfAScanMergeIntoTheSingleWalksFile)
{
    for (const ScanBlock& block : {blocks()[0], blocks()[3]}) {
        const std::vector<ResultRow> single = scanRows(block);
        for (std::uint64_t count : {1, 2, 3}) {
            std::vector<RunFile> files;
            // The index is unsigned; the condition ends the loop when it reaches 0, before it
            // could wrap around.
            for (std::uint64_t index = count; index >= 1; --index) { // given in any order
                std::vector<ResultRow> share;
                // Each row is copied from the single walk, so it keeps the number it has there and
                // is not counted anew within its share.
                for (const std::uint64_t place : placesToProbe(single.size(), Share{index, count}, {}))
                    share.push_back(single[place]);
                files.push_back({"shard" + std::to_string(index) + ".nts", formatResultList(share, ResultFileKind::NetworkScan)});
            }
            std::string error;
            EXPECT_EQ(mergeRunFiles(files, std::nullopt, error), formatResultList(single, ResultFileKind::NetworkScan))
                << error;
        }
    }
}

TEST(CliMerge, PortScanFilesMergeInTheWalksOrderOfHostsAndPorts)
{
    // The order of this list decides the order of the merged rows: 443 comes before 80, which
    // numeric sorting would reverse. The hosts go by number, .2 before .10, which comparing them
    // as text would reverse.
    const std::vector<int> ports{443, 22, 80};
    const std::vector<ResultRow> single{{"192.0.2.2", "443", "https"}, {"192.0.2.2", "80", "http"},
                                        {"192.0.2.10", "22", "ssh"}, {"192.0.2.10", "80", "http"}};
    // Share 1 of 2 has the ports 443 and 80, share 2 the port 22.
    const std::vector<RunFile> files{
        {"b.nps", formatResultList({single[2]}, ResultFileKind::NetworkPortScan)},
        {"a.nps", formatResultList({single[0], single[1], single[3]}, ResultFileKind::NetworkPortScan)}};
    std::string error;
    EXPECT_EQ(mergeRunFiles(files, ports, error), formatResultList(single, ResultFileKind::NetworkPortScan)) << error;
}

// The host ends in a quote character, so a row survives the merge only if its escaping stays
// intact.
std::string jsonRow(const std::string& tool, std::int64_t seq)
{
    return jsonObject({{"type", std::string("row")}, {"tool", tool}, {"seq", seq}, {"host", std::string("h\"")}}) + "\n";
}

// The received count is 1 and the loss 0 whatever the number of rows, so a merged summary cannot
// get its loss right by copying it from a file.
std::string jsonSummary(const std::string& tool, const std::string& end, std::int64_t rows)
{
    return jsonObject({{"type", std::string("summary")}, {"tool", tool}, {"end", end}, {"error", nullptr},
                       {"rows", rows}, {"xmt", rows}, {"rcv", std::int64_t{1}}, {"loss", std::int64_t{0}}}) + "\n";
}

TEST(CliMerge, JsonLinesMergeBySeqWithOneSummaryOfTheWorstEnd)
{
    const std::vector<RunFile> files{{"one", jsonRow("ports", 0) + jsonRow("ports", 2) + jsonSummary("ports", "done", 2)},
                                     {"two", jsonRow("ports", 1) + jsonSummary("ports", "interrupted", 1)}};
    std::string error;
    const auto merged = mergeRunFiles(files, std::nullopt, error);
    ASSERT_TRUE(merged) << error;
    // The sums are 2 + 1 = 3 rows sent and 1 + 1 = 2 received, so 1 of 3 is lost, which gives 33.
    // One interrupted file makes the whole end interrupted, although the other is done.
    EXPECT_EQ(*merged, jsonRow("ports", 0) + jsonRow("ports", 1) + jsonRow("ports", 2) +
                           "{\"type\":\"summary\",\"tool\":\"ports\",\"end\":\"interrupted\",\"error\":null,\"rows\":3,"
                           "\"xmt\":3,\"rcv\":2,\"loss\":33}\n");
}

TEST(CliMerge, ForeignOrOverlappingFilesAreRefusedNamingTheFile)
{
    std::string error;
    const RunFile scan{"a.nts", formatResultList(scanRows(blocks()[2]), ResultFileKind::NetworkScan)};
    const std::vector<std::pair<std::vector<RunFile>, std::string>> cases{
        {{scan, {"b.nps", "192.0.2.1 80 http\n"}}, "b.nps"},
        {{scan, scan}, "two files"},
        {{{"a.nps", "192.0.2.1 80 http\n"}, {"a.nps", "192.0.2.1 80 http\n"}}, "192.0.2.1 port 80 is in two files"},
        {{{"p.nps", "192.0.2.1 70000 http\n"}}, "p.nps"},
        {{{"x.txt", "hello\n"}}, "x.txt"},
        {{{"j", jsonRow("scan", 0)}, {"k", jsonRow("ports", 1)}}, "k"},
        {{{"j", jsonRow("scan", 0) + "not json\n"}}, "line 2"},
        {{{"t.tcr", "1  1 h\n"}}, "only the files of scan"},
        {{{"bad.nts", "1 192.0.2.1 ---\n"}}, "bad.nts"},
    };
    for (const auto& [files, named] : cases) {
        error.clear();
        EXPECT_FALSE(mergeRunFiles(files, std::nullopt, error)) << named;
        EXPECT_NE(error.find(named), std::string::npos) << error;
    }
}

TEST(CliResume, HeldPlacesComeFromScanFilesAndJsonLinesOnly)
{
    std::string error;
    const auto fromScan = heldPlaces({"run.nts", "1 192.0.2.1 --- --- down\n3 192.0.2.3 --- --- down\n"}, "scan", error);
    ASSERT_TRUE(fromScan) << error;
    // Rows in the scan file are numbered from 1 and places from 0, so rows 1 and 3 are places 0
    // and 2. Hosts that are down count as held, since they have been probed.
    EXPECT_EQ(*fromScan, (std::set<std::uint64_t>{0, 2}));
    const auto fromJson = heldPlaces({"run.jsonl", jsonRow("ports", 4) + jsonRow("ports", 5) + jsonSummary("ports", "interrupted", 2)},
                                     "ports", error);
    ASSERT_TRUE(fromJson) << error;
    // The seq of a JSON row is the place itself, with nothing subtracted, and the summary line
    // adds no place.
    EXPECT_EQ(*fromJson, (std::set<std::uint64_t>{4, 5}));
    EXPECT_EQ(withoutSummaries(jsonRow("ports", 4) + jsonSummary("ports", "done", 1)), jsonRow("ports", 4));

    // A list of open ports does not tell which other ports were probed without success, so no set
    // of held places can be drawn from it.
    EXPECT_FALSE(heldPlaces({"run.hps", "h 80 http\n"}, "ports", error));
    EXPECT_NE(error.find("only the open ports"), std::string::npos);
    EXPECT_FALSE(heldPlaces({"run.jsonl", jsonRow("scan", 1)}, "ports", error));
    EXPECT_NE(error.find("not of ports"), std::string::npos);
    EXPECT_FALSE(heldPlaces({"run.ics", "1 h --- --- down\n"}, "scan", error));
}

} // namespace
