/*
 * Runs net-snmp's command line tools and rewrites their printed answers as the rows the MIB
 * browser shows, so the two can be compared. ask() runs the tool, splits its output into objects
 * and passes each value through asBrowserShowsIt; named() and oneEndOfMibView() then work on such
 * a list.
 */
#include "tests/support/NetSnmpClient.h"

#include "device/info/MibOidNames.h"
#include "tests/support/LabCommand.h"

#include <sstream>

namespace netsnmp {

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

constexpr std::string_view kEndOfMibView = "No more variables left in this MIB View (It is past the end of the MIB tree)";

} // namespace

std::string asBrowserShowsIt(std::string value)
{
    if (value == "\"\"")
        return std::string();
    if (startsWith(value, "STRING: ")) {
        value.erase(0, 8);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            std::string unquoted;
            // The loop leaves out the outer quotes. A backslash is dropped and the character after
            // it kept, so "a\"b" gives a"b; a lone backslash right before the closing quote stays.
            for (std::size_t i = 1; i + 1 < value.size(); ++i) {
                if (value[i] == '\\' && i + 2 < value.size())
                    ++i;
                unquoted.push_back(value[i]);
            }
            return unquoted;
        }
        return value;
    }
    if (startsWith(value, "Hex-STRING: ")) {
        // Reading by whitespace drops line breaks and trailing blanks, so pairs spread over
        // several lines end up on one, with single spaces.
        std::istringstream pairs(value.substr(12));
        std::string pair, joined;
        while (pairs >> pair)
            joined += (joined.empty() ? "" : " ") + pair;
        return joined;
    }
    if (startsWith(value, "OID: ."))
        return value.substr(6);
    for (const char* type : {"INTEGER: ", "Counter32: ", "Gauge32: ", "IpAddress: ", "Timeticks: ", "Counter64: ",
                             "Opaque: ", "UInteger32: "}) {
        if (startsWith(value, type))
            return value.substr(std::string_view(type).size());
    }
    return value;
}

std::vector<AgentObject> ask(std::string_view tool, std::string_view options, std::string_view objectId,
                             std::string_view host)
{
    // The parts are joined into the command line unquoted, so options can hold several words.
    // Error output is dropped: a tool that prints no objects gives an empty list.
    const std::string output = lab::runCommand(std::string(tool) + " " + std::string(options)
                                                   + " -On -Ot -M /dev/null -m '' " + std::string(host) + " "
                                                   + std::string(objectId) + " 2>/dev/null",
                                               false)
                                   .output;
    std::vector<AgentObject> objects;
    std::istringstream lines(output);
    std::string line;
    constexpr std::string_view kMib2 = ".1.3.6.1.2.1.";
    while (std::getline(lines, line)) {
        const std::size_t equals = line.find(" = ");
        if (startsWith(line, ".1.") && equals != std::string::npos) {
            std::string name = line.substr(0, equals);
            // ".1.3.6.1.2.1.1.5.0" is cut to "1.5.0"; a name outside that subtree stays whole,
            // leading dot included.
            name = startsWith(name, kMib2) ? name.substr(kMib2.size()) : name;
            objects.push_back({name, line.substr(equals + 3)});
        } else if (!objects.empty() && line != "End of MIB") { // snmpwalk's note after the last object
            objects.back().value += "\n" + line; // a value that runs over several lines
        }
    }
    // Only now is each value complete: a quoted string may close on a later line, and its quotes
    // come off only when both are there.
    for (AgentObject& object : objects)
        object.value = asBrowserShowsIt(object.value);
    return objects;
}

std::vector<std::pair<std::string, std::string>> named(const std::vector<AgentObject>& objects)
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (const AgentObject& object : objects)
        rows.emplace_back(nameMibRow(object.objectId), object.value);
    return rows;
}

std::vector<AgentObject> oneEndOfMibView(std::vector<AgentObject> objects)
{
    // Compares the last two, so one end is kept: three in a row become one.
    while (objects.size() >= 2 && objects.back().value == kEndOfMibView
           && objects[objects.size() - 2].value == kEndOfMibView)
        objects.pop_back();
    return objects;
}

} // namespace netsnmp
