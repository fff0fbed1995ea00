// cli-jsonl-100k: 100,000 Network Scan rows written as sondel-cli writes them in JSON Lines, beside
// the same rows written as the result file (the window's Save), in the same run, taken in turns.
// Medians of 9.
#include "device/cli/RowOutput.h"
#include "device/icmp/ProbeTargets.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100'000;

// Each row carries its content twice, as display texts for the result file and as typed fields for
// JSON Lines, so both writers work from the same data.
std::vector<CliRow> rows()
{
    std::vector<CliRow> all;
    all.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        // The index is spread over the last three octets, which keeps every host distinct: row
        // 99,999 becomes 10.1.134.159.
        const std::string host = "10." + std::to_string(i >> 16) + "." + std::to_string((i >> 8) & 255) + "." +
                                 std::to_string(i & 255);
        // One row in five is up, 20,000 in all; the others have dashes and "down" in their texts
        // and nulls in their fields.
        const bool up = i % 5 == 0;
        CliRow row;
        row.texts = {countText(i), host, up ? "02:00:00:00:00:14" : "---", up ? "1" : "---", up ? "64" : "down"};
        row.fields = {{"type", std::string("row")}, {"tool", std::string("scan")}, {"seq", std::int64_t{i}},
                      {"host", host}, {"mac", up ? FieldValue(std::string("02:00:00:00:00:14")) : FieldValue(nullptr)},
                      {"rtt", up ? FieldValue(std::int64_t{1}) : FieldValue(nullptr)},
                      {"size", up ? FieldValue(std::int64_t{64}) : FieldValue(nullptr)}, {"alive", up}};
        all.push_back(std::move(row));
    }
    return all;
}

constexpr int kRuns = 9;

template <class Write>
double seconds(Write write)
{
    const auto start = std::chrono::steady_clock::now();
    write();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy, so the caller's order stays. With nine times the index is 4, the fifth
// smallest; the list must not be empty.
double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main()
{
    // Built once, before any timing, so making the rows counts for neither side.
    const std::vector<CliRow> all = rows();
    const auto folder = std::filesystem::temp_directory_path();
    const std::string jsonPath = (folder / "sondel-cli-bench.jsonl").string();
    const std::string filePath = (folder / "sondel-cli-bench.nts").string();
    const auto writeJson = [&] {
        std::FILE* out = std::fopen(jsonPath.c_str(), "wb");
        {
            // The inner block destroys the output before fclose, while its stream is still open.
            RowOutput output(out, OutputFormat::JsonLines, {}, ResultFileKind::NetworkScan);
            for (const CliRow& row : all)
                output.row(row);
        }
        std::fclose(out);
    };
    // Gathering the texts into a vector happens inside the timed call, so those copies count
    // towards the result file's figure.
    const auto saveFile = [&] {
        std::vector<ResultRow> texts;
        texts.reserve(all.size());
        for (const CliRow& row : all)
            texts.push_back(row.texts);
        saveResultList(filePath, texts, ResultFileKind::NetworkScan);
    };
    // In turns, so that whatever else the machine does weighs on both alike.
    std::vector<double> jsonTimes, fileTimes;
    for (int run = 0; run < kRuns; ++run) {
        jsonTimes.push_back(seconds(writeJson));
        fileTimes.push_back(seconds(saveFile));
    }
    const double json = median(jsonTimes);
    const double file = median(fileTimes);
    std::filesystem::remove(jsonPath);
    std::filesystem::remove(filePath);
    // The ratio is that of the two medians; above 1 means JSON Lines took longer.
    std::printf("cli-jsonl-100k: %.4f s\ncli-jsonl-100k-result-file: %.4f s\ncli-jsonl-100k-ratio: %.2f\n", json, file,
                json / file);
    return 0;
}
