#include "device/cli/CliOptions.h"

namespace {

const std::vector<OptionEntry>& commonOptions()
{
    static const std::vector<OptionEntry> options{
        {"format", 0, true, "FORMAT", "text (the rows as the window shows them; the default), jsonl or csv"},
        {"output", 'o', true, "FILE", "also write the tool's result file, as Save in its window does"},
        {"help", 'h', false, "", "show this help and end"},
    };
    return options;
}

OptionEntry yesOption()
{
    return {"yes", 'y', false, "", "answer the window's question about a wide block with Yes"};
}

std::vector<OptionEntry> shardOptions()
{
    return {
        {"shard", 0, true, "I/N", "probe only share I of N (1 <= I <= N): every N-th target from the I-th"},
        {"resume", 0, true, "FILE", "skip what FILE (a result file or JSON Lines of this run) holds, append the rest"},
    };
}

std::vector<OptionEntry> portOptions()
{
    return {
        {"list", 0, true, "P,P,...", "the ports to probe, in this order (List)"},
        {"range", 0, true, "A-B", "every port from A to B (Range)"},
        {"slow", 0, false, "", "wait longer for each connect (slow)"},
        {"fast", 0, false, "", "the short wait for each connect (fast; the default)"},
    };
}

std::vector<OptionEntry> joined(std::vector<OptionEntry> first, const std::vector<OptionEntry>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

} // namespace

const std::vector<ToolEntry>& toolEntries()
{
    static const std::vector<ToolEntry> entries{
        {CliTool::Ping, "ping", "ping HOST [--count N] [--size 64|128|256|512]", "ICMP echoes to one host (Ping)",
         {{"count", 'c', true, "N", "echoes to send (Replies; 4 when not given)"},
          {"size", 's', true, "BYTES", "echo data bytes: 64 (the default), 128, 256 or 512 (Packet Size)"},
          {"ttl", 't', true, "N", "time to live of the echoes (sent with IP options; each waits 3000 ms)"},
          {"tos", 0, true, "N", "type of service of the echoes (sent with IP options)"},
          {"dont-fragment", 'M', false, "", "set don't-fragment (sent with IP options)"}},
         1, 1},
        {CliTool::Scan, "scan", "scan FIRST [LAST] | scan A.B.C.D/NN", "ICMP sweep of an address block (Network Scan)",
         joined({yesOption()}, shardOptions()), 1, 2},
        {CliTool::Trace, "trace", "trace HOST [--max-hops N]", "the hops to a host (Trace Route)",
         {{"max-hops", 'm', true, "N", "the highest hop (Max Hops; 30)"}}, 1, 1},
        {CliTool::Ports, "ports", "ports HOST (--list P,P,... | --range A-B) [--slow]", "TCP connect scan of one host (host port scan)",
         joined(portOptions(), shardOptions()), 1, 1},
        {CliTool::NetPorts, "netports", "netports FIRST [LAST] (--list P,P,... | --range A-B) [--slow]",
         "TCP connect scan of a host or an address block (TCP PortScan)",
         joined(joined(portOptions(), {yesOption()}), shardOptions()), 1, 2},
        {CliTool::Lookup, "lookup", "lookup NAME-OR-ADDRESS", "forward or reverse name lookup (NSLookup)", {}, 1, 1},
        {CliTool::Stats, "stats", "stats ip|tcp|udp|icmp", "the protocol's counters (Protocol Statistic)", {}, 1, 1},
        {CliTool::Mib, "mib",
         "mib get|walk HOST [OID] [--snmp-version 1|2c|3] [--community C] [--user U --level L --auth A --priv P]",
         "SNMP reads below 1.3.6.1.2.1 (MIB Browser)",
         {{"snmp-version", 'v', true, "1|2c|3", "the SNMP version (1; 2c and 3 walk with GetBulkRequest)"},
          {"community", 'C', true, "C", "the community of versions 1 and 2c (SONDEL_SNMP_COMMUNITY, else mirlon)"},
          {"user", 'u', true, "U", "version 3: the user (passphrases: SONDEL_SNMP_AUTH_PASSPHRASE,"
                                   " SONDEL_SNMP_PRIV_PASSPHRASE, else asked)"},
          {"level", 'l', true, "L", "version 3: noAuthNoPriv (the default), authNoPriv or authPriv"},
          {"auth", 'a', true, "A", "version 3: MD5, SHA (the default), SHA-224, SHA-256, SHA-384 or SHA-512"},
          {"priv", 'x', true, "P", "version 3: DES or AES (AES-128; the default)"},
          {"context", 'n', true, "NAME", "version 3: the context name (none)"},
          {"port", 'p', true, "N", "the agent's UDP port (161)"}},
         2, 3},
        {CliTool::Ftp, "ftp", "ftp ls|get|put HOST PATH [LOCAL-OR-REMOTE] [--user U] [--passive]",
         "list a folder, download or upload a file (FTP)",
         {{"user", 'u', true, "U", "the user to log on as (anonymous)"},
          {"passive", 0, false, "", "passive data connections (else SONDEL_FTP_MODE decides; active by default)"},
          {"ascii", 0, false, "", "transfer as ASCII instead of binary"},
          {"port", 'p', true, "N", "the server's TCP port (21)"}},
         3, 4},
        {CliTool::Merge, "merge", "merge FILE...", "one result file (or JSON Lines) out of the shards' files",
         joined({{"list", 0, true, "P,P,...", "the port list of the runs, for the order of port scan files"}},
                {{"range", 0, true, "A-B", "the port range of the runs (the order of port scan files)"}}),
         1, -1},
    };
    return entries;
}

const ToolEntry* findTool(std::string_view name)
{
    for (const ToolEntry& tool : toolEntries())
        if (tool.name == name)
            return &tool;
    return nullptr;
}

std::vector<OptionEntry> toolOptions(const ToolEntry& tool)
{
    return joined(tool.options, commonOptions());
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    ParsedCommandLine parsed;
    if (arguments.empty()) {
        parsed.error = "no tool given (try --help)";
        return parsed;
    }
    const std::string& first = arguments.front();
    if (first == "--help" || first == "-h" || first == "help") {
        parsed.programHelp = true;
        return parsed;
    }
    if (first == "--version") {
        parsed.version = true;
        return parsed;
    }
    const ToolEntry* tool = findTool(first);
    if (!tool) {
        parsed.error = "unknown tool: " + first + " (try --help)";
        return parsed;
    }
    CliRequest request;
    request.tool = tool;
    const std::vector<OptionEntry> options = toolOptions(*tool);
    const auto byLong = [&](std::string_view name) -> const OptionEntry* {
        for (const OptionEntry& option : options)
            if (option.name == name)
                return &option;
        return nullptr;
    };
    const auto byShort = [&](char name) -> const OptionEntry* {
        for (const OptionEntry& option : options)
            if (option.shortName != 0 && option.shortName == name)
                return &option;
        return nullptr;
    };
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            request.arguments.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionEntry* option = nullptr;
        std::optional<std::string> inlineValue;
        std::string shown = argument;
        if (argument.rfind("--", 0) == 0) {
            std::string name = argument.substr(2);
            if (const auto equals = name.find('='); equals != std::string::npos) {
                inlineValue = name.substr(equals + 1);
                name.resize(equals);
                shown = "--" + name;
            }
            option = byLong(name);
        } else if (argument.size() == 2) {
            option = byShort(argument[1]);
        }
        if (!option) {
            parsed.error = tool->name + ": unknown option " + shown;
            return parsed;
        }
        std::string value;
        if (option->takesValue) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                parsed.error = tool->name + ": option --" + option->name + " needs a value (" + option->valueName + ")";
                return parsed;
            }
        } else if (inlineValue) {
            parsed.error = tool->name + ": option --" + option->name + " takes no value";
            return parsed;
        }
        request.values[option->name] = value;
    }
    if (request.has("help")) {
        request.help = true;
        parsed.request = std::move(request);
        return parsed;
    }
    const int count = static_cast<int>(request.arguments.size());
    if (count < tool->leastArguments) {
        parsed.error = tool->name + ": missing target (usage: sondel-cli " + tool->usage + ")";
        return parsed;
    }
    if (tool->mostArguments >= 0 && count > tool->mostArguments) {
        parsed.error = tool->name + ": too many arguments from " + request.arguments[static_cast<std::size_t>(tool->mostArguments)] +
                       " (usage: sondel-cli " + tool->usage + ")";
        return parsed;
    }
    parsed.request = std::move(request);
    return parsed;
}

