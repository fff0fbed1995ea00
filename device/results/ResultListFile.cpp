#include "device/results/ResultListFile.h"

#include "common/text/LeadingNumber.h"
#include "common/text/TextHelpers.h"

#include <array>
#include <climits>
#include <fstream>
#include <optional>
#include <streambuf>
#include <utility>

namespace {

const std::array<ResultFileFormat, 7> formats{{
    {ResultFileKind::Ping, "ics", "Ping Scan Files (*.ics)|*.ics||", ' '},
    {ResultFileKind::NetworkScan, "nts", "Network Scan Files (*.nts)|*.nts||", ' '},
    {ResultFileKind::TraceRoute, "tcr", "Trace Route (*.tcr)|*.tcr||", ' '},
    {ResultFileKind::HostPortScan, "hps", "Host Port Scan Files (*.hps)|*.hps||", ' '},
    {ResultFileKind::NetworkPortScan, "nps", "Network Port Scan Files (*.nps)|*.nps||", ' '},
    {ResultFileKind::MibBrowse, "mbs", "MIB Browse (*.mbs)|*.mbs||", ' '},
    {ResultFileKind::ProtocolStatistic, "prs", "Protokol Statistic (*.prs)|*.prs||", ','},
}};

using Insert = std::function<void(const LoadedRow&)>;
using Traits = std::streambuf::traits_type;

// The characters that end a token, as the C library's "%s" conversion sees them.
bool isBlank(Traits::int_type c)
{
    return texts::isWhiteSpace(Traits::to_char_type(c));
}

// Pulls tokens and line remainders from the file. Neither is cut at any length: a long host or
// line stays one column instead of spilling into extra rows.
class RowSource {
public:
    explicit RowSource(std::streambuf& in) : in_(in) {}

    // The next run of non-blank characters, skipping blanks and line ends before it; nothing
    // when the input ends first.
    std::optional<std::string> token()
    {
        auto c = in_.sgetc();
        while (!Traits::eq_int_type(c, Traits::eof()) && isBlank(c))
            c = in_.snextc();
        if (Traits::eq_int_type(c, Traits::eof()))
            return std::nullopt;
        std::string text;
        while (!Traits::eq_int_type(c, Traits::eof()) && !isBlank(c)) {
            text.push_back(Traits::to_char_type(c));
            c = in_.snextc();
        }
        return text;
    }

    // Whether another token follows on the current line: blanks other than the line feed are
    // skipped, what follows them is left for token().
    bool moreOnThisLine()
    {
        auto c = in_.sgetc();
        while (!Traits::eq_int_type(c, Traits::eof()) && c != '\n' && isBlank(c))
            c = in_.snextc();
        return !Traits::eq_int_type(c, Traits::eof()) && c != '\n';
    }

