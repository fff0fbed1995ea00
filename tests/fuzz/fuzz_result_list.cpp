// A result file as a listing tool loads it, read as each of the seven kinds. Saving the rows that
// were read and loading them again gives the same rows, for every file whose rows the list shows
// in the order the file holds them.
#include "FuzzInput.h"

#include "device/results/ResultListFile.h"

namespace {

constexpr ResultFileKind kKinds[] = {ResultFileKind::Ping,         ResultFileKind::NetworkScan,
                                     ResultFileKind::TraceRoute,   ResultFileKind::HostPortScan,
                                     ResultFileKind::NetworkPortScan, ResultFileKind::MibBrowse,
                                     ResultFileKind::ProtocolStatistic};

// Numbered rows go where their numbers say, so a file numbered out of order, with gaps or twice
// is shown in another order than it is read in; a save writes the shown order.
bool shownAsRead(const std::vector<LoadedRow>& rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].position != -1 && rows[i].position != static_cast<int>(i))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    for (const ResultFileKind kind : kKinds) {
        const std::vector<LoadedRow> rows = parseResultList(text, kind);
        if (!shownAsRead(rows))
            continue;
        std::vector<ResultRow> shown;
        // A hop table of several rounds is saved under its mark, as Trace Route's Save writes it;
        // the number of rounds after the mark is not read back.
        if (kind == ResultFileKind::TraceRoute && !rows.empty() && rows.front().columns.size() > 3)
            shown.push_back({kTraceRoundsMark, "0"});
        for (const LoadedRow& row : rows)
            shown.push_back(row.columns);
        const std::string saved = formatResultList(shown, kind);
        fuzz::require(parseResultList(saved, kind) == rows, "saved rows load back as they were");
    }
    return 0;
}
