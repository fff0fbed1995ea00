/*
 * Collects control connection bytes into a line, adds finished lines to the reply and stops at the
 * closing line or at a bound. After either stop reset() must come before the next reply.
 */
#include "device/sessions/FtpReply.h"

#include "common/text/LeadingNumber.h"

namespace {

bool endsWithCrLf(std::string_view line)
{
    return line.size() >= 2 && line[line.size() - 2] == '\r' && line.back() == '\n';
}

// "220-" opens a multi-line reply, "220 " ends one; only the fourth character decides, so a
// middle line may start with any text.
bool isLastLine(std::string_view line)
{
    return line.size() >= 4 && line[3] == ' ';
}

} // namespace

std::size_t FtpReplyReader::feed(const char* data, std::size_t size)
{
    std::size_t taken = 0;
    while (state_ == State::Reading && taken < size) {
        // Both bounds are tested before the byte is taken: with 65536 bytes in the line, the next
        // one would make 65537 and stays with the caller.
        if (line_.size() + 1 > kMaxLine || reply_.size() + line_.size() + 1 > kMaxReply) {
            state_ = State::TooLong;
            break;
        }
        line_.push_back(data[taken++]);
        if (!endsWithCrLf(line_))
            continue;
        reply_ += line_;
        if (isLastLine(line_))
            state_ = State::Complete;
        line_.clear();
    }
    return taken;
}

FtpReplyReader::State FtpReplyReader::state() const
{
    return state_;
}

const std::string& FtpReplyReader::reply() const
{
    return reply_;
}

void FtpReplyReader::reset()
{
    reply_.clear();
    line_.clear();
    state_ = State::Reading;
}

int ftpReplyCode(std::string_view reply)
{
    // A reply shorter than three characters is allowed, as substr() cuts the count to what is
    // there.
    return leadingInt(reply.substr(0, 3));
}
