#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The command line of sondel-cli: `sondel-cli TOOL [OPTIONS] ARGUMENTS`. Each tool has a table of
// the options it takes (its window's fields, with long names, and the options every tool takes);
// parsing checks only the shape (known options, values present, the right number of arguments).
// What the values mean is checked by the tool's run, which gives the window's message.

enum class CliTool { Ping, Scan, Trace, Ports, NetPorts, Lookup, Stats, Mib, Ftp, Merge };

struct OptionEntry {
    std::string name;  // long name without "--": "count"
    char shortName;    // 0: none
    bool takesValue;
    std::string valueName; // "N" in "--count N"
    std::string help;
};

struct ToolEntry {
    CliTool tool;
    std::string name;       // "ping"
    std::string usage;      // "ping HOST [--count N] [--size 64|128|256|512]"
    std::string summary;    // one line
    std::vector<OptionEntry> options; // the tool's own; the common ones are added by toolOptions
    int leastArguments;
    int mostArguments; // -1: any number
};

const std::vector<ToolEntry>& toolEntries();
const ToolEntry* findTool(std::string_view name);
// The tool's options and then those every tool takes.
std::vector<OptionEntry> toolOptions(const ToolEntry& tool);

struct CliRequest {
    const ToolEntry* tool = nullptr;
    std::vector<std::string> arguments;         // in order
    std::map<std::string, std::string> values;  // by long name; a flag's value is ""
    bool help = false;                          // --help: print the tool's help and end

    bool has(const std::string& name) const { return values.count(name) != 0; }
    std::string value(const std::string& name, const std::string& otherwise = {}) const
    {
        const auto it = values.find(name);
        return it == values.end() ? otherwise : it->second;
    }
};

struct ParsedCommandLine {
    std::optional<CliRequest> request; // nothing: see error, or the program's own help or version
    std::string error;                 // one line, naming what is wrong
    bool programHelp = false;
    bool version = false;
};

// argv[1] onwards. "--" ends the options; "--name=value" and "--name value" are the same; an
// option given twice keeps its last value.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The help of one tool (usage, summary, options) and of the program (every tool).
std::string toolHelp(const ToolEntry& tool);
std::string programHelp();
