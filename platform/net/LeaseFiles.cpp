/*
 * Finds the DHCP server in the text of a lease file, in either of two formats. leaseTokens cuts
 * dhclient text into words and marks, and parseDhclientLeases walks them with a brace depth and
 * the words of the current statement. parseNetworkdLease scans plain lines for one key, and
 * parseNetworkManagerLease tries the first reader, then the second. No state outlives a call.
 */
#include "platform/net/LeaseFiles.h"

#include "common/text/TextHelpers.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

namespace {

struct LeaseToken {
    std::string text;
    // ; { or }, as opposed to a word or a quoted string that only looks like one
    bool punctuation = false;

    bool is(char mark) const { return punctuation && text.size() == 1 && text[0] == mark; }
};

// dhclient lease syntax: words, quoted strings and the punctuation ; { }. Comments run to the
// end of the line.
std::vector<LeaseToken> leaseTokens(std::string_view text)
{
    std::vector<LeaseToken> tokens;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (texts::isWhiteSpace(c)) {
            ++pos;
        } else if (c == '#') {
            while (pos < text.size() && text[pos] != '\n')
                ++pos;
        } else if (c == ';' || c == '{' || c == '}') {
            tokens.push_back({std::string(1, c), true});
            ++pos;
        } else if (c == '"') {
            std::string word;
            ++pos;
            while (pos < text.size() && text[pos] != '"') {
                // A backslash makes the next character literal, so an escaped quote does not end
                // the string.
                if (text[pos] == '\\' && pos + 1 < text.size())
                    ++pos;
                word += text[pos++];
            }
            // For a string that is never closed this moves one past the end of the text, which the
            // outer loop's condition accepts as finished.
            ++pos; // closing quote
            tokens.push_back({std::move(word), false});
        } else {
            const std::size_t start = pos;
            while (pos < text.size() && !texts::isWhiteSpace(text[pos]) && text[pos] != ';' && text[pos] != '{'
                   && text[pos] != '}' && text[pos] != '"' && text[pos] != '#')
                ++pos;
            tokens.push_back({std::string(text.substr(start, pos - start)), false});
        }
    }
    return tokens;
}

} // namespace

std::string parseDhclientLeases(std::string_view text, std::string_view interfaceName)
{
    std::string server;
    std::vector<std::string> statement;
    int depth = 0;
    bool inLease = false; // depth 1 is a "lease { }" block (not "lease6", not anything else)
    std::string leaseInterface, leaseServer;

    for (auto& token : leaseTokens(text)) {
        if (token.is('{')) {
            if (depth == 0) {
                // Judged only at the outermost level, from the words before the brace; nested
                // blocks leave the answer alone.
                inLease = statement.size() == 1 && statement[0] == "lease";
                leaseInterface.clear();
                leaseServer.clear();
            }
            ++depth;
            statement.clear();
        } else if (token.is('}')) {
            // Decided at the closing brace, so the interface and option statements may come in
            // either order, and a later matching lease replaces an earlier one.
            if (depth == 1 && inLease && leaseInterface == interfaceName && !leaseServer.empty())
                server = leaseServer;
            // A stray closing brace must not take the depth below 0, or the next lease block would
            // not be seen at depth 1.
            if (depth > 0)
                --depth;
            if (depth == 0)
                inLease = false;
            statement.clear();
        } else if (token.is(';')) {
            if (depth == 1 && inLease) {
                if (statement.size() >= 2 && statement[0] == "interface")
                    leaseInterface = statement[1];
                else if (statement.size() >= 3 && statement[0] == "option" && statement[1] == "dhcp-server-identifier")
                    leaseServer = statement[2];
            }
            statement.clear();
        } else {
            statement.push_back(std::move(token.text));
        }
    }
    return server;
}

std::string parseNetworkdLease(std::string_view text)
{
    constexpr std::string_view key = "SERVER_ADDRESS=";
    while (!text.empty()) {
        // Without a final newline, find gives npos and the size is used instead, so the last line
        // is read too.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = texts::trimWhiteSpace(text.substr(0, end));
        if (line.starts_with(key))
            return std::string(texts::trimWhiteSpace(line.substr(key.size())));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return {};
}

std::string parseNetworkManagerLease(std::string_view text, std::string_view interfaceName)
{
    // A networkd file has no lease blocks, so the first reader comes back empty and the second
    // takes over.
    std::string server = parseDhclientLeases(text, interfaceName);
    return server.empty() ? parseNetworkdLease(text) : server;
}

} // namespace platform
