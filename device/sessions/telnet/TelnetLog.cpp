/*
 * Filters terminal text into printable log lines, writes log bytes to a file from a separate
 * thread and builds a log's file name. The filter is a state machine that keeps its place from one
 * block to the next. In the writer, append() adds to a buffer under a mutex and wakes writeLoop(),
 * which does the writing. close() lets that thread drain the buffer before it closes the file.
 */
#include "device/sessions/telnet/TelnetLog.h"

#include <cctype>
#include <ctime>

namespace {

constexpr char kEscape = 27;
constexpr char kBell = 7;
constexpr char kTab = 9;
constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;
constexpr char kDelete = 127;
// Longest a written piece waits for the next one, so that a killed program loses at most a second.
constexpr std::chrono::seconds kMostWait{1};

std::tm localTime(std::time_t when)
{
    // localtime_r fills this local struct, whereas localtime would share one static result between
    // threads.
    std::tm parts{};
    localtime_r(&when, &parts);
    return parts;
}

} // namespace

std::string TelnetPrintableFilter::filter(std::string_view displayText)
{
    std::string lines;
    lines.reserve(displayText.size());
    for (const char c : displayText) {
        switch (state_) {
        case State::Escape:
            if (c == '[')
                state_ = State::ControlSequence;
            else if (c == ']' || c == 'P' || c == '^' || c == '_')
                state_ = State::StringSequence;
            else if (c == '(' || c == ')' || c == '*' || c == '+' || c == '#' || c == '%')
                state_ = State::CharacterSet;
            else
                state_ = State::Text; // a two-byte sequence: ESC 7, ESC M, ...
            continue;
        // In ESC [ 3 1 m the digits leave the state as it is and the m (0x6D) ends it. An ESC
        // before the final byte abandons the sequence and begins another.
        case State::ControlSequence:
            // Parameters and intermediate bytes run from 0x20 to 0x3F; a byte from 0x40 to 0x7E ends it.
            if (c >= 0x40 && c <= 0x7e)
                state_ = State::Text;
            else if (c == kEscape)
                state_ = State::Escape;
            continue;
        case State::StringSequence:
            if (c == kBell)
                state_ = State::Text;
            else if (c == kEscape)
                state_ = State::StringEscape;
            continue;
        // A backslash right after the ESC ends the string; after another byte the string goes on,
        // and neither byte is logged.
        case State::StringEscape:
            state_ = c == '\\' ? State::Text : State::StringSequence;
            continue;
        case State::CharacterSet:
            state_ = State::Text;
            continue;
        case State::Text:
            break;
        }
        if (c == kEscape) {
            state_ = State::Escape;
            continue;
        }
        // The display text follows every carriage return with a line feed: the pair ends a line once.
        const bool lineEnd = c == kCarriageReturn || (c == kLineFeed && !afterCarriageReturn_);
        afterCarriageReturn_ = c == kCarriageReturn;
        // Being still at the line start means the line is empty, so its stamp is added here; other
        // lines got theirs with their first character. With a stamp T, "a\r\n\r\n" becomes
        // "Ta\nT\n".
        if (lineEnd) {
            if (atLineStart_ && stamp_)
                lines += stamp_();
            lines += '\n';
            atLineStart_ = true;
            continue;
        }
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters; the cast keeps them in the log.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != kTab) || c == kDelete)
            continue;
        if (atLineStart_ && stamp_)
            lines += stamp_();
        atLineStart_ = false;
        lines += c;
    }
    return lines;
}

std::string TelnetPrintableFilter::timeOfDayStamp()
{
    // One reading gives both the seconds and the milliseconds, as two could fall on either side of
    // a new second.
    const auto now = std::chrono::system_clock::now();
    const std::tm parts = localTime(std::chrono::system_clock::to_time_t(now));
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d ", parts.tm_hour, parts.tm_min, parts.tm_sec,
                  static_cast<int>(millis));
    return stamp;
}

TelnetLogWriter::TelnetLogWriter(const std::string& path) : file_(std::fopen(path.c_str(), "wb"))
{
    // The thread starts in the body, when the members it uses exist, and only if the file opened.
    if (file_ != nullptr)
        thread_ = std::thread([this] { writeLoop(); });
}

TelnetLogWriter::~TelnetLogWriter()
{
    close();
}

void TelnetLogWriter::append(std::string_view bytes)
{
    if (file_ == nullptr || bytes.empty())
        return;
    {
        std::lock_guard lock(mutex_);
        pending_.append(bytes);
    }
    wake_.notify_one();
}

void TelnetLogWriter::close()
{
    {
        // Setting the flag under the lock keeps the loop from missing it between checking its
        // condition and going to sleep.
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_one();
    // The loop writes through file_, so it must have ended before fclose. A second call, as from
    // the destructor, finds neither a thread nor a file.
    if (thread_.joinable())
        thread_.join();
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void TelnetLogWriter::writeLoop()
{
    std::string writing;
    for (;;) {
        bool last = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, kMostWait, [this] { return closing_ || !pending_.empty(); });
            // The swap takes all pending text and leaves an empty buffer, so the disk is written
            // without the lock. The closing flag is read under the same lock, so text appended
            // before closing is written in the last pass.
            writing.swap(pending_);
            last = closing_;
        }
        if (!writing.empty()) {
            std::fwrite(writing.data(), 1, writing.size(), file_);
            std::fflush(file_);
            writing.clear();
        }
        if (last)
            return;
    }
}

std::string telnetLogName(std::string_view host, int port, std::chrono::system_clock::time_point when)
{
    std::string name = "telnet-";
    for (const char c : host)
        name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == ':' || c == '-' ? c : '-';
    const std::tm parts = localTime(std::chrono::system_clock::to_time_t(when));
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    return name + "-" + std::to_string(port) + "-" + stamp + ".log";
}
