#pragma once

#include <string>
#include <string_view>

// The terminal's very small subset of control handling: it turns the display text of one received
// block into what the terminal text shows, with line breaks as carriage return plus line feed.
//
// - backspace: the column moves one left (not below 0); nothing more of the block is shown, which
//   absorbs a server's erase echo after a backspace the user's terminal already erased locally;
// - tab: the column moves one right, but not past the last, nothing is shown;
// - line feed: a line break, the column unchanged; carriage return: the column becomes 0;
// - escape starts an escape sequence, shown as nothing, that ends at "H", "K" or "0m"; "1H"
//   (the end of a cursor move to 1;1) also starts a new line. A sequence not ended by the end of
//   its block ends there;
// - anything else is shown and moves the column right; at column 40 the line breaks.
//
// The column survives from block to block.
class TerminalDisplay {
public:
    static constexpr int kLineWidth = 40;

    // What to insert into the terminal text for `displayText`.
    std::string show(std::string_view displayText);

    int displayColumn() const { return displayColumn_; }

private:
    int displayColumn_ = 0;
};
