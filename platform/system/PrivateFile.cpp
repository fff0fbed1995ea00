#include "platform/system/PrivateFile.h"

#include "platform/system/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace platform {

std::string sondelConfigFileFrom(const std::string& name, const char* xdgConfigHome, const char* home)
{
    if (xdgConfigHome != nullptr && *xdgConfigHome == '/')
        return std::string(xdgConfigHome) + "/sondel/" + name;
    if (home != nullptr && *home != '\0')
        return std::string(home) + "/.config/sondel/" + name;
    return {};
}

std::string sondelConfigFile(const std::string& name)
{
    return sondelConfigFileFrom(name, std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

std::optional<std::string> readPrivateFile(const std::string& path)
{
    // O_NOFOLLOW: a link put in the file's place is not read as the file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    char piece[4096];
    for (;;) {
        const ssize_t count = ::read(fd, piece, sizeof piece);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (count == 0)
            break;
        bytes.append(piece, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return bytes;
}

bool writePrivateFile(const std::string& path, const std::string& bytes)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty() && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        ::chmod(folder.c_str(), 0700);
    }
    ReplacingFile file(path, ReplacingFile::Access::OwnerOnly);
    return file.write(bytes) && file.commit();
}

} // namespace platform
