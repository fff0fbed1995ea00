/*
 * Checks the path from command line to settings in its stages. parseCommandLine splits the words
 * into a tool's options and its plain arguments, intOption and mibSettingsFrom then judge the
 * values of a request that has parsed, and readMibPassphrases fills in the passphrases last. The
 * two tables hold one command line per row, with either a part of the expected message or the
 * expected result. The last test goes through cliMain, where a value refused at the settings stage
 * has to come out as exit status 2.
 */
#include "device/cli/CliOptions.h"
#include "device/cli/CliMain.h"
#include "device/cli/CliRun.h"
#include "device/cli/MibOptions.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the parser table. A row with an error leaves the last two members empty, as the test
// returns before it reads them.
struct CommandLineCase {
    std::vector<std::string> arguments;
    std::string error; // empty: parsed; else a part of the message
    // Long option names with their expected values. Short forms are looked up under the long name
    // too, so "-c 2" is expected as {"count", "2"}, and an option that takes no value is present
    // with an empty text.
    std::vector<std::pair<std::string, std::string>> values;
    // The plain arguments in order, without the tool's name. For mib and ftp the subcommand is the
    // first of them: "mib walk h 1.1" leaves walk, h and 1.1.
    std::vector<std::string> targets;
};

class CliOptionsTable : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CliOptionsTable, ParsesOrNamesWhatIsWrong)
{
    const CommandLineCase& c = GetParam();
    const ParsedCommandLine parsed = parseCommandLine(c.arguments);
    // A refused line has to give no request at all, so a caller cannot go on with half of one. The
    // message is matched by a part of it, which leaves its other wording free to change.
    if (!c.error.empty()) {
        EXPECT_FALSE(parsed.request);
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << "one line";
        return;
    }
    ASSERT_TRUE(parsed.request) << parsed.error;
    // Only the options a row lists are looked at; one that was parsed but is not listed does not
    // fail the row. The plain arguments below are compared as a whole, so a surplus or misplaced
    // one does.
    for (const auto& [name, value] : c.values) {
        EXPECT_TRUE(parsed.request->has(name)) << name;
        EXPECT_EQ(parsed.request->value(name), value) << name;
    }
    EXPECT_EQ(parsed.request->arguments, c.targets);
}

// The accepted rows also fix the rules between words: options may stand before or after the
// target, "--size=128" equals "--size 128", the last of a repeated option wins (count 1, then 5,
// gives 5), and after "--" a word with a leading dash is a plain argument. The refused rows show
// that options belong to a tool: --yes parses with scan and is unknown to ports, --shard parses
// with scan and is unknown to trace.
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
        CommandLineCase{{"mib", "walk", "h", "-v", "3", "-u", "labsha256", "-l", "authPriv", "-a", "SHA-256", "-x", "AES",
                         "-n", "ctx"},
                        "",
                        {{"snmp-version", "3"}, {"user", "labsha256"}, {"level", "authPriv"}, {"auth", "SHA-256"},
                         {"priv", "AES"}, {"context", "ctx"}},
                        {"walk", "h"}},
        CommandLineCase{{"mib", "walk", "h", "--snmp-version=2c"}, "", {{"snmp-version", "2c"}}, {"walk", "h"}},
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
        CommandLineCase{{"mib", "walk", "h", "--snmp-version"}, "--snmp-version needs a value (1|2c|3)", {}, {}},
        // The passphrases are no options: on the command line every user of the machine reads them.
        CommandLineCase{{"mib", "walk", "h", "-v", "3", "-u", "u", "-A", "secret-pass"}, "unknown option -A", {}, {}},
        CommandLineCase{{"mib", "walk", "h", "--auth-passphrase=secret-pass"}, "unknown option --auth-passphrase", {}, {}},
        CommandLineCase{{"ping", "h", "--snmp-version", "3"}, "unknown option --snmp-version", {}, {}},
        CommandLineCase{{"merge"}, "missing target", {}, {}}));

