#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// A log of a Telnet session in a file the user names: either the bytes exactly as the server sent
// them, or the text the terminal shows as printable lines, each stamped with the time where the
// user asks for it.

// Turns the terminal's display text (Telnet commands taken out, each carriage return followed by
// a line feed) into printable lines: escape sequences and control characters go, a line ends in
// one line feed, and a stamp goes before each line where one is asked for. The text arrives in
// blocks cut anywhere, an escape sequence among them, so the filter keeps its place in between.
class TelnetPrintableFilter {
public:
    // The stamp of a line begun now ("12:34:56.789 "); none when empty.
    using Stamp = std::function<std::string()>;

    explicit TelnetPrintableFilter(Stamp stamp = {}) : stamp_(std::move(stamp)) {}

    std::string filter(std::string_view displayText);

    // The local time of day to the millisecond and a blank: what a stamped line begins with.
    static std::string timeOfDayStamp();

private:
    enum class State {
        Text,
        Escape,        // ESC seen
        ControlSequence, // ESC [ and its parameters, up to a final byte
        StringSequence,  // ESC ] (and P, ^, _): up to BEL or ESC backslash
        StringEscape,    // ESC inside a string sequence
        CharacterSet,    // ESC ( and the like: one more byte
    };

    Stamp stamp_;
    State state_ = State::Text;
    bool atLineStart_ = true;
    bool afterCarriageReturn_ = false;
};

// Writes a log on a thread of its own, so that a slow disk never holds up the window: what is
// handed over is written as soon as the thread is free and flushed to the system at once, so a
// program that is killed loses only what it had not handed over yet.
class TelnetLogWriter {
public:
    // Opens (creates or empties) the file; ok() tells whether it could.
    explicit TelnetLogWriter(const std::string& path);
    ~TelnetLogWriter();
    TelnetLogWriter(const TelnetLogWriter&) = delete;
    TelnetLogWriter& operator=(const TelnetLogWriter&) = delete;

    bool ok() const { return file_ != nullptr; }
    // Hands bytes over for writing; never waits for the disk.
    void append(std::string_view bytes);
    // Writes what is left and closes the file.
    void close();

private:
    void writeLoop();

    std::FILE* file_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string pending_;
    bool closing_ = false;
    std::thread thread_;
};

// "telnet-host-23-20270105-134501.log": the log's name as the save dialog first offers it, from the
// host (anything but letters, digits, dots, colons and hyphens made a hyphen), the port and the
// local date and time.
std::string telnetLogName(std::string_view host, int port, std::chrono::system_clock::time_point when);
