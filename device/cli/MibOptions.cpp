#include "device/cli/MibOptions.h"

#include "device/cli/CliRun.h"
#include "platform/system/Terminal.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <utility>

namespace {

template <typename Value>
struct Named {
    const char* name;
    Value value;
};

bool sameLetters(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The option's value among `names` (any case); the first names are the ones the help lists.
template <typename Value>
std::optional<Value> chosen(const CliRequest& request, const std::string& option, Value otherwise,
                            std::initializer_list<Named<Value>> names, const char* listed, std::string& error)
{
    if (!request.has(option))
        return otherwise;
    const std::string text = request.value(option);
    for (const Named<Value>& named : names)
        if (sameLetters(text, named.name))
            return named.value;
    error = "mib: --" + option + " takes " + listed + ", not \"" + text + "\"";
    return std::nullopt;
}

std::optional<std::string> passphrase(const char* variable, const std::string& prompt)
{
    if (auto text = environmentValue(variable))
        return text;
    return platform::readSecretFromTerminal(prompt);
}

} // namespace

std::optional<snmp::Settings> mibSettingsFrom(const CliRequest& request, std::string& error)
{
    using snmp::AuthProtocol;
    using snmp::PrivProtocol;
    using snmp::SecurityLevel;
    using snmp::Version;
    snmp::Settings settings;
    const auto version = chosen<Version>(request, "snmp-version", Version::V1,
                                         {{"1", Version::V1}, {"2c", Version::V2c}, {"3", Version::V3},
                                          {"v1", Version::V1}, {"v2c", Version::V2c}, {"v3", Version::V3}},
                                         "1, 2c or 3", error);
    const auto level = chosen<SecurityLevel>(request, "level", SecurityLevel::NoAuthNoPriv,
                                             {{"noAuthNoPriv", SecurityLevel::NoAuthNoPriv},
                                              {"authNoPriv", SecurityLevel::AuthNoPriv},
                                              {"authPriv", SecurityLevel::AuthPriv}},
                                             "noAuthNoPriv, authNoPriv or authPriv", error);
    const auto auth = chosen<AuthProtocol>(request, "auth", settings.user.auth,
                                           {{"MD5", AuthProtocol::Md5}, {"SHA", AuthProtocol::Sha1},
                                            {"SHA-224", AuthProtocol::Sha224}, {"SHA-256", AuthProtocol::Sha256},
                                            {"SHA-384", AuthProtocol::Sha384}, {"SHA-512", AuthProtocol::Sha512},
                                            {"SHA-1", AuthProtocol::Sha1}, {"SHA1", AuthProtocol::Sha1}},
                                           "MD5, SHA, SHA-224, SHA-256, SHA-384 or SHA-512", error);
    const auto priv = chosen<PrivProtocol>(request, "priv", settings.user.priv,
                                           {{"DES", PrivProtocol::Des}, {"AES", PrivProtocol::Aes128},
                                            {"AES-128", PrivProtocol::Aes128}, {"AES128", PrivProtocol::Aes128}},
                                           "DES or AES", error);
    if (!version || !level || !auth || !priv)
        return std::nullopt;
    settings.version = *version;
    if (settings.version != Version::V3) {
        for (const char* option : {"user", "level", "auth", "priv", "context"})
            if (request.has(option)) {
                error = std::string("mib: --") + option + " is for --snmp-version 3";
                return std::nullopt;
            }
        return settings;
    }
    if (request.has("community")) {
        error = "mib: --community is for --snmp-version 1 and 2c; version 3 names a --user";
        return std::nullopt;
    }
    if (request.value("user").empty()) {
        error = "mib: --snmp-version 3 needs --user NAME";
        return std::nullopt;
    }
    // A protocol the level does not use would be ignored, as the window greys it out.
    if (request.has("auth") && *level == SecurityLevel::NoAuthNoPriv) {
        error = "mib: --auth is for --level authNoPriv or authPriv";
        return std::nullopt;
    }
    if (request.has("priv") && *level != SecurityLevel::AuthPriv) {
        error = "mib: --priv is for --level authPriv";
        return std::nullopt;
    }
    settings.user.name = request.value("user");
    settings.user.level = *level;
    settings.user.auth = *auth;
    settings.user.priv = *priv;
    settings.user.contextName = request.value("context");
    return settings;
}

bool readMibPassphrases(snmp::UsmUser& user, const std::string& host, std::string& error)
{
    struct Needed {
        bool needed;
        std::string& secret;
        const char* kind;
        const char* variable;
    };
    const Needed secrets[] = {
        {user.level != snmp::SecurityLevel::NoAuthNoPriv, user.authPassphrase, "authentication",
         "SONDEL_SNMP_AUTH_PASSPHRASE"},
        {user.level == snmp::SecurityLevel::AuthPriv, user.privPassphrase, "privacy", "SONDEL_SNMP_PRIV_PASSPHRASE"},
    };
    for (const Needed& one : secrets) {
        if (!one.needed)
            continue;
        std::optional<std::string> text =
            passphrase(one.variable, std::string("SNMPv3 ") + one.kind + " passphrase for " + user.name + "@" + host + ": ");
        const bool given = text && !text->empty();
        if (given)
            one.secret = *text;
        if (text)
            snmp::wipe(*text);
        if (!given) {
            error = std::string("mib: no ") + one.kind + " passphrase for " + user.name + ": set " + one.variable +
                    " or run on a terminal";
            return false;
        }
    }
    return true;
}
