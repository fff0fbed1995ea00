#include "platform/system/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

namespace platform {

namespace {

// A link names the file that is meant: the new version replaces that file, not the link.
std::string fileMeant(const std::string& path)
{
    std::error_code failed;
    if (!std::filesystem::is_symlink(path, failed))
        return path;
    const std::filesystem::path meant = std::filesystem::weakly_canonical(path, failed);
    return failed ? path : meant.string();
}

} // namespace

std::FILE* openTemporaryBeside(const std::string& path, std::string& temporaryPath, unsigned mode)
{
    const std::filesystem::path target(path);
    std::random_device seed;
    std::mt19937 random(seed());
    std::error_code ignored;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto suffix = std::to_string(random() % 1000000);
        const std::filesystem::path candidate =
            target.parent_path() / ("." + target.filename().string() + ".part-" + suffix);
        temporaryPath = candidate.string();
        // O_EXCL: the name must not exist yet, so nothing of anyone else's is overwritten.
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return nullptr;
        if (std::FILE* file = ::fdopen(fd, "wb"))
            return file;
        ::close(fd);
        std::filesystem::remove(candidate, ignored);
        return nullptr;
    }
    return nullptr;
}

ReplacingFile::ReplacingFile(std::string path, Access access)
    : path_(access == Access::OwnerOnly ? path : fileMeant(path))
{
    file_ = openTemporaryBeside(path_, temporaryPath_, access == Access::OwnerOnly ? 0600 : 0666);
    if (!file_ || access == Access::OwnerOnly)
        return;
    // The new version keeps the access the old one gave, as writing into the old file would.
    struct stat old {};
    if (::stat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(::fileno(file_), old.st_mode & 07777);
}

ReplacingFile::~ReplacingFile()
{
    abandon();
}

bool ReplacingFile::write(std::string_view bytes)
{
    if (!file_ || failed_)
        return false;
    failed_ = std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size();
    return !failed_;
}

bool ReplacingFile::commit()
{
    if (!file_)
        return false;
    // The bytes reach the disk before the name moves, so a crash leaves the old version or the
    // new one, never a new name over an empty file.
    bool whole = !failed_ && std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    whole = std::fclose(file_) == 0 && whole;
    file_ = nullptr;
    std::error_code failed;
    if (whole)
        std::filesystem::rename(temporaryPath_, path_, failed);
    if (!whole || failed) {
        std::filesystem::remove(temporaryPath_, failed);
        return false;
    }
    return true;
}

void ReplacingFile::abandon()
{
    if (!file_)
        return;
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ignored;
    std::filesystem::remove(temporaryPath_, ignored);
}

} // namespace platform