std::string toolHelp(const ToolEntry& tool)
{
    std::string text = "usage: sondel-cli " + tool.usage + "\n" + tool.summary + "\n\noptions:\n";
    for (const OptionEntry& option : toolOptions(tool)) {
        std::string left = "  ";
        left += option.shortName ? std::string("-") + option.shortName + ", " : std::string("    ");
        left += "--" + option.name;
        if (option.takesValue)
            left += " " + option.valueName;
        if (left.size() < 28)
            left.resize(28, ' ');
        else
            left += "  ";
        text += left + option.help + "\n";
    }
    return text;
}

std::string programHelp()
{
    std::string text = "usage: sondel-cli TOOL [OPTIONS] ARGUMENTS\n"
                       "Every tool of sondel without a window. Data goes to standard output, messages to standard error.\n\n"
                       "tools:\n";
    for (const ToolEntry& tool : toolEntries()) {
        std::string left = "  " + tool.name;
        left.resize(12, ' ');
        text += left + tool.summary + "\n";
    }
    text += "\n'sondel-cli TOOL --help' shows a tool's options; the manual page sondel-cli(1) says more.\n"
            "exit status: 0 done and every target answered, 1 some did not (or a remote error), 2 bad usage or input,\n"
            "130 after SIGINT, 143 after SIGTERM.\n";
    return text;
}
