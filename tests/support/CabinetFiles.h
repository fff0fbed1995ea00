#pragma once

// Cabinets for the tests of ceappmgr, with member names stored exactly as given. libgcab writes
// "/" in a member name as the cabinets' own "\"; a cabinet from elsewhere may hold either, so the
// names with "/" are put back into the written file byte for byte (a member's name is stored
// plainly in its file header, which carries no checksum).
//
// Header-only: the tests that use it link ceappmgr_core.

#include "tools/ceappmgr/Cabinet.h"

#include "tests/support/TempFolder.h"

#include <stdexcept>
#include <string>
#include <vector>

inline void writeCabinetStoringNames(const std::filesystem::path& cabinet, std::vector<CabinetSource> members,
                                     std::int64_t date = 1700000000)
{
    std::vector<std::string> wanted;
    for (CabinetSource& member : members) {
        wanted.push_back(member.name);
        for (char& c : member.name) {
            if (c == '/')
                c = '\\';
        }
    }
    WriteCabinet(cabinet, members, date);
    std::string bytes = readBytes(cabinet.string());
    std::size_t from = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::string stored = members[i].name + '\0';
        const std::size_t at = bytes.find(stored, from);
        if (at == std::string::npos)
            throw std::logic_error("member name not found in the written cabinet: " + members[i].name);
        bytes.replace(at, stored.size(), wanted[i] + '\0');
        from = at + stored.size();
    }
    writeBytes(cabinet.string(), bytes);
}