// Walks the same tool and option tables that the help is built for, so a new entry is covered
// without a change here. The request parses with --help and no target, although "ping" alone is
// refused for a missing one.
TEST(CliOptions, HelpOfEveryToolNamesEachOfItsOptions)
{
    for (const ToolEntry& tool : toolEntries()) {
        const ParsedCommandLine parsed = parseCommandLine({tool.name, "--help"});
        ASSERT_TRUE(parsed.request) << tool.name;
        EXPECT_TRUE(parsed.request->help);
        const std::string help = toolHelp(tool);
        for (const OptionEntry& option : toolOptions(tool))
            EXPECT_NE(help.find("--" + option.name), std::string::npos) << tool.name << " --" << option.name;
        EXPECT_NE(programHelp().find(tool.name), std::string::npos);
    }
}

// The parser takes "-1" as the value of --count although it starts with a dash; refusing it is
// left to intOption, which knows the bounds. Here they are 0 and 1000: "0" passes as the lowest
// value, "-1" lies below it, "1x" has a letter left over, "" holds no number and "99999999999" is
// far above the upper bound.
TEST(CliOptions, NumbersOutsideTheirBoundsAreRefusedWithTheOption)
{
    const auto request = parseCommandLine({"ping", "h", "--count", "-1"}).request;
    ASSERT_TRUE(request);
    for (const auto& [text, accepted] : std::vector<std::pair<std::string, bool>>{
             {"0", true}, {"12", true}, {"-1", false}, {"1x", false}, {"", false}, {"99999999999", false}}) {
        // Each text goes into a fresh copy, and `error` starts empty each time, so a message from
        // an earlier text cannot satisfy the check below.
        CliRequest copy = *request;
        copy.values["count"] = text;
        std::string error;
        EXPECT_EQ(intOption(copy, "count", 4, 0, 1000, error).has_value(), accepted) << text;
        if (!accepted) {
            EXPECT_NE(error.find("--count"), std::string::npos);
        }
    }
}

// One row of the SNMP settings table: options that all parse, with the settings they give or a
// part of the message that refuses them.
struct MibSettingsCase {
    std::vector<std::string> options; // after "mib walk h"
    std::string error;                // empty: accepted; else a part of the message
    // Read only when `error` is empty, so refused rows leave it as {}.
    snmp::Settings expected;
};

// Expected settings for a version 3 user. The default arguments are the protocols expected when
// the options are not given: the row with "-a MD5" and no -x still expects AES-128, and the
// noAuthNoPriv row expects both defaults although that level uses neither.
snmp::Settings v3User(std::string name, snmp::SecurityLevel level, snmp::AuthProtocol auth = snmp::AuthProtocol::Sha1,
                      snmp::PrivProtocol priv = snmp::PrivProtocol::Aes128, std::string context = {})
{
    snmp::Settings settings;
    settings.version = snmp::Version::V3;
    settings.user.name = std::move(name);
    settings.user.level = level;
    settings.user.auth = auth;
    settings.user.priv = priv;
    settings.user.contextName = std::move(context);
    return settings;
}

// Expected settings for versions 1 and 2c. The user part stays as snmp::Settings constructs it and
// is compared as well, so mibSettingsFrom may not alter it for these versions.
snmp::Settings version(snmp::Version v)
{
    snmp::Settings settings;
    settings.version = v;
    return settings;
}

class CliMibSettingsTable : public ::testing::TestWithParam<MibSettingsCase> {};