    // The rest of the current line without its line feed (a last line may lack one); nothing
    // when the input has already ended.
    std::optional<std::string> restOfLine()
    {
        auto c = in_.sbumpc();
        if (Traits::eq_int_type(c, Traits::eof()))
            return std::nullopt;
        std::string text;
        while (!Traits::eq_int_type(c, Traits::eof()) && c != '\n') {
            text.push_back(Traits::to_char_type(c));
            c = in_.sbumpc();
        }
        return text;
    }

private:
    std::streambuf& in_;
};

// Lets a text in memory be read exactly like a file. Nothing is ever written through it.
class ViewBuffer : public std::streambuf {
public:
    explicit ViewBuffer(std::string_view text)
    {
        char* begin = const_cast<char*>(text.data());
        setg(begin, begin, begin + text.size());
    }
};

bool startsWithDigit(const std::string& text)
{
    return !text.empty() && text.front() >= '0' && text.front() <= '9';
}

// A hop's host is an address of either family alone, a name and its bracketed address, or "Host
// Unreachable": one token, or two joined by the blank that split them. An address, dotted or with
// a colon (which no name holds), stands alone unless its line goes on, as after a name that
// begins with a digit ("10-0-0-1.isp.example [192.0.2.1]"); any other first token takes the next
// one, wherever it stands, as it always has.
std::optional<std::string> readTraceHost(RowSource& source)
{
    auto first = source.token();
    if (!first)
        return first;
    const bool mayStandAlone = startsWithDigit(*first) || first->find(':') != std::string::npos;
    if (mayStandAlone && !source.moreOnThisLine())
        return first;
    auto second = source.token();
    if (!second)
        return std::nullopt;
    return *first + ' ' + *second;
}

void readTraceRounds(RowSource& source, const Insert& insert);

// Ping, Network Scan and Trace Route rows carry their own position in the count column, so a
// row goes back where it was whatever order the file holds them in.
void readNumberedRows(RowSource& source, ResultFileKind kind, const Insert& insert)
{
    bool first = true;
    while (auto count = source.token()) {
        // No single-round trace begins with a word: its first token is a hop number.
        if (std::exchange(first, false) && kind == ResultFileKind::TraceRoute && *count == kTraceRoundsMark) {
            readTraceRounds(source, insert);
            return;
        }
        ResultRow columns{std::string()};
        const int tokenColumns = kind == ResultFileKind::TraceRoute ? 1 : 4;
        for (int i = 0; i < tokenColumns; ++i) {
            auto column = source.token();
            if (!column)
                return;
            columns.push_back(std::move(*column));
        }
        if (kind == ResultFileKind::TraceRoute) {
            auto host = readTraceHost(source);
            if (!host)
                return;
            columns.push_back(std::move(*host));
        }
        const int number = leadingInt(*count);
        // There is no row before the first one to put it at.
        if (number < 1)
            continue;
        columns[0] = std::to_string(number);
        insert(LoadedRow{number - 1, std::move(columns)});
    }
}

// The last column may hold blanks (a port's "port up", an SNMP value), so it is the rest of the
// line rather than a token. Only the one blank that saving put before it is taken off, so a
// value that begins with blanks keeps them.
void readTokensThenLine(RowSource& source, int tokenColumns, const Insert& insert)
{
    for (;;) {
        ResultRow columns;
        for (int i = 0; i < tokenColumns; ++i) {
            auto column = source.token();
            if (!column)
                return;
            columns.push_back(std::move(*column));
        }
        auto rest = source.restOfLine();
        if (!rest)
            return;
        if (!rest->empty() && rest->front() == ' ')
            rest->erase(0, 1);
        columns.push_back(std::move(*rest));
        insert(LoadedRow{-1, std::move(columns)});
    }
}

// A trace of several rounds: its first line "rounds" and their number, then a line per hop: the
// hop, its loss, echoes sent, last, mean, best and worst round trip and their deviation, each one
// token, and its hosts, the rest of the line. A hop goes back where its number puts it.
void readTraceRounds(RowSource& source, const Insert& insert)
{
    source.restOfLine(); // the number of rounds: the hops' sent counts tell it again
    constexpr int kTokenColumns = 8;
    readTokensThenLine(source, kTokenColumns, [&insert](const LoadedRow& row) {
        const int number = leadingInt(row.columns.front());
        if (number < 1)
            return;
        LoadedRow hop{number - 1, row.columns};
        hop.columns.front() = std::to_string(number);
        insert(hop);
    });
}

// No counter description holds a comma, and a description may end in a blank that belongs to it
// ("time-out algorithm "): the line is split at its first comma and nothing is trimmed.
void readCommaLines(RowSource& source, const Insert& insert)
{
    while (auto line = source.restOfLine()) {
        const auto comma = line->find(',');
        if (comma == std::string::npos)
            insert(LoadedRow{-1, {std::string(), std::move(*line)}});
        else
            insert(LoadedRow{-1, {line->substr(0, comma), line->substr(comma + 1)}});
    }
}

void readRows(std::streambuf& in, ResultFileKind kind, const Insert& insert)
{
    RowSource source(in);
    switch (kind) {
    case ResultFileKind::Ping:
    case ResultFileKind::NetworkScan:
    case ResultFileKind::TraceRoute:
        readNumberedRows(source, kind, insert);
        break;
    case ResultFileKind::HostPortScan:
    case ResultFileKind::NetworkPortScan:
        readTokensThenLine(source, 2, insert);
        break;
    case ResultFileKind::MibBrowse:
        readTokensThenLine(source, 1, insert);
        break;
    case ResultFileKind::ProtocolStatistic:
        readCommaLines(source, insert);
        break;
    }
}

// A file read in blocks that ends early, as if the file ended there, once `stop` is set.
class StoppableFileBuffer : public std::streambuf {
public:
    StoppableFileBuffer(std::filebuf& file, const std::atomic<bool>& stop) : file_(file), stop_(stop) {}

protected:
    int_type underflow() override
    {
        if (stop_.load())
            return traits_type::eof();
        const std::streamsize got = file_.sgetn(block_.data(), static_cast<std::streamsize>(block_.size()));
        if (got <= 0)
            return traits_type::eof();
        setg(block_.data(), block_.data(), block_.data() + got);
        return traits_type::to_int_type(block_[0]);
    }

private:
    std::filebuf& file_;
    const std::atomic<bool>& stop_;
    std::array<char, 64 * 1024> block_{};
};

} // namespace

