#include "device/sessions/ftp/FtpReply.h"

#include "common/text/LeadingNumber.h"

namespace {

bool endsWithCrLf(std::string_view line)
{
    return line.size() >= 2 && line[line.size() - 2] == '\r' && line.back() == '\n';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether the line starts with three digits followed by `mark`.
bool startsWithCode(std::string_view line, char mark)
{
    return line.size() >= 4 && isDigit(line[0]) && isDigit(line[1]) && isDigit(line[2]) && line[3] == mark;
}

} // namespace

std::size_t FtpReplyReader::feed(const char* data, std::size_t size)
{
    std::size_t taken = 0;
    while (state_ == State::Reading && taken < size) {
        if (line_.size() + 1 > kMaxLine || reply_.size() + line_.size() + 1 > kMaxReply) {
            state_ = State::TooLong;
            break;
        }
        line_.push_back(data[taken++]);
        if (!endsWithCrLf(line_))
            continue;
        reply_ += line_;
        if (openCode_.empty()) {
            if (startsWithCode(line_, '-'))
                openCode_ = line_.substr(0, 3);
            else if (startsWithCode(line_, ' '))
                state_ = State::Complete;
        } else if (line_.starts_with(openCode_) && line_.size() >= 4 && line_[3] == ' ') {
            state_ = State::Complete;
        }
        if (state_ == State::Complete)
            code_ = leadingInt(std::string_view(line_).substr(0, 3));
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

int FtpReplyReader::code() const
{
    return code_;
}

void FtpReplyReader::reset()
{
    reply_.clear();
    line_.clear();
    openCode_.clear();
    code_ = 0;
    state_ = State::Reading;
}

int ftpReplyCode(std::string_view reply)
{
    return leadingInt(reply.substr(0, 3));
}
