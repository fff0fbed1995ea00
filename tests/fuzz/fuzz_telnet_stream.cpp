// A Telnet server's stream, cut into blocks where the input says: split into text and negotiation
// commands, the commands answered, the text shown on the terminal. Cutting must not change what
// the splitter makes of the stream, nor what the terminal shows of text whose only state across
// blocks is the column.
#include "FuzzInput.h"

#include "device/sessions/telnet/TelnetStreamSplitter.h"
#include "device/sessions/telnet/TerminalDisplay.h"

#include <algorithm>

namespace {

struct Split {
    std::string text;
    telnet::CommandQueue commands;
};

Split splitInBlocks(const std::vector<std::string_view>& blocks)
{
    TelnetStreamSplitter splitter;
    Split all;
    for (const std::string_view block : blocks) {
        TelnetStreamSplitter::Block part = splitter.split(block);
        all.text += part.displayText;
        all.commands.insert(all.commands.end(), part.commands.begin(), part.commands.end());
    }
    return all;
}

void answer(const telnet::CommandQueue& commands)
{
    for (const std::string& command : commands)
        fuzz::require(command.size() == 3 && static_cast<unsigned char>(command[0]) == telnet::kIac &&
                          telnet::isNegotiationVerb(static_cast<unsigned char>(command[1])),
                      "a queued command is IAC, a verb and an option");
    fuzz::require(telnet::answerAll(commands).size() == 3 * commands.size(), "every command gets a three-byte answer");
}

std::string showInBlocks(const std::vector<std::string_view>& blocks)
{
    TerminalDisplay display;
    std::string shown;
    for (const std::string_view block : blocks) {
        shown += display.show(block);
        fuzz::require(display.displayColumn() >= 0, "the column never goes left of the margin");
    }
    return shown;
}

// The display text cut where the stream was cut, as far as it reaches.
std::vector<std::string_view> cutLike(std::string_view text, const std::vector<std::string_view>& blocks)
{
    std::vector<std::string_view> cut;
    for (const std::string_view block : blocks) {
        cut.push_back(text.substr(0, std::min(block.size(), text.size())));
        text.remove_prefix(cut.back().size());
    }
    cut.back() = std::string_view(cut.back().data(), cut.back().size() + text.size());
    return cut;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const fuzz::CutStream stream = fuzz::consumeCutStream(input);

    const Split whole = splitInBlocks({stream.whole});
    const Split cut = splitInBlocks(stream.blocks);
    fuzz::require(cut.text == whole.text, "cutting the stream keeps its text");
    fuzz::require(cut.commands == whole.commands, "cutting the stream keeps its commands");
    answer(whole.commands);

    const std::string shownWhole = showInBlocks({whole.text});
    // A backspace ends what a block shows and an escape sequence ends with its block: both
    // depend on where the blocks end, by design.
    if (whole.text.find_first_of("\b\x1b") == std::string::npos)
        fuzz::require(showInBlocks(cutLike(whole.text, stream.blocks)) == shownWhole,
                      "cutting plain text keeps what the terminal shows");
    return 0;
}
