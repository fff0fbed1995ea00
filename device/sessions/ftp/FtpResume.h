#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Whether a download takes up a partial file that an earlier one left beside its target. The
// partial file keeps a record of what it was started for: the remote file (server and path) and
// the size and modification time the server gave for it then (SIZE, MDTM). It is taken up, with
// REST at its length, only when the same remote file is asked for again, both facts are known
// and unchanged, and the partial file is shorter than the remote file; otherwise the download
// starts from zero, and says why.

// What the server says of the remote file now; nothing where it does not say.
struct FtpRemoteFacts {
    std::optional<std::uint64_t> size;
    std::optional<std::string> modified; // MDTM's time, as the server wrote it
};

struct FtpPartialRecord {
    std::string source; // the server and the remote path
    FtpRemoteFacts facts;
};

enum class FtpResumeReason { Resume, NoPartial, OtherSource, NoSizeOrTime, RemoteChanged, NotShorter };

struct FtpResumePlan {
    FtpResumeReason reason = FtpResumeReason::NoPartial;
    std::uint64_t offset = 0; // where REST starts; 0 unless resuming
};

FtpResumePlan decideFtpResume(std::optional<std::uint64_t> partialSize, const std::optional<FtpPartialRecord>& record,
                              std::string_view source, const FtpRemoteFacts& now);

// The record file's text and back; a text that does not read as one gives nothing.
std::string formatFtpPartialRecord(const FtpPartialRecord& record);
std::optional<FtpPartialRecord> parseFtpPartialRecord(std::string_view text);

// The source as the record keeps it: "host port path".
std::string ftpResumeSource(std::string_view host, int port, std::string_view remotePath);

// The size a SIZE reply (213) names; the time an MDTM reply (213) names.
std::optional<std::uint64_t> ftpSizeOfReply(std::string_view reply);
std::optional<std::string> ftpTimeOfReply(std::string_view reply);

// What the status line says of the plan; empty for a download without a partial file.
std::string ftpResumeStatus(const FtpResumePlan& plan);
