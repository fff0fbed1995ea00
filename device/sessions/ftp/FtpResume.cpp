#include "device/sessions/ftp/FtpResume.h"

#include "common/text/LineSplit.h"
#include "common/text/TextHelpers.h"

#include <charconv>

FtpResumePlan decideFtpResume(std::optional<std::uint64_t> partialSize, const std::optional<FtpPartialRecord>& record,
                              std::string_view source, const FtpRemoteFacts& now)
{
    FtpResumePlan plan;
    if (!partialSize || *partialSize == 0)
        plan.reason = FtpResumeReason::NoPartial;
    else if (!record || record->source != source)
        plan.reason = FtpResumeReason::OtherSource;
    else if (!now.size || !now.modified || !record->facts.size || !record->facts.modified)
        plan.reason = FtpResumeReason::NoSizeOrTime;
    else if (*now.size != *record->facts.size || *now.modified != *record->facts.modified)
        plan.reason = FtpResumeReason::RemoteChanged;
    else if (*partialSize >= *now.size)
        plan.reason = FtpResumeReason::NotShorter;
    else {
        plan.reason = FtpResumeReason::Resume;
        plan.offset = *partialSize;
    }
    return plan;
}

namespace {

constexpr std::string_view kRecordHeader = "sondel partial download 1";

std::optional<std::uint64_t> numberOf(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A field's value after "name ", or nothing when the line is another field.
std::optional<std::string_view> field(std::string_view line, std::string_view name)
{
    if (line.size() <= name.size() || !line.starts_with(name) || line[name.size()] != ' ')
        return std::nullopt;
    return line.substr(name.size() + 1);
}

// A word of a reply after its code: what follows "213 ", to the end of the line.
std::optional<std::string_view> valueOf213(std::string_view reply)
{
    if (!reply.starts_with("213 "))
        return std::nullopt;
    std::string_view value = reply.substr(4);
    value = value.substr(0, value.find_first_of("\r\n"));
    value = texts::trimWhiteSpace(value);
    if (value.empty())
        return std::nullopt;
    return value;
}

} // namespace

std::string formatFtpPartialRecord(const FtpPartialRecord& record)
{
    std::string text = std::string(kRecordHeader) + "\nsource " + record.source + "\n";
    if (record.facts.size)
        text += "size " + std::to_string(*record.facts.size) + "\n";
    if (record.facts.modified)
        text += "modified " + *record.facts.modified + "\n";
    return text;
}

std::optional<FtpPartialRecord> parseFtpPartialRecord(std::string_view text)
{
    const std::vector<std::string_view> lines = texts::splitLines(text);
    if (lines.empty() || lines.front() != kRecordHeader)
        return std::nullopt;
    FtpPartialRecord record;
    for (std::size_t at = 1; at < lines.size(); ++at) {
        const std::string_view line = lines[at];
        if (const auto source = field(line, "source"))
            record.source = *source;
        else if (const auto size = field(line, "size")) {
            record.facts.size = numberOf(*size);
            if (!record.facts.size)
                return std::nullopt;
        } else if (const auto modified = field(line, "modified"))
            record.facts.modified = std::string(*modified);
    }
    if (record.source.empty())
        return std::nullopt;
    return record;
}

std::string ftpResumeSource(std::string_view host, int port, std::string_view remotePath)
{
    return std::string(host) + " " + std::to_string(port) + " " + std::string(remotePath);
}

std::optional<std::uint64_t> ftpSizeOfReply(std::string_view reply)
{
    const auto value = valueOf213(reply);
    return value ? numberOf(*value) : std::nullopt;
}

std::optional<std::string> ftpTimeOfReply(std::string_view reply)
{
    const auto value = valueOf213(reply);
    // YYYYMMDDHHMMSS, perhaps with a fraction: fourteen digits at least.
    if (!value || value->size() < 14 || !numberOf(value->substr(0, 14)))
        return std::nullopt;
    return std::string(*value);
}

std::string ftpResumeStatus(const FtpResumePlan& plan)
{
    switch (plan.reason) {
    case FtpResumeReason::NoPartial:
        return {};
    case FtpResumeReason::Resume:
        return "Resumed at byte " + std::to_string(plan.offset);
    case FtpResumeReason::OtherSource:
        return "Started from zero: the partial file was for another remote file";
    case FtpResumeReason::NoSizeOrTime:
        return "Started from zero: the server does not tell the file's size and time (SIZE, MDTM)";
    case FtpResumeReason::RemoteChanged:
        return "Started from zero: the remote file changed since the partial download";
    case FtpResumeReason::NotShorter:
        return "Started from zero: the partial file is not shorter than the remote file";
    }
    return {};
}
