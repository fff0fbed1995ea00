#include "platform/system/RegistryFile.h"

#include "platform/system/PrivateFile.h"

#include "common/text/LineSplit.h"
#include "common/text/TextHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace platform {
namespace {

char foldCase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return foldCase(x) == foldCase(y); });
}

bool startsWithName(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && sameName(text.substr(0, prefix.size()), prefix);
}

// A quoted name or string starting at text[0]; the text after its closing quote goes to *rest.
// Nothing when the quote is never closed.
std::optional<std::string> readQuoted(std::string_view text, std::string_view* rest)
{
    std::string value;
    for (std::size_t at = 1; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            *rest = text.substr(at + 1);
            return value;
        }
        if (c == '\\' && at + 1 < text.size() && (text[at + 1] == '\\' || text[at + 1] == '"'))
            ++at;
        value.push_back(text[at]);
    }
    return std::nullopt;
}

} // namespace

std::string registryFileLocationFrom(const char* setting, const char* xdgConfigHome, const char* home)
{
    if (setting != nullptr && *setting != '\0')
        return setting;
    return sondelConfigFileFrom("registry.reg", xdgConfigHome, home);
}

std::string registryFileLocation()
{
    return registryFileLocationFrom(std::getenv(RegistryFileVariable), std::getenv("XDG_CONFIG_HOME"),
                                    std::getenv("HOME"));
}

std::vector<std::string> systemRegistryFileLocationsFrom(const char* xdgConfigDirs)
{
    constexpr std::string_view kName = "/sondel/registry.reg";
    std::vector<std::string> locations;
    std::string_view folders = xdgConfigDirs != nullptr ? xdgConfigDirs : "";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        std::string_view folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        // Relative entries are invalid there and are ignored, as the user's folder's are.
        if (!folder.starts_with('/'))
            continue;
        while (folder.size() > 1 && folder.ends_with('/'))
            folder.remove_suffix(1);
        locations.push_back((folder == "/" ? std::string() : std::string(folder)) + std::string(kName));
    }
    if (locations.empty())
        locations.push_back("/etc/xdg" + std::string(kName));
    return locations;
}

std::vector<std::string> registryFileLocations()
{
    std::vector<std::string> locations;
    if (std::string user = registryFileLocation(); !user.empty())
        locations.push_back(std::move(user));
    for (std::string& system : systemRegistryFileLocationsFrom(std::getenv("XDG_CONFIG_DIRS")))
        locations.push_back(std::move(system));
    return locations;
}

RegistryFile RegistryFile::parse(std::string_view text)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    const std::vector<std::string_view> lines = texts::splitLines(text);

    RegistryFile file;
    std::size_t at = 0;
    while (at < lines.size() && texts::trimWhiteSpace(lines[at]).empty())
        ++at;
    if (at == lines.size() || !sameName(texts::trimWhiteSpace(lines[at]), "REGEDIT4"))
        return file;

    Key* key = nullptr;
    for (++at; at < lines.size(); ++at) {
        const std::string_view line = texts::trimWhiteSpace(lines[at]);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[')
            file.readKeyLine(line, key);
        else
            file.readValueLine(line, key, lines, &at);
    }
    return file;
}

void RegistryFile::readKeyLine(std::string_view line, Key*& key)
{
    key = nullptr;
    if (line.back() != ']' || line.size() < 2)
        return;
    std::string_view path = line.substr(1, line.size() - 2);
    if (path.starts_with('-')) {
        path.remove_prefix(1);
        const std::string below = std::string(path) + "\\";
        std::erase_if(keys_, [&](const Key& k) { return sameName(k.Path, path) || startsWithName(k.Path, below); });
        return;
    }
    if (path.empty())
        return;
    const auto found = std::ranges::find_if(keys_, [&](const Key& k) { return sameName(k.Path, path); });
    key = found != keys_.end() ? &*found : &keys_.emplace_back(Key{std::string(path), {}});
}

void RegistryFile::readValueLine(std::string_view line, Key* key, const std::vector<std::string_view>& lines,
                                 std::size_t* at)
{
    std::string name;
    std::string_view rest;
    if (line.front() == '@') {
        rest = line.substr(1);
    } else if (line.front() == '"') {
        std::optional<std::string> quoted = readQuoted(line, &rest);
        if (!quoted)
            return;
        name = std::move(*quoted);
    } else {
        return; // not a key, not a value: an unknown line, or a stray continuation
    }
    rest = texts::trimWhiteSpace(rest);
    if (!rest.starts_with('='))
        return;
    const std::string_view data = texts::trimWhiteSpace(rest.substr(1));

    std::optional<Value> value;
    bool remove = false;
    if (data.starts_with('"')) {
        std::string_view after;
        std::optional<std::string> quoted = readQuoted(data, &after);
        if (!quoted || !texts::trimWhiteSpace(after).empty())
            return;
        value = Value{name, std::move(quoted)};
    } else if (data == "-") {
        remove = true;
    } else if (startsWithName(data, "dword:") || startsWithName(data, "hex:") || startsWithName(data, "hex(")) {
        // Binary data may go on over lines ending in a backslash; they belong to this value.
        for (std::string_view part = data; part.ends_with('\\') && *at + 1 < lines.size();)
            part = texts::trimWhiteSpace(lines[++*at]);
        value = Value{name, std::nullopt};
    } else {
        return;
    }
    if (key == nullptr)
        return;
    std::erase_if(key->Values, [&](const Value& v) { return sameName(v.Name, name); });
    if (!remove)
        key->Values.push_back(std::move(*value));
}

RegistryFile RegistryFile::load(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return {};
    return parse(text.str());
}

const RegistryFile::Key* RegistryFile::findKey(std::string_view keyPath) const
{
    const auto found = std::ranges::find_if(keys_, [&](const Key& k) { return sameName(k.Path, keyPath); });
    return found != keys_.end() ? &*found : nullptr;
}

bool RegistryFile::hasKey(std::string_view keyPath) const
{
    return findKey(keyPath) != nullptr;
}

std::optional<std::string> RegistryFile::readString(std::string_view keyPath, std::string_view valueName) const
{
    const Key* key = findKey(keyPath);
    if (key == nullptr)
        return std::nullopt;
    const auto found = std::ranges::find_if(key->Values, [&](const Value& v) { return sameName(v.Name, valueName); });
    if (found == key->Values.end())
        return std::nullopt;
    return found->Text;
}

} // namespace platform