const ResultFileFormat& resultFileFormat(ResultFileKind kind)
{
    return formats[static_cast<std::size_t>(kind)];
}

FileDialogRequest resultFileDialog(ResultFileKind kind)
{
    const auto& format = resultFileFormat(kind);
    return FileDialogRequest{format.filter, format.extension, "*." + format.extension};
}

namespace {

void appendLine(std::string& text, const ResultRow& row, char separator)
{
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0)
            text += separator;
        text += row[i];
    }
    text += '\n';
}

// Lines are gathered and written in pieces of about this size.
constexpr std::size_t kWritePiece = 64 * 1024;

} // namespace

std::string formatResultList(const std::vector<ResultRow>& rows, ResultFileKind kind)
{
    const char separator = resultFileFormat(kind).separator;
    std::string text;
    for (const auto& row : rows)
        appendLine(text, row, separator);
    return text;
}

ResultListWriter::ResultListWriter(const std::string& path, ResultFileKind kind)
    : file_(path), separator_(resultFileFormat(kind).separator)
{
}

bool ResultListWriter::add(const ResultRow& row)
{
    if (failed_)
        return false;
    appendLine(buffered_, row, separator_);
    if (buffered_.size() >= kWritePiece)
        return writeBuffered();
    return true;
}

bool ResultListWriter::writeBuffered()
{
    failed_ = !file_.write(buffered_) || failed_;
    buffered_.clear();
    return !failed_;
}

bool ResultListWriter::commit()
{
    if (!writeBuffered()) {
        file_.abandon();
        return false;
    }
    return file_.commit();
}

bool saveResultList(const std::string& path, const std::vector<ResultRow>& rows, ResultFileKind kind)
{
    ResultListWriter writer(path, kind);
    for (const auto& row : rows) {
        if (!writer.add(row))
            break;
    }
    return writer.commit();
}

std::vector<LoadedRow> parseResultList(std::string_view text, ResultFileKind kind)
{
    std::vector<LoadedRow> rows;
    ViewBuffer buffer(text);
    readRows(buffer, kind, [&rows](const LoadedRow& row) { rows.push_back(row); });
    return rows;
}

bool loadResultList(const std::string& path, ResultFileKind kind,
                    const std::function<void(const LoadedRow&)>& insert)
{
    std::filebuf file;
    if (!file.open(path, std::ios::in | std::ios::binary))
        return false;
    readRows(file, kind, insert);
    return true;
}

bool loadResultList(const std::string& path, ResultFileKind kind,
                    const std::function<void(const LoadedRow&)>& insert, const std::atomic<bool>& stop)
{
    std::filebuf file;
    if (!file.open(path, std::ios::in | std::ios::binary))
        return false;
    StoppableFileBuffer stoppable(file, stop);
    readRows(stoppable, kind, [&insert, &stop](const LoadedRow& row) {
        if (!stop.load())
            insert(row);
    });
    return true;
}
