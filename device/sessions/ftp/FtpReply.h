#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Reads one FTP reply from the control connection's bytes: lines end in CR LF. A first line
// "220 Ready" is the whole reply; a first line "220-Welcome" opens a multi-line reply that ends
// only at a line starting with the same code and a blank ("220 Ready"): every other line, one
// that starts with a blank, with text or with another code, belongs to the reply. Lines before a
// first line of either form (stray text) are kept, and the reply ends at the first line that
// starts with a code and a blank. The server decides how much it sends, so both a line and a
// whole reply are bounded: past a bound the reply is no longer read.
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

    // The code of the reply's last line once Complete ("220" of "220-Welcome ... 220 Ready"), 0
    // before.
    int code() const;

    void reset();

private:
    std::string reply_;
    std::string line_;     // the line being read, not yet ended by CR LF
    std::string openCode_; // the three digits of a "220-" first line; empty: none yet
    int code_ = 0;
    State state_ = State::Reading;
};

// The decimal number of the reply's first three characters, read as atoi reads them: leading
// digits; none give 0.
int ftpReplyCode(std::string_view reply);
