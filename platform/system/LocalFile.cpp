#include "platform/system/LocalFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

std::FILE* openRegularFileForReading(const std::string& path, LocalFileRefusal& why)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why = errno == ENOENT || errno == ENOTDIR ? LocalFileRefusal::Missing
              : errno == EISDIR                  ? LocalFileRefusal::NotAFile
                                                 : LocalFileRefusal::Unreadable;
        return nullptr;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        why = LocalFileRefusal::NotAFile;
        return nullptr;
    }
    // Only a regular file is left, which reads the same blocking or not; the flag goes again so
    // that reads behave as the stream expects.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        why = LocalFileRefusal::Unreadable;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        why = LocalFileRefusal::Unreadable;
        return nullptr;
    }
    why = LocalFileRefusal::None;
    return file;
}

} // namespace platform
