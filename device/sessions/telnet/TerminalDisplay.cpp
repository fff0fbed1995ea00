#include "device/sessions/telnet/TerminalDisplay.h"

namespace {

constexpr char kBackspace = 8;
constexpr char kTab = 9;
constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;
constexpr char kEscape = 27;
constexpr char kLineBreak[] = "\r\n";

} // namespace

std::string TerminalDisplay::show(std::string_view displayText)
{
    std::string shown;
    shown.reserve(displayText.size() + displayText.size() / 16);
    bool escapeMode = false;
    char previous = 0;
    for (const char character : displayText) {
        if (escapeMode) {
            if (character == 'H' && previous == '1') {
                displayColumn_ = 0;
                shown += kLineBreak;
            }
            if (character == 'H' || character == 'K' || (character == 'm' && previous == '0'))
                escapeMode = false;
        } else if (character == kBackspace) {
            if (displayColumn_ > 0)
                --displayColumn_;
            break;
        } else if (character == kTab) {
            // Tabs alone never break the line; past the last column they stay at it.
            if (displayColumn_ < kLineWidth - 1)
                ++displayColumn_;
        } else if (character == kLineFeed) {
            shown += kLineBreak;
        } else if (character == kCarriageReturn) {
            displayColumn_ = 0;
        } else if (character == kEscape) {
            escapeMode = true;
        } else {
            // Each character went into the terminal text as a text of its own, and a NUL ends a
            // text before it starts: it shows nothing, though it takes its column.
            if (character != '\0')
                shown += character;
            if (++displayColumn_ >= kLineWidth) {
                shown += kLineBreak;
                displayColumn_ = 0;
            }
        }
        previous = character;
    }
    return shown;
}
