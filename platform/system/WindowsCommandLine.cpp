#include "platform/system/WindowsCommandLine.h"

namespace platform {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The arguments after the program name, by their rules, appended to `arguments`.
void appendArguments(std::string_view line, std::vector<std::string>& arguments)
{
    std::size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < line.size() && isBlank(line[at]))
            ++at;
    };
    for (skipBlanks(); at < line.size(); skipBlanks()) {
        std::string argument;
        bool quoted = false;
        while (at < line.size() && (quoted || !isBlank(line[at]))) {
            const char c = line[at];
            if (c == '\\') {
                std::size_t end = at;
                while (end < line.size() && line[end] == '\\')
                    ++end;
                const std::size_t count = end - at;
                if (end < line.size() && line[end] == '"') {
                    argument.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        argument.push_back('"');
                        ++end;
                    }
                } else {
                    argument.append(count, '\\');
                }
                at = end;
            } else if (c == '"') {
                if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
                    argument.push_back('"');
                    at += 2;
                } else {
                    quoted = !quoted;
                    ++at;
                }
            } else {
                argument.push_back(c);
                ++at;
            }
        }
        arguments.push_back(std::move(argument));
    }
}

} // namespace

std::vector<std::string> splitWindowsCommandLine(std::string_view line)
{
    std::vector<std::string> arguments;
    std::size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < line.size() && isBlank(line[at]))
            ++at;
    };

    skipBlanks();
    if (at == line.size())
        return arguments;
    std::string program;
    for (bool quoted = false; at < line.size() && (quoted || !isBlank(line[at])); ++at) {
        if (line[at] == '"')
            quoted = !quoted;
        else
            program.push_back(line[at]);
    }
    arguments.push_back(std::move(program));

    appendArguments(line.substr(at), arguments);
    return arguments;
}

std::vector<std::string> splitWindowsArguments(std::string_view line)
{
    std::vector<std::string> arguments;
    appendArguments(line, arguments);
    return arguments;
}

std::string quoteWindowsArgument(std::string_view argument)
{
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            quoted.append(2 * backslashes + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted.push_back(c);
    }
    // Backslashes before the closing quote would escape it.
    quoted.append(2 * backslashes, '\\');
    quoted.push_back('"');
    return quoted;
}

std::string quoteWindowsProgramName(std::string_view program)
{
    return "\"" + std::string(program) + "\"";
}

} // namespace platform
