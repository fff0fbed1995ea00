// The Windows command-line split (platform::splitWindowsCommandLine, splitWindowsArguments) and
// the quoting that joins a command line (quoteWindowsProgramName, quoteWindowsArgument).
// Arguments quoted and joined split back to themselves; a line split, joined and split again
// gives the same arguments; a program given apart is never split.
#include "FuzzInput.h"

#include "platform/system/WindowsCommandLine.h"

namespace {

std::string joined(const std::vector<std::string>& arguments, std::size_t from)
{
    std::string line;
    for (std::size_t i = from; i < arguments.size(); ++i)
        line += (i > from ? " " : "") + platform::quoteWindowsArgument(arguments[i]);
    return line;
}

std::string commandLine(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return {};
    return platform::quoteWindowsProgramName(arguments[0]) + " " + joined(arguments, 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The whole input as a command line.
    const std::string_view line = fuzz::asText(data, size);
    const std::vector<std::string> split = platform::splitWindowsCommandLine(line);
    fuzz::require(split.empty() || split[0].find('"') == std::string::npos, "a program name keeps no double quote");
    fuzz::require(platform::splitWindowsCommandLine(commandLine(split)) == split,
                  "a split line joined and split again gives the same arguments");
    fuzz::require(platform::splitWindowsArguments(joined(split, 0)) == split,
                  "an argument line split, joined and split again gives the same arguments");

    // The input as arguments: a program, then arguments, separated by NUL bytes.
    std::vector<std::string> arguments;
    for (std::string_view rest = line;;) {
        const std::size_t end = rest.find('\0');
        arguments.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    const std::vector<std::string> after(arguments.begin() + 1, arguments.end());
    fuzz::require(platform::splitWindowsArguments(joined(arguments, 1)) == after, "quoted arguments split back whole");
    if (arguments[0].find('"') == std::string::npos)
        fuzz::require(platform::splitWindowsCommandLine(commandLine(arguments)) == arguments,
                      "a quoted program and quoted arguments split back whole");
    return 0;
}
