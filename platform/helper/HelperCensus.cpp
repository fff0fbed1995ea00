#include "platform/helper/HelperCensus.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string>

namespace platform::icmp_helper {

namespace {

// The value of the line "name:\t..." of a status text, without the blanks around it.
std::string_view field(std::string_view status, std::string_view name)
{
    for (std::size_t at = 0; at < status.size();) {
        const std::size_t end = std::min(status.find('\n', at), status.size());
        const std::string_view line = status.substr(at, end - at);
        if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == ':') {
            std::string_view value = line.substr(name.size() + 1);
            while (!value.empty() && (value.front() == '\t' || value.front() == ' '))
                value.remove_prefix(1);
            return value;
        }
        at = end + 1;
    }
    return {};
}

template <typename Number>
bool parsed(std::string_view text, Number& number, int base)
{
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    return error == std::errc() && stop != text.data();
}

bool allDigits(const char* name)
{
    if (*name == '\0')
        return false;
    for (; *name != '\0'; ++name) {
        if (!std::isdigit(static_cast<unsigned char>(*name)))
            return false;
    }
    return true;
}

} // namespace

bool statusIsHelperOf(std::string_view status, uid_t user)
{
    // "Uid:" holds the real, effective, saved and file-system users; the real one is first.
    std::uint64_t realUser = 0;
    std::uint64_t effective = 0;
    return parsed(field(status, "Uid"), realUser, 10) && realUser == user &&
           parsed(field(status, "CapEff"), effective, 16) && effective == (std::uint64_t{1} << CAP_NET_RAW);
}

std::size_t helpersOfUser(uid_t user, const char* procFolder)
{
    const int proc = ::open(procFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return 0;
    DIR* processes = ::fdopendir(proc);
    if (processes == nullptr) {
        ::close(proc);
        return 0;
    }
    std::size_t helpers = 0;
    std::string status;
    while (const dirent* entry = ::readdir(processes)) {
        if (!allDigits(entry->d_name))
            continue;
        // A helper's entry belongs to its user, or to root while it may not be inspected, as a
        // process holding a capability may not: other users' processes are passed over unread.
        struct stat owner {};
        if (::fstatat(proc, entry->d_name, &owner, 0) != 0 || (owner.st_uid != user && owner.st_uid != 0))
            continue;
        const int file = ::openat(proc, (std::string(entry->d_name) + "/status").c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
            continue; // ended meanwhile
        status.resize(8192);
        std::size_t filled = 0;
        while (filled < status.size()) {
            const ssize_t got = ::read(file, status.data() + filled, status.size() - filled);
            if (got <= 0)
                break;
            filled += static_cast<std::size_t>(got);
        }
        ::close(file);
        if (statusIsHelperOf(std::string_view(status.data(), filled), user))
            ++helpers;
    }
    ::closedir(processes);
    return helpers;
}

} // namespace platform::icmp_helper
