#include "device/cli/RowOutput.h"

#include "device/results/CsvText.h"
#include "device/results/JsonText.h"
#include "platform/system/Terminal.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// What standard output's lines gather to before they are written at once.
constexpr std::size_t kPendingBytes = 1024 * 1024;

} // namespace

std::optional<OutputFormat> outputFormatNamed(const std::string& name)
{
    if (name == "text")
        return OutputFormat::Text;
    if (name == "jsonl")
        return OutputFormat::JsonLines;
    if (name == "csv")
        return OutputFormat::Csv;
    return std::nullopt;
}

std::string runEndName(RunEnd end)
{
    switch (end) {
    case RunEnd::Done: return "done";
    case RunEnd::Stopped: return "stopped";
    case RunEnd::Interrupted: return "interrupted";
    case RunEnd::Error: return "error";
    }
    return "error";
}

RowFields summaryFields(const RunSummary& summary)
{
    RowFields fields{{"type", std::string("summary")},
                     {"tool", summary.tool},
                     {"end", runEndName(summary.end)},
                     {"error", summary.error.empty() ? FieldValue(nullptr) : FieldValue(summary.error)},
                     {"rows", summary.rows}};
    if (summary.sent && summary.answered) {
        fields.push_back({"xmt", *summary.sent});
        fields.push_back({"rcv", *summary.answered});
        const std::int64_t lost = *summary.sent - *summary.answered;
        fields.push_back({"loss", *summary.sent > 0 ? lost * 100 / *summary.sent : std::int64_t{0}});
    }
    return fields;
}

RowOutput::RowOutput(std::FILE* out, OutputFormat format, std::vector<std::string> header,
                     std::optional<ResultFileKind> textKind, bool writeHeader)
    : out_(out), format_(format), header_(std::move(header)), textKind_(textKind)
{
    if (format_ == OutputFormat::Csv && writeHeader)
        addPending(csvRecord(header_));
}

RowOutput::~RowOutput()
{
    flush();
    if (resultFile_)
        std::fclose(resultFile_);
}

bool RowOutput::openResultFile(const ResultFile& file)
{
    resultFile_ = std::fopen(file.path.c_str(), file.append ? "ab" : "wb");
    resultKind_ = file.kind;
    return resultFile_ != nullptr;
}

void RowOutput::row(const CliRow& row)
{
    ++rows_;
    std::string line;
    if (row.shown && (resultFile_ || format_ == OutputFormat::Text))
        line = textKind_ ? formatResultList({row.texts}, *textKind_) : [&] {
            std::string joined;
            for (std::size_t i = 0; i < row.texts.size(); ++i)
                joined += (i > 0 ? " " : "") + row.texts[i];
            return joined + "\n";
        }();
    if (row.shown && resultFile_) {
        const std::string fileLine = textKind_ && *textKind_ == resultKind_ ? line : formatResultList({row.texts}, resultKind_);
        if (std::fwrite(fileLine.data(), 1, fileLine.size(), resultFile_) != fileLine.size())
            resultFileOk_ = false;
    }
    switch (format_) {
    case OutputFormat::Text:
        if (row.shown)
            addPending(line);
        break;
    case OutputFormat::JsonLines: {
        char* const at = pendingRoom(jsonObjectBound(row.fields) + 1);
        char* const end = writeJsonObject(at, row.fields);
        *end = '\n';
        pendingSize_ += static_cast<std::size_t>(end + 1 - at);
        break;
    }
    case OutputFormat::Csv:
        addPending(csvRow(header_, row.fields));
        break;
    }
    if (pendingSize_ >= kPendingBytes)
        writePending();
}

void RowOutput::summary(const RunSummary& summary)
{
    if (format_ != OutputFormat::JsonLines)
        return;
    addPending(jsonObject(summaryFields(summary)) + "\n");
}

char* RowOutput::pendingRoom(std::size_t bytes)
{
    if (pendingSize_ + bytes > pendingCapacity_) {
        // Never more than one line past kPendingBytes is pending: row() writes out at that mark.
        const std::size_t capacity = std::max(kPendingBytes * 2, pendingSize_ + bytes);
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        if (pendingSize_ > 0)
            std::memcpy(grown.get(), pending_.get(), pendingSize_);
        pending_ = std::move(grown);
        pendingCapacity_ = capacity;
    }
    return pending_.get() + pendingSize_;
}

void RowOutput::addPending(const std::string& text)
{
    std::memcpy(pendingRoom(text.size()), text.data(), text.size());
    pendingSize_ += text.size();
}

void RowOutput::writePending()
{
    if (pendingSize_ > 0 && std::fwrite(pending_.get(), 1, pendingSize_, out_) != pendingSize_)
        outOk_ = false;
    pendingSize_ = 0;
}

void RowOutput::flush()
{
    writePending();
    if (std::fflush(out_) != 0 || std::ferror(out_))
        outOk_ = false;
    if (resultFile_ && std::fflush(resultFile_) != 0)
        resultFileOk_ = false;
}

namespace {

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

ProgressBar::ProgressBar(std::uint64_t total)
    : total_(total), terminal_(platform::isTerminal(platform::StandardStream::Error))
{
}

ProgressBar::~ProgressBar()
{
    clear();
}

void ProgressBar::step(std::uint64_t done)
{
    if (!terminal_ || total_ == 0)
        return;
    const std::int64_t now = nowMs();
    if (drawn_ && now - lastDrawMs_ < 100 && done < total_)
        return;
    lastDrawMs_ = now;
    const int columns = platform::terminalColumns(platform::StandardStream::Error).value_or(80);
    const std::string count = " " + std::to_string(done) + "/" + std::to_string(total_);
    const int width = std::max(10, std::min(50, columns - static_cast<int>(count.size()) - 3));
    const int filled = static_cast<int>(static_cast<double>(width) * static_cast<double>(std::min(done, total_)) /
                                        static_cast<double>(total_));
    std::string bar = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                      std::string(static_cast<std::size_t>(width - filled), '.') + "]" + count;
    std::fputs(bar.c_str(), stderr);
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::clear()
{
    if (!drawn_)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
}
