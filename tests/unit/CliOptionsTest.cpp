#include "device/cli/CliOptions.h"
#include "device/cli/CliRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CommandLineCase {
    std::vector<std::string> arguments;
    std::string error; // empty: parsed; else a part of the message
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::string> targets;
};

class CliOptionsTable : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CliOptionsTable, ParsesOrNamesWhatIsWrong)
{
    const CommandLineCase& c = GetParam();
    const ParsedCommandLine parsed = parseCommandLine(c.arguments);
    if (!c.error.empty()) {
        EXPECT_FALSE(parsed.request);
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << "one line";
        return;
    }
    ASSERT_TRUE(parsed.request) << parsed.error;
    for (const auto& [name, value] : c.values) {
        EXPECT_TRUE(parsed.request->has(name)) << name;
        EXPECT_EQ(parsed.request->value(name), value) << name;
    }
    EXPECT_EQ(parsed.request->arguments, c.targets);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, CliOptionsTable,
    ::testing::Values(
        CommandLineCase{{"ping", "lab-host1", "--count", "3", "--size=128"}, "", {{"count", "3"}, {"size", "128"}}, {"lab-host1"}},
        CommandLineCase{{"ping", "-c", "2", "-s", "64", "h"}, "", {{"count", "2"}, {"size", "64"}}, {"h"}},
        CommandLineCase{{"ping", "h", "--count", "1", "--count", "5"}, "", {{"count", "5"}}, {"h"}},
        CommandLineCase{{"ping", "--dont-fragment", "--ttl", "9", "h"}, "", {{"dont-fragment", ""}, {"ttl", "9"}}, {"h"}},
        CommandLineCase{{"scan", "192.0.2.1", "192.0.2.20", "--yes", "--format", "jsonl"}, "",
                        {{"yes", ""}, {"format", "jsonl"}}, {"192.0.2.1", "192.0.2.20"}},
        CommandLineCase{{"scan", "192.0.2.0/24", "--shard", "2/3", "-o", "out.nts"}, "",
                        {{"shard", "2/3"}, {"output", "out.nts"}}, {"192.0.2.0/24"}},
        CommandLineCase{{"ports", "h", "--range", "1-1024", "--slow"}, "", {{"range", "1-1024"}, {"slow", ""}}, {"h"}},
        CommandLineCase{{"netports", "192.0.2.1", "192.0.2.9", "--list", "21,23"}, "", {{"list", "21,23"}},
                        {"192.0.2.1", "192.0.2.9"}},
        CommandLineCase{{"mib", "walk", "h", "1.1", "--community", "public"}, "", {{"community", "public"}}, {"walk", "h", "1.1"}},
        CommandLineCase{{"ftp", "get", "h", "/pub/f", "--user", "u", "--passive"}, "", {{"user", "u"}, {"passive", ""}},
                        {"get", "h", "/pub/f"}},
        CommandLineCase{{"lookup", "--", "-odd-name"}, "", {}, {"-odd-name"}},
        CommandLineCase{{"merge", "a.nts", "b.nts", "c.nts"}, "", {}, {"a.nts", "b.nts", "c.nts"}},
        // What is wrong is named.
        CommandLineCase{{}, "no tool", {}, {}},
        CommandLineCase{{"pong", "h"}, "unknown tool: pong", {}, {}},
        CommandLineCase{{"ping", "h", "--colour"}, "unknown option --colour", {}, {}},
        CommandLineCase{{"ping", "h", "--count"}, "--count needs a value", {}, {}},
        CommandLineCase{{"ping", "h", "--dont-fragment=1"}, "takes no value", {}, {}},
        CommandLineCase{{"ping"}, "missing target", {}, {}},
        CommandLineCase{{"ping", "a", "b"}, "too many arguments from b", {}, {}},
        CommandLineCase{{"trace", "h", "--shard", "1/2"}, "unknown option --shard", {}, {}},
        CommandLineCase{{"ports", "h", "--yes"}, "unknown option --yes", {}, {}},
        CommandLineCase{{"ftp", "ls", "h"}, "missing target", {}, {}},
        CommandLineCase{{"mib", "get"}, "missing target", {}, {}},
        CommandLineCase{{"merge"}, "missing target", {}, {}}));

TEST(CliOptions, HelpOfEveryToolNamesEachOfItsOptions)
{
    for (const ToolSpec& spec : toolSpecs()) {
        const ParsedCommandLine parsed = parseCommandLine({spec.name, "--help"});
        ASSERT_TRUE(parsed.request) << spec.name;
        EXPECT_TRUE(parsed.request->help);
        const std::string help = toolHelp(spec);
        for (const OptionSpec& option : toolOptions(spec))
            EXPECT_NE(help.find("--" + option.name), std::string::npos) << spec.name << " --" << option.name;
        EXPECT_NE(programHelp().find(spec.name), std::string::npos);
    }
}

TEST(CliOptions, NumbersOutsideTheirBoundsAreRefusedWithTheOption)
{
    const auto request = parseCommandLine({"ping", "h", "--count", "-1"}).request;
    ASSERT_TRUE(request);
    for (const auto& [text, accepted] : std::vector<std::pair<std::string, bool>>{
             {"0", true}, {"12", true}, {"-1", false}, {"1x", false}, {"", false}, {"99999999999", false}}) {
        CliRequest copy = *request;
        copy.values["count"] = text;
        std::string error;
        EXPECT_EQ(intOption(copy, "count", 4, 0, 1000, error).has_value(), accepted) << text;
        if (!accepted) {
            EXPECT_NE(error.find("--count"), std::string::npos);
        }
    }
}

} // namespace
