#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Reads one FTP reply from the control connection's bytes: lines end in CR LF; the reply is
// complete at the first line whose fourth character is a space (so "220-Welcome\r\n220 Ready\r\n"
// is one reply). The server decides how much it sends, so both a line and a whole reply are
// bounded: past a bound the reply is no longer read.
class FtpReplyReader {
public:
    static constexpr std::size_t kMaxLine = 64 * 1024;    // a longer line ends the read as an error
    static constexpr std::size_t kMaxReply = 1024 * 1024; // a longer reply ends the read as an error

    enum class State { Reading, Complete, TooLong };

    // Takes bytes until the reply is complete (or too long); returns how many it took, so the
    // caller keeps the rest for the next reply. The byte that would break a bound is not taken.
    // Once the reply is complete or too long nothing more is taken until reset().
    std::size_t feed(const char* data, std::size_t size);

    State state() const;

    // Every complete line read so far, each with its CR LF; the whole reply once Complete.
    const std::string& reply() const;

    void reset();

private:
    std::string reply_;
    std::string line_; // the line being read, not yet ended by CR LF
    State state_ = State::Reading;
};

// The decimal number of the reply's first three characters, read as atoi reads them: leading
// digits; none give 0.
int ftpReplyCode(std::string_view reply);