// Puts the row's options behind "mib walk h" and runs both stages, parsing and then settings.
TEST_P(CliMibSettingsTable, AreTheWindowsSettingsOrNameWhatIsWrong)
{
    const MibSettingsCase& c = GetParam();
    std::vector<std::string> arguments{"mib", "walk", "h"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const auto request = parseCommandLine(arguments).request;
    // The parser has to accept refused rows too: it knows that --auth takes a value, but not which
    // ones. A row that fails here belongs in the parser table above.
    ASSERT_TRUE(request);
    std::string error;
    const auto settings = mibSettingsFrom(*request, error);
    if (!c.error.empty()) {
        EXPECT_FALSE(settings);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
        return;
    }
    ASSERT_TRUE(settings) << error;
    // The fields are compared one by one, so a mismatch names the field. A field added to
    // snmp::Settings goes unchecked until it gets a line here.
    EXPECT_EQ(settings->version, c.expected.version);
    EXPECT_EQ(settings->user.name, c.expected.user.name);
    EXPECT_EQ(settings->user.level, c.expected.user.level);
    EXPECT_EQ(settings->user.auth, c.expected.user.auth);
    EXPECT_EQ(settings->user.priv, c.expected.user.priv);
    EXPECT_EQ(settings->user.contextName, c.expected.user.contextName);
    // mibSettingsFrom leaves the passphrases empty; they are read in a separate step, after the
    // options have been accepted.
    EXPECT_TRUE(settings->user.authPassphrase.empty());
    EXPECT_TRUE(settings->user.privPassphrase.empty());
}

using snmp::AuthProtocol;
using snmp::PrivProtocol;
using snmp::SecurityLevel;
using snmp::Version;

// Protocol and level names match in any case, and several spellings give one value: "2c" and
// "v2c", "AES" and "AES-128". An empty --user counts as a missing one. An option that the chosen
// version or level has no use for is refused: "-a MD5" without -l is an error, since the level is
// then noAuthNoPriv.
INSTANTIATE_TEST_SUITE_P(
    MibOptions, CliMibSettingsTable,
    ::testing::Values(
        // Version 1 unless told, as the window starts.
        MibSettingsCase{{}, "", version(Version::V1)},
        MibSettingsCase{{"--snmp-version", "1", "--community", "public"}, "", version(Version::V1)},
        MibSettingsCase{{"--snmp-version", "2c"}, "", version(Version::V2c)},
        MibSettingsCase{{"-v", "v2c"}, "", version(Version::V2c)},
        MibSettingsCase{{"-v", "3", "-u", "labnone"}, "", v3User("labnone", SecurityLevel::NoAuthNoPriv)},
        MibSettingsCase{{"-v", "3", "-u", "labmd5", "-l", "authNoPriv", "-a", "MD5"}, "",
                        v3User("labmd5", SecurityLevel::AuthNoPriv, AuthProtocol::Md5)},
        // net-snmp's names, in any case, and the window's own.
        MibSettingsCase{{"-v", "3", "-u", "u", "-l", "authpriv", "-a", "sha-256", "-x", "aes", "-n", "ctx"}, "",
                        v3User("u", SecurityLevel::AuthPriv, AuthProtocol::Sha256, PrivProtocol::Aes128, "ctx")},
        MibSettingsCase{{"-v", "3", "-u", "u", "-l", "authPriv", "-a", "SHA-1", "-x", "DES"}, "",
                        v3User("u", SecurityLevel::AuthPriv, AuthProtocol::Sha1, PrivProtocol::Des)},
        MibSettingsCase{{"-v", "3", "-u", "u", "-l", "authPriv", "-a", "SHA-512", "-x", "AES-128"}, "",
                        v3User("u", SecurityLevel::AuthPriv, AuthProtocol::Sha512, PrivProtocol::Aes128)},
        MibSettingsCase{{"-v", "3", "-u", "u", "-l", "authNoPriv", "-a", "SHA-384"}, "",
                        v3User("u", SecurityLevel::AuthNoPriv, AuthProtocol::Sha384)},
        MibSettingsCase{{"-v", "3", "-u", "u", "-l", "authNoPriv", "-a", "SHA-224"}, "",
                        v3User("u", SecurityLevel::AuthNoPriv, AuthProtocol::Sha224)},
        // Values outside the lists, each naming the option and what it takes.
        MibSettingsCase{{"--snmp-version", "2"}, "--snmp-version takes 1, 2c or 3, not \"2\"", {}},
        MibSettingsCase{{"--snmp-version", ""}, "--snmp-version takes 1, 2c or 3, not \"\"", {}},
        MibSettingsCase{{"-v", "3", "-u", "u", "-l", "authpriv2"}, "--level takes noAuthNoPriv, authNoPriv or authPriv", {}},
        MibSettingsCase{{"-v", "3", "-u", "u", "-l", "authNoPriv", "-a", "SHA-3"},
                        "--auth takes MD5, SHA, SHA-224, SHA-256, SHA-384 or SHA-512, not \"SHA-3\"", {}},
        MibSettingsCase{{"-v", "3", "-u", "u", "-l", "authPriv", "-x", "3DES"}, "--priv takes DES or AES, not \"3DES\"", {}},
        // Options of another version, or a level that does not use them, are no quiet defaults.
        MibSettingsCase{{"-u", "labsha"}, "--user is for --snmp-version 3", {}},
        MibSettingsCase{{"-v", "2c", "-l", "authPriv"}, "--level is for --snmp-version 3", {}},
        MibSettingsCase{{"-v", "3"}, "--snmp-version 3 needs --user NAME", {}},
        MibSettingsCase{{"-v", "3", "-u", ""}, "--snmp-version 3 needs --user NAME", {}},
        MibSettingsCase{{"-v", "3", "-u", "u", "-C", "public"}, "--community is for --snmp-version 1 and 2c", {}},
        MibSettingsCase{{"-v", "3", "-u", "u", "-a", "MD5"}, "--auth is for --level authNoPriv or authPriv", {}},
        MibSettingsCase{{"-v", "3", "-u", "u", "-l", "authNoPriv", "-x", "DES"}, "--priv is for --level authPriv", {}}));

// The level alone decides which passphrases are filled in: none for noAuthNoPriv, the first for
// authNoPriv, both for authPriv.
TEST(CliMibPassphrases, ComeFromTheEnvironmentAsTheLevelNeedsThem)
{
    const ScopedEnvironment auth("SONDEL_SNMP_AUTH_PASSPHRASE", "auth-pass-1");
    const ScopedEnvironment priv("SONDEL_SNMP_PRIV_PASSPHRASE", "priv-pass-2");
    // Both variables are set in every round, so an empty passphrase shows that the level left it
    // out and not that there was nothing to read. The user is built anew each time, or a
    // passphrase from the round before would remain.
    for (const auto level : {SecurityLevel::NoAuthNoPriv, SecurityLevel::AuthNoPriv, SecurityLevel::AuthPriv}) {
        snmp::UsmUser user;
        user.name = "u";
        user.level = level;
        std::string error;
        ASSERT_TRUE(readMibPassphrases(user, "h", error)) << error;
        EXPECT_EQ(user.authPassphrase, level == SecurityLevel::NoAuthNoPriv ? "" : "auth-pass-1");
        EXPECT_EQ(user.privPassphrase, level == SecurityLevel::AuthPriv ? "priv-pass-2" : "");
    }
}

// Bad values end the run before anything is sent, with exit status 2 and no passphrase asked.
TEST(CliMibOptions, BadValuesEndWithBadUsage)
{
    // The third row asks for authNoPriv. With its passphrase available, the exit status 2 has to
    // come from the unknown protocol SHA-3 and not from a missing passphrase.
    const ScopedEnvironment auth("SONDEL_SNMP_AUTH_PASSPHRASE", "auth-pass-1");
    // Every row has its first option at index 3 and that option's value at index 4, which labels a
    // failure below. A row with fewer than five words would read past its end.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"mib", "walk", "192.0.2.1", "--snmp-version", "4", "--format", "jsonl"},
             {"mib", "walk", "192.0.2.1", "-v", "3", "--format", "jsonl"},
             {"mib", "walk", "192.0.2.1", "-v", "3", "-u", "u", "-l", "authNoPriv", "-a", "SHA-3", "--format", "jsonl"},
             {"mib", "walk", "192.0.2.1", "-u", "u", "--format", "jsonl"}})
        EXPECT_EQ(cliMain(arguments), 2) << arguments[4];
}

} // namespace
